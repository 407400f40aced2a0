/*
 * Shows five knobs in a row in three states and saves each state at 1x and 2x. KnobSheet sets the
 * knobs up from the knobSpecs table, then brings them all into the state it was given. The test
 * counts text-coloured pixels on the first knob to tell the overlay from the rest state, and asks
 * the knobs themselves whether their fields are open. The table's order therefore matters to the
 * test as well as to the picture.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/InteractiveSlider.h"
#include "ui/KelKnobLookAndFeel.h"

#include <memory>
#include <vector>

// The knobs as the window uses them, on the window's dark backdrop: at rest,
// with the value overlay, and with the inline value field open.
namespace
{
    struct KnobSpec
    {
        const char* knobType;
        int size;
        float fontHeight;
        juce::Colour textColour;
        double minimum, maximum, value;
        bool integerDisplay, percentDisplay;
        const char* suffix;
    };

    // The red knob has to stay first, since the test reads it as knobs[0] and expects white text
    // on it.
    const KnobSpec knobSpecs[] = {
        { "red", 128, 26.0f, juce::Colours::white, 0.0, 1.0, 0.456, false, true, "" },
        { "orange", 128, 26.0f, juce::Colours::white, 0.0, 1.0, 0.2, false, true, "" },
        { "black", 64, 14.0f, juce::Colours::white, -20.0, 20.0, -3.5, false, false, "" },
        { "white", 64, 14.0f, juce::Colours::black, -100.0, 100.0, 25.0, true, true, "%" },
        { "none", 64, 14.0f, juce::Colours::white, 0.0, 100.0, 42.0, true, false, "" },  // the framework's knob
    };

    enum class KnobState { rest, overlay, editing };

    struct KnobSheet : juce::Component
    {
        explicit KnobSheet (KnobState state)
        {
            setLookAndFeel (&lookAndFeel);
            int x = 16;
            for (const auto& spec : knobSpecs)
            {
                auto& knob = *knobs.emplace_back (std::make_unique<InteractiveSlider>());
                knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
                knob.getProperties().set ("knob_type", spec.knobType);
                knob.getProperties().set ("integerDisplay", spec.integerDisplay);
                knob.getProperties().set ("percentDisplay", spec.percentDisplay);
                knob.setTextValueSuffix (spec.suffix);
                knob.setValueFontHeight (spec.fontHeight);
                knob.setColour (juce::Slider::textBoxTextColourId, spec.textColour);
                // An interval of 0 makes the range continuous. The range has to come before the
                // value: a slider's initial range is 0 to 10, which would clip -3.5 to 0 and 25 to
                // 10.
                knob.setRange (spec.minimum, spec.maximum, 0.0);
                knob.setValue (spec.value, juce::dontSendNotification);
                // Centres each knob on y = 80: a size of 128 starts at 16, a size of 64 at 48.
                knob.setBounds (x, 16 + (128 - spec.size) / 2, spec.size, spec.size);
                addAndMakeVisible (knob);
                x += spec.size + 24;
            }
            // x is already 24 past the last knob, so taking off 8 leaves a right margin of 16.
            // With these knobs x ends at 584 and the sheet is 576 wide.
            setSize (x - 8, 160);

            // A second pass, so the overlay or field opens only once its knob has its value,
            // bounds and parent.
            for (auto& knob : knobs)
            {
                if (state == KnobState::overlay)
                    knob->restartValueOverlay();

                if (state == KnobState::editing)
                {
                    // Calls the handler directly with a made-up event, so no real mouse is
                    // involved.
                    knob->mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                              0.0f, 0.0f, 0.0f, knob.get(), knob.get(), {}, {}, {}, 2, false));
                    // If no field opened, the text is quietly skipped here; the test's
                    // isInlineEditing check is what reports it.
                    if (auto* label = knob->getInlineLabel())
                        if (auto* field = label->getInlineEditor())
                            field->setText ("29", false);
                }
            }
        }

        ~KnobSheet() override
        {
            // The knobs go while the look-and-feel they inherit is still alive. The sheet must
            // then drop its own pointer, because the lookAndFeel member is destroyed before the
            // Component base.
            knobs.clear();
            setLookAndFeel (nullptr);
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2d2d2du)); }

        KelKnobLookAndFeel lookAndFeel;
        std::vector<std::unique_ptr<InteractiveSlider>> knobs;
    };

    // Pixels of the text colour (within a tolerance) inside a knob's middle third.
    int textPixels (const juce::Image& image, juce::Rectangle<int> knobBounds, juce::Colour colour)
    {
        // Takes a third off each side. For a knob of 128 that is 42, which leaves a square of 44
        // by 44, or 1936 pixels, around the centre.
        const auto middle = knobBounds.reduced (knobBounds.getWidth() / 3);
        int count = 0;
        for (int y = middle.getY(); y < middle.getBottom(); ++y)
            for (int x = middle.getX(); x < middle.getRight(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // Each channel must be less than 24 away, so for white all three have to be 232 or
                // more. That takes in lightly blended glyph edges.
                count += (std::abs (c.getRed() - colour.getRed()) < 24 && std::abs (c.getGreen() - colour.getGreen()) < 24
                          && std::abs (c.getBlue() - colour.getBlue()) < 24) ? 1 : 0;
            }
        return count;
    }
}

TEST (KnobGallery, EachKnobTypeAtRestWithItsValueAndEditing)
{
    const auto dir = QorUiTest::artefactDir ("InteractiveSlider");

    // Only the first entry spells out its pair type; the other two take theirs from it.
    for (auto [state, name] : { std::pair { KnobState::rest, "rest" }, { KnobState::overlay, "overlay" },
                                { KnobState::editing, "editing" } })
    {
        KnobSheet sheet (state);
        for (float scale : { 1.0f, 2.0f })
        {
            const auto image = QorUiTest::paintComponent (sheet, scale);
            EXPECT_TRUE (QorUiTest::writePng (image, dir.getChildFile (juce::String ("knobs-") + name + "@" + juce::String ((int) scale) + "x.png")));

            // textPixels uses component bounds as pixel positions, which agree only at 1x.
            if (scale > 1.0f)
                continue;

            // The red knob's white value text shows only with the overlay.
            const auto redKnob = sheet.knobs[0]->getBounds();
            const int white = textPixels (image, redKnob, juce::Colours::white);
            // The two limits lie well apart, over 30 against under 5, so small changes in glyph
            // rendering do not matter. The editing state is not counted.
            if (state == KnobState::overlay)
            {
                EXPECT_GT (white, 30) << name;
            }
            else if (state == KnobState::rest)
            {
                EXPECT_LT (white, 5) << name;
            }
        }

        // Asked after both pictures, so the fields must also have stayed open while they were
        // painted.
        if (state == KnobState::editing)
        {
            for (auto& knob : sheet.knobs)
                EXPECT_TRUE (knob->isInlineEditing());
        }
    }
}
