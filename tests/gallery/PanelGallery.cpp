/*
 * Paints four glossy panels, two styles with two corner sizes each, over a loud backdrop, and
 * writes the sheet as a PNG at 1x and 2x. The test then paints the same backdrop without panels
 * and compares one row inside the top-left panel, to show that the fill is translucent yet darkens
 * what lies behind it. Both renders go through paintBusyBackdrop at the same size and scale, so
 * equal coordinates mean equal backdrop.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/Fonts.h"
#include "ui/KelColours.h"
#include "ui/PanelPainter.h"

namespace
{
    // Coloured stripes, a grid and text behind the panels, so that the
    // translucent fill, the shadows seen through it and the border show.
    void paintBusyBackdrop (juce::Graphics& g, juce::Rectangle<int> area)
    {
        g.fillAll (KelColours::parse (KelColours::darkGrey));

        const juce::Colour stripes[] = { juce::Colour (0xFFEC5A37), juce::Colour (0xFFD368AC),
                                         juce::Colour (0xFF4C4C4C), juce::Colour (0xFFF2F0E9) };
        // The bands lean right by the full height on their way down, so they start at -height to
        // cover the lower left as well. They are 14 px wide every 28 px, and the four colours
        // repeat every 112 px.
        for (int i = 0, x = -area.getHeight(); x < area.getWidth(); x += 28, ++i)
        {
            juce::Path band;
            band.addQuadrilateral ((float) x, 0.0f, (float) x + 14.0f, 0.0f,
                                   (float) x + 14.0f + (float) area.getHeight(), (float) area.getHeight(),
                                   (float) x + (float) area.getHeight(), (float) area.getHeight());
            g.setColour (stripes[i % 4].withAlpha (0.55f));
            g.fillPath (band);
        }

        g.setColour (juce::Colours::white.withAlpha (0.25f));
        for (int x = 0; x < area.getWidth(); x += 20)
            g.drawVerticalLine (x, 0.0f, (float) area.getHeight());
        for (int y = 0; y < area.getHeight(); y += 20)
            g.drawHorizontalLine (y, 0.0f, (float) area.getWidth());

        g.setColour (juce::Colours::white);
        g.setFont (montserratBoldFontNoFallback (22.0f));
        for (int y = 10; y < area.getHeight(); y += 60)
            g.drawText ("QOR BACKDROP TEXT QOR BACKDROP TEXT", 0, y, area.getWidth(), 30, juce::Justification::centredLeft);
    }

    struct PanelCase { const char* name; PanelStyle style; };

    juce::Image renderPanels (float scale)
    {
        constexpr int w = 760, h = 420;
        // The image grows with the scale, 1520 x 840 at 2x, while the transform below keeps all
        // drawing in 760 x 420 units. Edges and text are thus rendered at full resolution instead
        // of being enlarged.
        juce::Image image (juce::Image::ARGB, juce::roundToInt (w * scale), juce::roundToInt (h * scale), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        paintBusyBackdrop (g, { w, h });

        // A copy, so changing its corner size leaves the later call to defaultPanelStyle()
        // unaffected.
        auto dialog = defaultPanelStyle();
        dialog.cornerSize = 12.0f;
        auto callout = panelStyleFromBase (KelColours::parse (KelColours::panelGrey));
        callout.cornerSize = 12.0f;

        const PanelCase cases[] = { { "defaultPanelStyle, corner 18", defaultPanelStyle() },
                                    { "defaultPanelStyle, corner 12", dialog },
                                    { "from FF4C4C4C, corner 18", panelStyleFromBase (KelColours::parse (KelColours::panelGrey)) },
                                    { "from FF4C4C4C, corner 12", callout } };

        for (int i = 0; i < 4; ++i)
        {
            // i % 2 picks the column and i / 2 the row, which puts corner 18 on the left and
            // corner 12 on the right. For i = 3 the panel starts at (400, 230) and ends at (730,
            // 390), leaving the same 30 px margin as at the top left.
            const juce::Rectangle<float> bounds (30.0f + (float) (i % 2) * 370.0f, 30.0f + (float) (i / 2) * 200.0f, 330.0f, 160.0f);
            {
                // Each panel paints first in a fresh state, as in a paint().
                juce::Graphics::ScopedSaveState state (g);
                // A new Graphics starts out black, whereas this one still holds the colour of the
                // backdrop text or of the previous label.
                g.setColour (juce::Colours::black);
                drawGlossyPanel (g, bounds, cases[i].style);
            }
            g.setColour (KelColours::parse (KelColours::lightText));
            g.setFont (montserratMediumFontNoFallback (15.0f));
            g.drawText (cases[i].name, bounds.reduced (18.0f, 14.0f).toNearestInt(), juce::Justification::topLeft);
        }
        return image;
    }
}

TEST (PanelGallery, PanelsOverABusyBackdrop)
{
    for (float scale : { 1.0f, 2.0f })
    {
        const auto image = renderPanels (scale);
        const auto file = QorUiTest::artefactDir ("panels").getChildFile (juce::String ("panels-") + juce::String ((int) scale) + "x.png");
        // Stops the test at the first file that cannot be written, so the pixel checks for that
        // scale are not reached.
        ASSERT_TRUE (QorUiTest::writePng (image, file));

        // The backdrop shows through the fill: two backdrop colours under
        // the same panel stay different, but darker than without the panel.
        juce::Image bare (juce::Image::ARGB, image.getWidth(), image.getHeight(), true);
        {
            juce::Graphics g (bare);
            g.addTransform (juce::AffineTransform::scale (scale));
            // The size must match w and h in renderPanels, or the two images no longer line up.
            paintBusyBackdrop (g, { 760, 420 });
        }

        int differing = 0, darker = 0, samples = 0;
        // Takes 80 samples inside the first panel, which spans x 30 to 360 and y 30 to 190. Row
        // 120 runs below its label and between the backdrop's text rows at 70 to 100 and 130 to
        // 160.
        for (int x = 80; x < 320; x += 3)
        {
            const auto p = image.getPixelAt ((int) (x * scale), (int) (120 * scale));
            // Half a band further on: with 14 px bands and 14 px gaps, about half of these pairs
            // fall on different sides of a band edge. That leaves room above the threshold of 80 /
            // 3 = 26.
            const auto q = image.getPixelAt ((int) ((x + 7) * scale), (int) (120 * scale));
            differing += p != q ? 1 : 0;
            // Equal brightness counts as darker here, so a sample fails only where the panel
            // brightens the backdrop.
            darker += p.getBrightness() <= bare.getPixelAt ((int) (x * scale), (int) (120 * scale)).getBrightness() ? 1 : 0;
            ++samples;
        }
        EXPECT_GT (differing, samples / 3) << "backdrop visible through the panel at " << scale << "x";
        EXPECT_EQ (darker, samples) << "the dark fill darkens the backdrop at " << scale << "x";
    }
}
