/*
 * Draws one sample line per font function and size into a single image, with a thin bar as wide as
 * textWidth measures, so that a wrong font or a wrong measurement can be seen. Only the writing of
 * the file is checked.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/Fonts.h"
#include "ui/KelColours.h"

TEST (FontsGallery, EmbeddedFontsAtSeveralSizes)
{
    struct Maker { const char* name; juce::Font (*make) (float); };
    // The name is typed beside its function and printed as the heading, so each pair has to be
    // kept matching by hand.
    const Maker makers[] = { { "montserratMediumFont", montserratMediumFont },
                             { "montserratMediumFontNoFallback", montserratMediumFontNoFallback },
                             { "montserratBoldFontNoFallback", montserratBoldFontNoFallback },
                             { "montserratBoldFont", montserratBoldFont },
                             { "montserratLightFont", montserratLightFont },
                             { "jostBlackFont", jostBlackFont } };
    const float heights[] = { 11.0f, 14.0f, 16.0f, 24.0f, 36.0f };

    constexpr float scale = 2.0f;
    // Room for the tallest sample: at 36 px the bar sits 45 below the row's top, within the 60 of
    // the row.
    const int rowHeight = 36 + 24, width = 1180;
    // Six fonts give 10 + 6 * (20 + 60) = 490, where 20 is the heading above each row.
    const int height = 10 + (int) std::size (makers) * (20 + rowHeight);
    juce::Image image (juce::Image::ARGB, (int) (width * scale), (int) (height * scale), true);
    juce::Graphics g (image);
    // From here on coordinates are unscaled, while the image itself has 2360 by 980 pixels.
    g.addTransform (juce::AffineTransform::scale (scale));
    g.fillAll (KelColours::parse (KelColours::darkGrey));

    int y = 10;
    for (const auto& maker : makers)
    {
        g.setColour (juce::Colour (0xFFD368AC));
        g.setFont (montserratMediumFontNoFallback (12.0f));
        g.drawText (maker.name, 12, y, width, 16, juce::Justification::centredLeft);
        y += 20;

        int x = 12;
        for (float h : heights)
        {
            const auto font = maker.make (h);
            const juce::String text = juce::String (h, 0) + "px Qor 1.3.1 -12.5 dB";
            const int w = textWidth (text, font);

            g.setColour (KelColours::parse (KelColours::lightText));
            g.setFont (font);
            g.drawText (text, x, y, w + 4, (int) h + 8, juce::Justification::centredLeft, false);

            // The measured width, as a thin bar under the text.
            g.setColour (juce::Colour (0xFFEC5A37));
            g.fillRect (x, y + (int) h + 9, w, 1);
            // Samples follow one another without wrapping, so what passes the width of 1180 is cut
            // off.
            x += w + 28;
        }
        y += rowHeight;
    }

    ASSERT_TRUE (QorUiTest::writePng (image, QorUiTest::artefactDir ("fonts").getChildFile ("fonts.png")));
}
