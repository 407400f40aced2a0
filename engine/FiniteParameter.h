#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// A host parameter that only ever holds a number. It wraps one of the
// framework's parameters (float, bool or choice), which keeps its kind, range,
// steps and texts, and drops what is not a number on the way in: some format
// adapters hand a host's NaN straight to setValue, and the framework's
// parameters would store it, show it as "nan", save it and feed it to the DSP.
// A value that is not finite leaves the parameter as it is; texts and
// conversions asked for such a value answer for the current one.
class FiniteParameter final : public juce::RangedAudioParameter
{
public:
    explicit FiniteParameter (std::unique_ptr<juce::RangedAudioParameter> wrapped);

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;
    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    juce::AudioProcessorParameter& inner() const { return *wrapped; }
    juce::NormalisableRange<float> finiteRange (const juce::NormalisableRange<float>& own) const;

    std::unique_ptr<juce::RangedAudioParameter> wrapped;
    juce::NormalisableRange<float> range;
};
