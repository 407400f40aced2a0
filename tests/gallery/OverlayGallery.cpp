/*
 * Renders two overlay scenes to PNG files at 1x and 2x and checks a few of their pixels. The first
 * test paints a striped backdrop with and without an InfoPanel and compares the two renders along
 * one row. The second steps an EphemeralOverlay over one of two SAVE buttons until its timer
 * stops, then compares the lifted grey with the untouched one. The components live on the stack,
 * parents declared before their children, so a child is destroyed while its parent still exists.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/BarButton.h"
#include "ui/EphemeralOverlay.h"
#include "ui/Fonts.h"
#include "ui/InfoPanel.h"

namespace
{
    // A busy backdrop: stripes, a gradient and text, so a panel's
    // translucency and shadow show.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a3f47), 0.0f, 0.0f, juce::Colour (0xff8c5a3c), (float) getWidth(), (float) getHeight(), false));
            g.fillAll();
            g.setColour (juce::Colour (0x40ffffff));
            // Each stripe rises to the right from (x, height) to (x + height, 0). Starting at
            // -height lets the stripes reach the top-left corner: at height 360 the first one runs
            // from (-360, 360) to (0, 0).
            for (int x = -getHeight(); x < getWidth(); x += 14)
                g.drawLine ((float) x, (float) getHeight(), (float) (x + getHeight()), 0.0f, 3.0f);
            g.setColour (juce::Colour (0xfff2f0e9));
            g.setFont (jostBlackFont (40.0f));
            g.drawText ("QOR QOR QOR", getLocalBounds().removeFromTop (70), juce::Justification::centred);
            g.setFont (montserratMediumFont (14.0f));
            for (int y = 90; y < getHeight(); y += 22)
                g.drawText ("Transformer  Tube  Tape  Limiter  Mix  Tilt  High-pass  Low-pass", 6, y, getWidth() - 12, 18, juce::Justification::centredLeft);
        }
    };
}

TEST (OverlayGallery, InfoPanelOverABusyBackdrop)
{
    Backdrop backdrop;
    backdrop.setSize (320, 360);
    InfoPanel panel;
    panel.setBounds (40, 36, 240, 288);
    backdrop.addAndMakeVisible (panel);

    BarButton manual ("MANUAL", montserratBoldFont (13.0f));
    manual.setButtonText ("MANUAL");
    manual.setCustomColourMode();
    // Relative to the panel, so the button covers y 76 to 103 of the backdrop, clear of the row at
    // 250 that is sampled below.
    manual.setBounds (40, 40, 160, 28);
    panel.addAndMakeVisible (manual);

    // Hiding the panel hides its button too, so this render holds the backdrop alone. The panel
    // must be visible again before the renders that follow.
    panel.setVisible (false);
    const auto bare = QorUiTest::paintComponent (backdrop);
    panel.setVisible (true);

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = QorUiTest::paintComponent (backdrop, scale);
        EXPECT_TRUE (QorUiTest::writePng (image, QorUiTest::artefactDir ("Overlays").getChildFile ("info-panel-" + juce::String (juce::roundToInt (scale)) + "x.png")));
    }

    // The rounded corner leaves the backdrop alone; inside, the panel darkens
    // it without hiding it (the stripes still change the pixels).
    const auto image = QorUiTest::paintComponent (backdrop);
    EXPECT_EQ (image.getPixelAt (40, 36).getARGB(), bare.getPixelAt (40, 36).getARGB());
    int darker = 0, distinct = 0;
    juce::Colour previous;
    // The panel spans x 40 to 279, so these 200 pixels lie at least 20 px inside its left and
    // right edges. Every one of them has to be darker, hence the exact count of 200 below.
    for (int x = 60; x < 260; ++x)
    {
        const auto pixel = image.getPixelAt (x, 250);
        darker += pixel.getBrightness() < bare.getPixelAt (x, 250).getBrightness() ? 1 : 0;
        // Counts changes between neighbouring pixels, not different colours overall. A flat,
        // opaque fill would give at most one, from the first comparison with the default colour.
        distinct += pixel != previous ? 1 : 0;
        previous = pixel;
    }
    EXPECT_EQ (darker, 200);
    EXPECT_GT (distinct, 40);
}

TEST (OverlayGallery, FlashAtItsPeak)
{
    juce::Component sheet;
    sheet.setSize (300, 70);
    struct Fill : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2d2d2d)); } } fill;
    fill.setBounds (sheet.getLocalBounds());
    sheet.addAndMakeVisible (fill);

    BarButton plain ("SAVE", montserratBoldFont (13.0f));
    plain.setButtonText ("SAVE");
    plain.setBounds (20, 22, 120, 26);
    sheet.addAndMakeVisible (plain);
    BarButton flashed ("SAVE", montserratBoldFont (13.0f));
    flashed.setButtonText ("SAVE");
    flashed.setBounds (160, 22, 120, 26);
    flashed.setRoundedCorners (true, false, true, false);
    sheet.addAndMakeVisible (flashed);

    // As the window flashes a clicked button: the overlay takes the
    // button's shape and runs to its peak.
    EphemeralOverlay flash;
    // Added last, so it paints over the button, and without being made visible: showing it is left
    // to the flash itself. It shares the button's parent, so the button's bounds can be used
    // unchanged.
    sheet.addChildComponent (flash);
    flash.setBounds (flashed.getBounds());
    flash.fillColour = juce::Colours::white;
    flash.cornerSize = flashed.cornerSize;
    flash.roundTopRight = flashed.roundTopRight;
    flash.roundBottomRight = flashed.roundBottomRight;
    flash.fadeInMs = 60;
    flash.peakAlpha = 0.4f;
    flash.holdAtPeak = true;
    flash.startFlash();
    // Calling the callback directly steps the fade without waiting for a message loop. The loop
    // ends only once the overlay stops its own timer, and the pixel check relies on it still being
    // at its peak then.
    while (flash.isTimerRunning())
        flash.timerCallback();

    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = QorUiTest::paintComponent (sheet, scale);
        EXPECT_TRUE (QorUiTest::writePng (image, QorUiTest::artefactDir ("Overlays").getChildFile ("flash-peak-" + juce::String (juce::roundToInt (scale)) + "x.png")));

        // The flashed face is the button's grey lifted 40 % towards white.
        const auto expected = juce::Colour (0xff4c4c4c).interpolatedWith (juce::Colours::white, 102.0f / 255.0f);
        // Both samples sit at the middle of their button's width, 3 px below its top edge at y 22.
        // Multiplying by the scale keeps them on the same spot, (440, 50) at 2x.
        const auto pixel = image.getPixelAt (juce::roundToInt (220 * scale), juce::roundToInt (25 * scale));
        EXPECT_NEAR (pixel.getRed(), expected.getRed(), 2);
        EXPECT_EQ (image.getPixelAt (juce::roundToInt (80 * scale), juce::roundToInt (25 * scale)).getARGB(), 0xff4c4c4cu);
    }
}
