#include "engine/ParameterLayout.h"

#include "engine/CutFilterRanges.h"
#include "engine/FiniteParameter.h"
#include "engine/ParameterIds.h"

namespace
{
    using Group = juce::AudioProcessorParameterGroup;

    juce::ParameterID pid (const char* id)
    {
        return { id, 0 };
    }

    // Every parameter reaches the host through FiniteParameter, which keeps
    // a value that is not a number out of it.
    std::unique_ptr<FiniteParameter> finite (std::unique_ptr<juce::RangedAudioParameter> parameter)
    {
        return std::make_unique<FiniteParameter> (std::move (parameter));
    }

    // The framework's own text forms, except that text reading as NaN or
    // infinity gives the default instead of a non-finite value.
    std::unique_ptr<FiniteParameter> linearFloat (const char* id, const char* name,
                                                  float minimum, float maximum, float defaultValue)
    {
        auto attributes = juce::AudioParameterFloatAttributes().withValueFromStringFunction (
            [defaultValue] (const juce::String& text)
            {
                const auto v = text.getFloatValue();
                return std::isfinite (v) ? v : defaultValue;
            });
        return finite (std::make_unique<juce::AudioParameterFloat> (pid (id), name,
                                                                    juce::NormalisableRange<float> (minimum, maximum),
                                                                    defaultValue, attributes));
    }

    std::unique_ptr<FiniteParameter> cutFilter (const char* id, const char* name,
                                                juce::NormalisableRange<float> range, float defaultValue,
                                                juce::String (*toText) (float, int),
                                                float (*fromText) (const juce::String&))
    {
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction (toText)
                              .withValueFromStringFunction (fromText);
        return finite (std::make_unique<juce::AudioParameterFloat> (pid (id), name, std::move (range),
                                                                    defaultValue, attributes));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ParamIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    auto general = std::make_unique<Group> ("general", "General", "/");
    general->addChild (finite (std::make_unique<juce::AudioParameterBool> (pid (bypassOn), "Bypass", false)));
    general->addChild (linearFloat (inputGain, "Input", -24.0f, 24.0f, 0.0f));
    general->addChild (linearFloat (outputGain, "Output", -24.0f, 24.0f, 0.0f));
    layout.add (std::move (general));

    auto advanced = std::make_unique<Group> ("advanced", "Advanced", "/");
    advanced->addChild (finite (std::make_unique<juce::AudioParameterBool> (pid (trafoOn), "TRAFO", true)));
    advanced->addChild (cutFilter (outLowCutFreq, "Output HPF", makeHpfRange(), CutFilter::hpfOffValue,
                                   hpfValueToText, hpfTextToValue));
    advanced->addChild (cutFilter (outHighCutFreq, "Output LPF", makeLpfRange(), CutFilter::lpfOffValue,
                                   lpfValueToText, lpfTextToValue));
    advanced->addChild (linearFloat (globalMix, "Global Mix", 0.0f, 100.0f, 100.0f));
    advanced->addChild (finite (std::make_unique<juce::AudioParameterChoice> (
        pid (clipMode), "Limiter Mode", juce::StringArray { "OFF", "SAFE", "AGGRO" }, 1)));
    layout.add (std::move (advanced));

    auto character = std::make_unique<Group> ("character", "Character", "/");
    character->addChild (linearFloat (toneTilt, "Tone", 0.0f, 100.0f, 50.0f));
    character->addChild (linearFloat (tubeMix, "TUBE", 0.0f, 100.0f, 0.0f));
    character->addChild (linearFloat (tapeMix, "TAPE", 0.0f, 100.0f, 0.0f));
    layout.add (std::move (character));

    return layout;
}
