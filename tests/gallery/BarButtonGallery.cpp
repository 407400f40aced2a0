/*
 * Builds one component that holds bar buttons in many looks, paints it at 1x and 2x and writes
 * both pictures as PNG files to be judged by eye. The Sheet constructor does the placing:
 * addModeRow makes five buttons per colour mode through add, then two rows of special shapes call
 * add directly. States are forced by setting the buttons' own fields, so no mouse is needed. The
 * sheet's paint draws only the background and the labels. The order of the calls matters, because
 * the test finds the first two buttons by index and checks one exact colour in each.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/BarButton.h"
#include "ui/Fonts.h"

#include <functional>

namespace
{
    // A sheet of bar buttons: one row per colour mode, one column per state,
    // and a row of the shapes the window uses (preset bar, outline, A/B).
    struct Sheet : juce::Component
    {
        // Unscaled pixels. A button in a mode row is cellWidth - 12 = 106 wide and 26 high, so its
        // 118 by 44 cell leaves 12 between columns and 18 between rows.
        static constexpr int labelWidth = 110, cellWidth = 118, cellHeight = 44, buttonHeight = 26;

        // Owned here, since being a child of the sheet does not pass ownership. The index follows
        // the add calls: row r, column c of the mode rows is buttons[r * 5 + c].
        juce::OwnedArray<BarButton> buttons;
        juce::StringArray rowNames, columnNames { "normal", "hover", "toggled", "highlighted", "disabled" };
        // Runs parallel to captionTexts: paint takes the count from this array and the words from
        // the other, so add to both together.
        juce::Array<juce::Rectangle<int>> captions;
        juce::StringArray captionTexts;

        using Mode = std::function<void (BarButton&)>;

        // setUp runs once, before the bounds are set, and is not kept. It must not rely on the
        // button's size, but it may capture the caller's locals by reference.
        BarButton& add (const juce::String& text, juce::Rectangle<int> bounds, const Mode& setUp)
        {
            auto* b = buttons.add (new BarButton (text, montserratBoldFont (13.0f)));
            b->setButtonText (text);
            setUp (*b);
            b->setBounds (bounds);
            addAndMakeVisible (b);
            return *b;
        }

        void addModeRow (const juce::String& name, const Mode& mode)
        {
            // Taken before the name is added, so the first row is 0 at y = 34 and the fourth is 3
            // at y = 34 + 3 * 44 = 166.
            const int row = rowNames.size();
            rowNames.add (name);
            const int y = 34 + row * cellHeight;
            // One entry per column, in the order of columnNames; the two lists and the loop's
            // count of 5 have to change together.
            const std::function<void (BarButton&)> states[] {
                [] (BarButton&) {},
                [] (BarButton& b) { b.hoverAmount = 1.0f; },
                [] (BarButton& b) { b.setClickingTogglesState (true); b.setToggleState (true, juce::dontSendNotification); },
                [] (BarButton& b) { b.setHighlighted (true); },
                [] (BarButton& b) { b.hoverAmount = 1.0f; b.setEnabled (false); },
            };
            for (int column = 0; column < 5; ++column)
                add ("PRESETS", { labelWidth + column * cellWidth, y, cellWidth - 12, buttonHeight }, [&] (BarButton& b) {
                    // The mode goes first, so that the state has the last word on a setting both
                    // of them touch.
                    mode (b);
                    states[column] (b);
                });
        }

        Sheet()
        {
            addModeRow ("default", [] (BarButton&) {});
            addModeRow ("custom", [] (BarButton& b) { b.setCustomColourMode(); });
            addModeRow ("custom + tint", [] (BarButton& b) { b.setCustomColourMode(); b.setTintOnHover(); });
            addModeRow ("custom colours", [] (BarButton& b) {
                b.setCustomColourMode();
                b.setCustomColours (juce::Colour (0xff5a3a52), juce::Colour (0xfff2f0e9));
                // The property holds a signed int. The cast keeps the bits, and with an alpha of
                // ff the stored number is negative.
                b.getProperties().set ("hoverARGB", (int) 0xff8a4c7cu);
            });
            addModeRow ("accent", [] (BarButton& b) { b.setAccentStyle(); });

            // The preset bar: "<", a preset display with a long name, ">",
            // squared where they meet.
            int y = 34 + rowNames.size() * cellHeight + 12;
            // y is 34 + 5 * 44 + 12 = 266 here. It is worked out from rowNames, so a mode row
            // added after this point would land on top of the preset bar.
            captions.add ({ 8, y, labelWidth - 8, buttonHeight });
            captionTexts.add ("preset bar");
            // This button ends at x = 140, the display runs from 142 to 372 and ">" starts at 374,
            // which leaves gaps of 2. The first and third flags round the outer side here, the
            // second and fourth do so for ">".
            auto& left = add ("<", { labelWidth, y, 30, buttonHeight }, [] (BarButton& b) { b.setRoundedCorners (true, false, true, false); });
            juce::ignoreUnused (left);
            add ("User/A very long preset name that cannot fit", { labelWidth + 32, y, 230, buttonHeight }, [] (BarButton& b) {
                b.setRoundedCorners (false, false, false, false);
                b.getProperties().set ("isPresetDisplay", true);
                b.textInset = 40;
                b.highlighted = true;
            });
            add (">", { labelWidth + 264, y, 30, buttonHeight }, [] (BarButton& b) { b.setRoundedCorners (false, true, false, true); b.hoverAmount = 1.0f; });
            add ("Factory/Default *", { labelWidth + 310, y, 170, buttonHeight }, [] (BarButton& b) {
                b.getProperties().set ("isPresetDisplay", true);
            });

            // Outlines, A/B and a left-placed text with an inset.
            y += cellHeight;
            captions.add ({ 8, y, labelWidth - 8, buttonHeight });
            captionTexts.add ("outline, A/B");
            add ("BYPASS", { labelWidth, y, 106, buttonHeight }, [] (BarButton& b) { b.setDrawOutline (true); });
            add ("BYPASS", { labelWidth + cellWidth, y, 106, buttonHeight }, [] (BarButton& b) { b.setDrawOutline (true); b.hoverAmount = 1.0f; b.setToggleState (true, juce::dontSendNotification); });
            add ("A", { labelWidth + 2 * cellWidth, y, 30, buttonHeight }, [] (BarButton& b) { b.setRoundedCorners (true, false, true, false); b.highlighted = true; });
            add ("B", { labelWidth + 2 * cellWidth + 32, y, 30, buttonHeight }, [] (BarButton& b) { b.setRoundedCorners (false, true, false, true); });
            add ("+", { labelWidth + 2 * cellWidth + 70, y, 30, buttonHeight }, [] (BarButton& b) { b.setAccentStyle(); });
            add ("Left, inset 10", { labelWidth + 3 * cellWidth + 8, y, 150, buttonHeight }, [] (BarButton& b) {
                b.setCustomColourMode();
                b.textJustification = juce::Justification::centredLeft;
                b.textInset = 10;
                b.setCornerSize (0.0f);
            });

            // 110 + 5 * 118 + 4 = 704 wide and 310 + 44 = 354 high. y still belongs to the last
            // row, so a further row must advance it first.
            setSize (labelWidth + 5 * cellWidth + 4, y + cellHeight);
        }

        void paint (juce::Graphics& g) override
        {
            // Darker than the custom mode's own FF2D2D2D face, so it shows.
            g.fillAll (juce::Colour (0xff1e1e1e));
            g.setColour (juce::Colour (0xffa8a49a));
            g.setFont (montserratMediumFont (12.0f));
            for (int i = 0; i < columnNames.size(); ++i)
                g.drawText (columnNames[i], labelWidth + i * cellWidth, 8, cellWidth - 12, 18, juce::Justification::centred);
            for (int i = 0; i < rowNames.size(); ++i)
                g.drawText (rowNames[i], 8, 34 + i * cellHeight, labelWidth - 8, buttonHeight, juce::Justification::centredLeft);
            for (int i = 0; i < captions.size(); ++i)
                g.drawText (captionTexts[i], captions[i], juce::Justification::centredLeft);
        }
    };
}

TEST (BarButtonGallery, ModesAndStates)
{
    Sheet sheet;
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = QorUiTest::paintComponent (sheet, scale);
        const auto file = QorUiTest::artefactDir ("BarButton").getChildFile ("modes-" + juce::String (juce::roundToInt (scale)) + "x.png");
        EXPECT_TRUE (QorUiTest::writePng (image, file));

        // The default normal button's face, and its hover rim at full hover.
        const auto& normal = *sheet.buttons[0];
        const auto& hovered = *sheet.buttons[1];
        // Three pixels below the top edge, at (163, 37), away from the middle where the text could
        // cover the face. At 2x the same spot is pixel (326, 74).
        const auto face = normal.getBounds().getCentre().withY (normal.getY() + 3);
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (face.x * scale), juce::roundToInt (face.y * scale)).getARGB(), 0xff4c4c4cu);
        // The rim is sampled on the button's topmost pixel row: (281, 34) at 1x and (562, 68) at
        // 2x. The match is exact, so a blended edge would fail.
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (hovered.getBounds().getCentreX() * scale), hovered.getY() * juce::roundToInt (scale)).getARGB(), 0xffffffffu);
    }
}
