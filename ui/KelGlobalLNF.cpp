/*
 * Finds a font's typeface with typefaceForFont, falling back to Montserrat Medium.
 */
#include "ui/KelGlobalLNF.h"

#include "ui/Fonts.h"

juce::Typeface::Ptr KelGlobalLNF::getTypefaceForFont (const juce::Font& font)
{
    if (auto typeface = typefaceForFont (font))
        return typeface;
    return montserratMediumTypeface();
}
