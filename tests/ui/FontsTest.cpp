#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/Fonts.h"
#include "ui/KelDialogLookAndFeel.h"
#include "ui/KelGlobalLNF.h"
#include "ui/KelKnobLookAndFeel.h"

#include <thread>

namespace
{
    juce::Font requested (const juce::String& family, int styleFlags)
    {
        return juce::Font (juce::FontOptions (family, 15.0f, styleFlags));
    }

    // Pixels that differ from the background after drawing a line of text.
    int inkedPixels (const juce::Font& font, const juce::String& text)
    {
        juce::Image image (juce::Image::ARGB, 240, 60, true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            g.drawText (text, image.getBounds(), juce::Justification::centred);
        }

        int inked = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                inked += image.getPixelAt (x, y).getBrightness() > 0.2f ? 1 : 0;
        return inked;
    }
}

TEST (Fonts, FamilyAndStyleChooseTheEmbeddedTypeface)
{
    const auto medium = montserratMediumTypeface(), bold = montserratBoldTypeface();
    const auto light = montserratLightTypeface(), jost = jostBlackTypeface();
    ASSERT_NE (medium, nullptr);
    ASSERT_NE (bold, nullptr);
    ASSERT_NE (light, nullptr);
    ASSERT_NE (jost, nullptr);
    EXPECT_TRUE (medium != bold && medium != light && medium != jost && bold != light && bold != jost && light != jost);

    struct Case { juce::Font font; juce::Typeface* expected; const char* what; };
    const Case cases[] = {
        { requested ("Montserrat", juce::Font::plain),           medium.get(), "Montserrat plain" },
        { requested ("MONTSERRAT", juce::Font::plain),           medium.get(), "capitals" },
        { requested ("Montserrat", juce::Font::bold),            bold.get(),   "Montserrat bold" },
        { requested ("montserrat", juce::Font::bold | juce::Font::italic), bold.get(), "bold italic" },
        { requested ("Montserrat Light", juce::Font::plain),     light.get(),  "Montserrat Light" },
        { requested ("Montserrat Light", juce::Font::bold),      light.get(),  "light wins over bold" },
        { requested ("Jost", juce::Font::plain),                 jost.get(),   "Jost" },
        { requested ("Jost", juce::Font::bold),                  jost.get(),   "Jost bold" },
        { requested ("Jost Montserrat", juce::Font::plain),      medium.get(), "both names: Montserrat" },
        { requested ("DejaVu Sans", juce::Font::bold),           medium.get(), "unrelated family" },
        { requested ("<Sans-Serif>", juce::Font::plain),         medium.get(), "framework default" },
        // Fonts from the makers come back to their own typeface.
        { montserratMediumFont (12.0f),                          medium.get(), "medium maker" },
        { montserratMediumFontNoFallback (12.0f),                medium.get(), "medium maker, no fallback" },
        { montserratBoldFont (12.0f),                            bold.get(),   "bold maker" },
        { montserratBoldFontNoFallback (12.0f),                  bold.get(),   "bold maker, no fallback" },
        { montserratLightFont (12.0f),                           light.get(),  "light maker (style \"Light\")" },
        { jostBlackFont (12.0f),                                 jost.get(),   "Jost maker" },
    };

    // The framework consults only the default look-and-feel, so each
    // override is asked directly.
    KelGlobalLNF global;
    KelKnobLookAndFeel knob;
    KelDialogLookAndFeel dialog;

    for (const auto& c : cases)
    {
        EXPECT_EQ (typefaceForFont (c.font).get(), c.expected) << c.what;
        EXPECT_EQ (global.getTypefaceForFont (c.font).get(), c.expected) << c.what;
        EXPECT_EQ (knob.getTypefaceForFont (c.font).get(), c.expected) << c.what;
        EXPECT_EQ (dialog.getTypefaceForFont (c.font).get(), c.expected) << c.what;
    }
}

TEST (Fonts, MakersCarryTheirTypefaceHeightAndFallback)
{
    struct Case { juce::Font font; juce::Typeface::Ptr typeface; bool fallback; bool bold; };
    const Case cases[] = {
        { montserratMediumFont (13.0f),           montserratMediumTypeface(), true,  false },
        { montserratMediumFontNoFallback (13.0f), montserratMediumTypeface(), false, false },
        { montserratBoldFontNoFallback (13.0f),   montserratBoldTypeface(),   false, true },
        { jostBlackFont (13.0f),                  jostBlackTypeface(),        false, false },
        { montserratBoldFont (13.0f),             montserratBoldTypeface(),   true,  true },
        { montserratLightFont (13.0f),            montserratLightTypeface(),  true,  false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefacePtr(), c.typeface);
        EXPECT_FLOAT_EQ (c.font.getHeight(), 13.0f);
        EXPECT_EQ (c.font.getFallbackEnabled(), c.fallback);
        EXPECT_EQ (c.font.isBold(), c.bold);
        EXPECT_GT (inkedPixels (c.font, "Qor 1.3"), 20) << c.font.toString();
    }

    EXPECT_EQ (montserratFamilyName(), "Montserrat");
    EXPECT_EQ (montserratLightFamilyName(), "Montserrat Light");
    EXPECT_EQ (jostFamilyName(), "Jost");
    EXPECT_EQ (&montserratFamilyName(), &montserratFamilyName());
}

