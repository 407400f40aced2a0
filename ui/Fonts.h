#pragma once

#include <juce_graphics/juce_graphics.h>

// The four typefaces compiled into the module, the font makers every widget
// and the editor use, and the rule that maps any requested font onto one of
// the four.
//
// The typefaces are made once, from the compiled-in font files, and shared by
// every plug-in instance. They are created on the message thread only (the
// framework's Linux typeface list is not thread-safe) and released when the
// framework shuts down, so a host that unloads and reloads the module gets a
// clean set again. Other threads receive the typefaces once they exist and a
// null pointer before that.

// Makes sure all four typefaces exist (Medium, Light, Bold, Jost Black).
void preloadTypefaces();

juce::Typeface::Ptr montserratMediumTypeface();
juce::Typeface::Ptr montserratBoldTypeface();
juce::Typeface::Ptr montserratLightTypeface();
juce::Typeface::Ptr jostBlackTypeface();

const juce::String& montserratFamilyName();
const juce::String& montserratLightFamilyName();
const juce::String& jostFamilyName();

// Font makers by height in pixels. "NoFallback" fonts never substitute glyphs
// from system fonts.
juce::Font montserratMediumFont (float height);
juce::Font montserratMediumFontNoFallback (float height);
juce::Font montserratBoldFontNoFallback (float height);
juce::Font jostBlackFont (float height);
juce::Font montserratBoldFont (float height);
juce::Font montserratLightFont (float height);

// The embedded typeface for a font, chosen by its family name (ignoring case)
// and style: Montserrat Light ("light" in the family or style), Bold or
// Medium, Jost Black; Medium for every other family. Null only when the
// typefaces do not exist (yet, off the message thread, or a file failed).
juce::Typeface::Ptr typefaceForFont (const juce::Font&);

// Width in whole pixels (rounded up) of the text set on one line in the font,
// trailing and leading white space not counted.
int textWidth (const juce::String& text, const juce::Font& font);
