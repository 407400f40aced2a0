#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

// The editor's look-and-feel: embedded typefaces for every font, and rotary
// sliders drawn as a knob image turned to the value. The image is chosen by
// the slider's "knob_type" property ("red", "orange", "black", "white");
// any other value, or an image that did not decode, gives the framework's
// own knob. Must outlive every component that uses it.
class KelKnobLookAndFeel : public juce::LookAndFeel_V4
{
public:
    KelKnobLookAndFeel();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

private:
    std::map<juce::String, juce::Image> knobImages;

    JUCE_DECLARE_NON_COPYABLE (KelKnobLookAndFeel)
};
