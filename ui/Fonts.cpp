#include "ui/Fonts.h"

#include "BinaryData.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace
{
    juce::Typeface::Ptr makeTypeface (const char* data, int size)
    {
        return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    }

    // The four typefaces, made together on the message thread. The framework
    // deletes this holder when it shuts down (a host unloading the module
    // shuts it down too); the next request after a new start makes a fresh
    // one. A holder that outlived the shutdown would keep typefaces whose
    // font list is gone, and the leak checker would report them at unload.
    class EmbeddedTypefaces final : private juce::DeletedAtShutdown
    {
    public:
        EmbeddedTypefaces()
            : medium (makeTypeface (BinaryData::MontserratMedium_ttf, BinaryData::MontserratMedium_ttfSize)),
              light  (makeTypeface (BinaryData::MontserratLight_ttf,  BinaryData::MontserratLight_ttfSize)),
              bold   (makeTypeface (BinaryData::MontserratBold_ttf,   BinaryData::MontserratBold_ttfSize)),
              jost   (makeTypeface (BinaryData::JostBlack_ttf,        BinaryData::JostBlack_ttfSize))
        {
        }

        ~EmbeddedTypefaces() override { clearSingletonInstance(); }

        const juce::Typeface::Ptr medium, light, bold, jost;

        JUCE_DECLARE_SINGLETON_INLINE (EmbeddedTypefaces, false)
        JUCE_DECLARE_NON_COPYABLE (EmbeddedTypefaces)
    };

    // The framework's Linux typeface list is not thread-safe, so only the
    // message thread creates the holder. Another thread asking first gets
    // nothing yet and has the creation posted to the message thread.
    EmbeddedTypefaces* typefaces()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            return EmbeddedTypefaces::getInstance();

        if (auto* existing = EmbeddedTypefaces::getInstanceWithoutCreating())
            return existing;

        static std::atomic<bool> creationPosted { false };
        if (! creationPosted.exchange (true))
            if (! juce::MessageManager::callAsync ([] { creationPosted = false; preloadTypefaces(); }))
                creationPosted = false;

        return nullptr;
    }

    template <typename Member>
    juce::Typeface::Ptr embedded (Member member)
    {
        if (auto* set = typefaces())
            return set->*member;
        return {};
    }

    juce::Font makeFont (const juce::Typeface::Ptr& typeface, const juce::String& family,
                         int styleFlags, float height, bool fallback)
    {
        preloadTypefaces();

        // With a typeface the options take its name and style from it; naming
        // the family first would make the framework complain.
        auto options = typeface != nullptr ? juce::FontOptions (typeface).withHeight (height)
                                           : juce::FontOptions (family, height, styleFlags);
        return juce::Font (options.withFallbackEnabled (fallback));
    }
}

void preloadTypefaces()
{
    typefaces();
}

juce::Typeface::Ptr montserratMediumTypeface() { return embedded (&EmbeddedTypefaces::medium); }
juce::Typeface::Ptr montserratBoldTypeface()   { return embedded (&EmbeddedTypefaces::bold); }
juce::Typeface::Ptr montserratLightTypeface()  { return embedded (&EmbeddedTypefaces::light); }
juce::Typeface::Ptr jostBlackTypeface()        { return embedded (&EmbeddedTypefaces::jost); }

const juce::String& montserratFamilyName()
{
    static const juce::String name ("Montserrat");
    return name;
}

const juce::String& montserratLightFamilyName()
{
    static const juce::String name ("Montserrat Light");
    return name;
}

const juce::String& jostFamilyName()
{
    static const juce::String name ("Jost");
    return name;
}

juce::Font montserratMediumFont (float height)
{
    return makeFont (montserratMediumTypeface(), montserratFamilyName(), juce::Font::plain, height, true);
}

juce::Font montserratMediumFontNoFallback (float height)
{
    return makeFont (montserratMediumTypeface(), montserratFamilyName(), juce::Font::plain, height, false);
}

juce::Font montserratBoldFontNoFallback (float height)
{
    return makeFont (montserratBoldTypeface(), montserratFamilyName(), juce::Font::bold, height, false);
}

juce::Font jostBlackFont (float height)
{
    return makeFont (jostBlackTypeface(), jostFamilyName(), juce::Font::plain, height, false);
}

juce::Font montserratBoldFont (float height)
{
    return makeFont (montserratBoldTypeface(), montserratFamilyName(), juce::Font::bold, height, true);
}

juce::Font montserratLightFont (float height)
{
    return makeFont (montserratLightTypeface(), montserratLightFamilyName(), juce::Font::plain, height, true);
}

juce::Typeface::Ptr typefaceForFont (const juce::Font& font)
{
    preloadTypefaces();

    const auto family = font.getTypefaceName();

    if (family.containsIgnoreCase ("montserrat"))
    {
        // The embedded Light file names its family "Montserrat" and its style
        // "Light", so a font made from that typeface says "light" only in its
        // style: look there too, or it would come back as Medium.
        if (family.containsIgnoreCase ("light") || font.getTypefaceStyle().containsIgnoreCase ("light"))
            return montserratLightTypeface();
        return font.isBold() ? montserratBoldTypeface() : montserratMediumTypeface();
    }

    if (family.containsIgnoreCase ("jost"))
        return jostBlackTypeface();

    return montserratMediumTypeface();
}

int textWidth (const juce::String& text, const juce::Font& font)
{
    juce::GlyphArrangement glyphs;
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    return (int) std::ceil (glyphs.getBoundingBox (0, -1, false).getWidth());
}
