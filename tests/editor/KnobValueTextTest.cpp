#include "tests/editor/EditorFixture.h"

#include "ui/Fonts.h"

#include <vector>

// The value a knob shows over itself while it turns: the knob's own display
// settings (two decimals, or whole numbers with a percent sign), the cut
// filters' "OFF" and whole hertz, in text that fits the knob at its value
// font. Hosts keep reading the parameters' own texts.
namespace
{
    struct KnobValues
    {
        const char* name;
        InteractiveSlider MorrowvaleQORAudioProcessorEditor::* knob;
        std::vector<std::pair<double, const char*>> values;  // value, text shown
    };

    using E = MorrowvaleQORAudioProcessorEditor;

    // Every knob of the window at the ends of its range and in between.
    const std::vector<KnobValues>& everyKnob()
    {
        static const std::vector<KnobValues> knobs {
            { "tube", &E::tubeMixKnob, { { 0.0, "0.00" }, { 20.0, "20.00" }, { 100.0, "100.00" } } },
            { "tape", &E::tapeMixKnob, { { 0.0, "0.00" }, { 78.7, "78.70" }, { 100.0, "100.00" } } },
            { "input", &E::inputGainKnob, { { -24.0, "-24.00" }, { -0.001, "0.00" }, { 24.0, "24.00" } } },
            { "tone", &E::toneTiltKnob, { { 0.0, "0%" }, { 37.4, "37%" }, { 100.0, "100%" } } },
            { "output", &E::outputGainKnob, { { -24.0, "-24.00" }, { 6.5, "6.50" }, { 24.0, "24.00" } } },
            { "hpf", &E::outLowCutKnob, { { 0.0, "OFF" }, { 120.0, "120" }, { 20000.0, "20000" } } },
            { "mix", &E::globalMixKnob, { { 0.0, "0%" }, { 55.5, "56%" }, { 100.0, "100%" } } },
            { "lpf", &E::outHighCutKnob, { { 10.0, "10" }, { 8000.0, "8000" }, { 20001.0, "OFF" } } },
            { "v3-amount", &E::analogAmountKnob, { { 0.0, "0.00" }, { 1.25, "1.25" }, { 5.0, "5.00" } } },
            { "trafo-drive", &E::trafoDriveKnob, { { 50.0, "50%" }, { 100.0, "100%" }, { 150.0, "150%" } } },
        };
        return knobs;
    }

    bool animationsDone (MorrowvaleQORAudioProcessorEditor& e)
    {
        return ! e.animator.isAnimating() && ! e.bypassOverlay.isTimerRunning();
    }

    // The knob with its value shown, cut out of the painted window with a
    // margin, at a scale.
    juce::Image knobShot (MorrowvaleQORAudioProcessorEditor& e, InteractiveSlider& knob, float scale)
    {
        knob.restartValueOverlay();
        const auto area = e.getLocalArea (knob.getParentComponent(), knob.getBounds()).expanded (12);
        return e.createComponentSnapshot (area, true, scale);
    }
}

TEST_F (EditorFixture, KnobsShowTheirValuesInTextThatFitsTheKnob)
{
    auto& e = open();

    for (const auto& k : everyKnob())
    {
        auto& knob = e.*(k.knob);
        const auto font = knob.valueFontForKnobType();

        for (const auto& [value, text] : k.values)
        {
            SCOPED_TRACE (juce::String (k.name) + " at " + juce::String (value));
            knob.setValue (value, juce::sendNotificationSync);
            ASSERT_NEAR (knob.getValue(), value, 1.0e-3);

            EXPECT_EQ (knob.getOverlayText(), juce::String (text));
            EXPECT_LE (textWidth (knob.getOverlayText(), font), knob.getWidth());
        }
    }

    // What hosts read stays the parameters' own text.
    setReal (ParamIds::tubeMix, 20.0f);
    EXPECT_EQ (param (ParamIds::tubeMix).getCurrentValueAsText(), "20.0000000");
    setReal (ParamIds::outLowCutFreq, 0.0f);
    EXPECT_EQ (param (ParamIds::outLowCutFreq).getCurrentValueAsText(), "OFF");
}

// A value set by the host shows in the knob's form too.
TEST_F (EditorFixture, KnobFollowingTheHostShowsItsOwnText)
{
    auto& e = open();
    setReal (ParamIds::inputGain, -7.25f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return std::abs (e.inputGainKnob.getValue() + 7.25) < 1.0e-4; }));
    EXPECT_EQ (e.inputGainKnob.getOverlayText(), "-7.25");
}

// Pictures of every knob showing values, at 1x and 2x, in
// artefacts/knob-values/: one strip per knob with its values side by side.
TEST_F (EditorFixture, PaintsEveryKnobShowingItsValues)
{
    auto& e = open();
    e.sidePanelButton.triggerClick();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return animationsDone (e) && e.sidePanel.isVisible(); }));

    for (const auto& k : everyKnob())
    {
        auto& knob = e.*(k.knob);
        const bool advanced = knob.getParentComponent() == &e.advancedPanel;
        if (advanced != e.advancedPanel.isVisible())
            e.toggleAdvancedPanel();

        for (auto scale : { 1.0f, 2.0f })
        {
            std::vector<juce::Image> shots;
            for (const auto& [value, text] : k.values)
            {
                knob.setValue (value, juce::sendNotificationSync);
                shots.push_back (knobShot (e, knob, scale));
            }

            juce::Image strip (juce::Image::ARGB, shots.front().getWidth() * (int) shots.size(), shots.front().getHeight(), true);
            {
                juce::Graphics g (strip);
                for (size_t i = 0; i < shots.size(); ++i)
                    g.drawImageAt (shots[i], (int) i * shots.front().getWidth(), 0);
            }
            const auto file = QorUiTest::artefactDir ("knob-values")
                                  .getChildFile (juce::String (k.name) + "@" + juce::String ((int) scale) + "x.png");
            EXPECT_TRUE (QorUiTest::writePng (strip, file)) << file.getFullPathName();
        }
    }
}