TEST (Fonts, TextWidthCountsGlyphsOnly)
{
    const auto font = montserratMediumFontNoFallback (16.0f);
    EXPECT_EQ (textWidth ({}, font), 0);
    EXPECT_EQ (textWidth ("   ", font), 0);

    const int one = textWidth ("Preset", font);
    EXPECT_GT (one, 20);
    EXPECT_LT (one, 120);
    EXPECT_EQ (textWidth ("  Preset  ", font), one) << "surrounding spaces are not counted";
    EXPECT_GT (textWidth ("Preset Preset", font), 2 * one);
    EXPECT_GT (textWidth ("Preset", montserratMediumFontNoFallback (32.0f)), one + one / 2);
    EXPECT_GT (textWidth ("Preset", montserratBoldFontNoFallback (16.0f)), one) << "bold is wider";

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, "Preset", 0.0f, 0.0f);
    const auto exact = glyphs.getBoundingBox (0, -1, false).getWidth();
    EXPECT_EQ (one, (int) std::ceil (exact)) << "rounded up, never down";
}

// Run in a child process of their own (a fresh start of the framework):
// each ends the process with 0 when all went as expected, after shutting the
// framework down as a host unloading the module would (debug builds check
// for leaked objects at exit).
[[noreturn]] void askFromAnotherThreadFirst()
{
    auto askFromWorker = []
    {
        juce::Typeface::Ptr got;
        std::thread worker ([&] { got = typefaceForFont (requested ("Montserrat", juce::Font::bold)); });
        worker.join();
        return got;
    };

    if (askFromWorker() != nullptr)
        std::exit (3);
    if (! QorUiTest::pumpUntil ([] { return juce::Typeface::Ptr (montserratBoldTypeface()) != nullptr; }))
        std::exit (4);
    if (askFromWorker() != montserratBoldTypeface())
        std::exit (5);

    juce::shutdownJuce_GUI();
    std::exit (0);
}

// Where the restart child sends its error output: the framework's leak
// checker (debug builds) reports at process exit, after the child's last
// word, so the parent reads it from there.
juce::File restartChildErrors()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("restart-child-stderr.txt");
}

[[noreturn]] void shutDownAndRestart()
{
    const auto errors = restartChildErrors();
    if (std::freopen (errors.getFullPathName().toRawUTF8(), "w", stderr) == nullptr)
        std::exit (2);

    if (inkedPixels (montserratMediumFont (20.0f), "Qor") < 20)
        std::exit (3);

    juce::Typeface::Ptr before[] = { montserratMediumTypeface(), montserratBoldTypeface(),
                                     montserratLightTypeface(), jostBlackTypeface() };

    juce::shutdownJuce_GUI();

    for (auto& t : before)
        if (t == nullptr || t->getReferenceCount() != 1)
            std::exit (4);

    for (auto& t : before)
        t = nullptr;

    juce::initialiseJuce_GUI();

    if (montserratMediumTypeface() == nullptr || jostBlackTypeface() == nullptr)
        std::exit (5);
    if (inkedPixels (montserratMediumFont (20.0f), "Qor") < 20 || inkedPixels (jostBlackFont (20.0f), "Qor") < 20)
        std::exit (6);

    // Unloaded for good: the framework goes down with nothing of ours left.
    juce::shutdownJuce_GUI();
    std::exit (0);
}

TEST (Fonts, AnotherThreadNeverCreatesTheTypefaces)
{
    // Fresh process: nothing made yet. A worker asking first gets no
    // typeface and creates nothing; the message thread makes them (the
    // worker's request posts that), after which the worker gets the very
    // same objects.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (askFromAnotherThreadFirst(), ::testing::ExitedWithCode (0), "");
}

TEST (Fonts, ReleasedAtShutdownAndMadeAgainOnRestart)
{
    // A host unloading the module shuts the framework down; loading it again
    // starts it anew in the same process. The typefaces must be let go at the
    // shutdown (nothing left for the leak checker, no font objects outliving
    // the framework's font list) and text must still draw after the restart.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    restartChildErrors().deleteFile();
    EXPECT_EXIT (shutDownAndRestart(), ::testing::ExitedWithCode (0), "");

    const auto errors = restartChildErrors().loadFileAsString();
    EXPECT_FALSE (errors.contains ("Leaked objects")) << errors;
}
