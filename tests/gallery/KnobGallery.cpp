/*
 * Lays out rotary sliders in a grid, one row per knob type and one column per value, with a wide
 * slider at the end of each row, and saves the grid at 1x and 2x. The sliders take their
 * look-and-feel from the canvas they sit on.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/Fonts.h"
#include "ui/KelColours.h"
#include "ui/KelKnobLookAndFeel.h"

TEST (KnobGallery, KnobImagesAtTheirRange)
{
    KelKnobLookAndFeel lnf;
    // The last entry differs from the first only by its capital letter, and its row is labelled as
    // the framework's drawing.
    const char* types[] = { "red", "orange", "black", "white", "Red" };
    const double values[] = { 0.0, 0.5, 1.0 };

    struct Canvas : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (KelColours::parse (KelColours::darkGrey));
            g.setColour (KelColours::parse (KelColours::lightText));
            g.setFont (montserratMediumFontNoFallback (12.0f));
            for (int row = 0; row < (int) labels.size(); ++row)
                g.drawText (labels[(size_t) row], 8, 20 + row * 100, 90, 60, juce::Justification::centredLeft);
        }
        // Held as a member because a local struct cannot use the test's local variables, such as
        // types.
        std::vector<juce::String> labels;
    } canvas;

    canvas.setLookAndFeel (&lnf);
    canvas.setSize (100 + 3 * 100 + 140, (int) std::size (types) * 100);

    std::vector<std::unique_ptr<juce::Slider>> sliders;
    for (int row = 0; row < (int) std::size (types); ++row)
    {
        canvas.labels.push_back (juce::String (types[row]) + (row == 4 ? "\n(framework)" : ""));
        for (int col = 0; col < 3; ++col)
        {
            auto slider = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            slider->getProperties().set ("knob_type", types[row]);
            // From 225 to 495 degrees, clockwise from the top: a sweep of 270 in which the value
            // 0.5 points straight up at 360.
            slider->setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
            slider->setRange (0.0, 1.0);
            slider->setValue (values[col], juce::dontSendNotification);
            slider->setBounds (100 + col * 100, row * 100 + 10, 80, 80);
            canvas.addAndMakeVisible (*slider);
            sliders.push_back (std::move (slider));
        }

        // A wide slider: the image stays round and centred.
        auto wide = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        wide->getProperties().set ("knob_type", types[row]);
        wide->setRange (0.0, 1.0);
        wide->setValue (0.25, juce::dontSendNotification);
        // Its middle is at row * 100 + 50, like that of the square sliders and the label. It ends
        // at x = 520 on a canvas 540 wide.
        wide->setBounds (400, row * 100 + 25, 120, 50);
        canvas.addAndMakeVisible (*wide);
        sliders.push_back (std::move (wide));
    }

    for (float scale : { 1.0f, 2.0f })
    {
        const auto image = QorUiTest::paintComponent (canvas, scale);
        ASSERT_TRUE (QorUiTest::writePng (image, QorUiTest::artefactDir ("knobs").getChildFile (juce::String ("knobs-") + juce::String ((int) scale) + "x.png")));
    }

    // The sliders go first, then the canvas lets go of lnf. If an ASSERT above returns early, the
    // order of declaration still destroys sliders, canvas and lnf in that sequence.
    sliders.clear();
    canvas.setLookAndFeel (nullptr);
}
