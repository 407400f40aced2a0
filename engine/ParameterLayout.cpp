/*
 * Builds the parameter layout that the plug-in hands to the host, as three groups of wrapped
 * parameters. Small factories turn a host-order index into an id, a default and, for the linear
 * ones, a range, then pass ownership through the finite wrapper into a group. The order of the
 * addChild() calls, and of the groups, has to follow RawIndex, because the raw-value cache is
 * indexed by it.
 */
#include "engine/ParameterLayout.h"

#include "engine/CutFilterRanges.h"
#include "engine/FiniteParameter.h"
#include "engine/ParameterIds.h"
#include "engine/ParameterRanges.h"

namespace
{
    using Group = juce::AudioProcessorParameterGroup;

    // Each parameter's id, range and default come from its place in the
    // host order.
    juce::ParameterID pid (ParamIds::RawIndex index)
    {
        // The enum and hostOrder must list the parameters in the same order: rawToneTilt is 8, and
        // hostOrder[8] is toneTilt. The second argument is JUCE's version hint.
        return { ParamIds::hostOrder[(size_t) index], 0 };
    }

    // Every parameter reaches the host through FiniteParameter, which keeps
    // a value that is not a number out of it.
    std::unique_ptr<FiniteParameter> finite (std::unique_ptr<juce::RangedAudioParameter> parameter)
    {
        return std::make_unique<FiniteParameter> (std::move (parameter));
    }

    // The framework's own text forms, except that text reading as NaN or
    // infinity gives the default instead of a non-finite value.
    std::unique_ptr<FiniteParameter> linearFloat (ParamIds::RawIndex index, const char* name)
    {
        const auto& plain = ParamRanges::of (index);
        // Copied so that the lambda can capture it by value; the lambda lives on in the parameter
        // after this function has returned.
        const auto defaultValue = plain.defaultValue;
        auto attributes = juce::AudioParameterFloatAttributes().withValueFromStringFunction (
            [defaultValue] (const juce::String& text)
            {
                // Text without a number reads as 0, which is finite and so is kept: "abc" typed
                // for the tone gives 0, not its default of 50.
                const auto v = text.getFloatValue();
                return std::isfinite (v) ? v : defaultValue;
            });
        return finite (std::make_unique<juce::AudioParameterFloat> (pid (index), name,
                                                                    juce::NormalisableRange<float> (plain.minimum, plain.maximum),
                                                                    defaultValue, attributes));
    }

    std::unique_ptr<FiniteParameter> cutFilter (ParamIds::RawIndex index, const char* name,
                                                juce::NormalisableRange<float> range,
                                                juce::String (*toText) (float, int),
                                                float (*fromText) (const juce::String&))
    {
        auto attributes = juce::AudioParameterFloatAttributes()
                              .withStringFromValueFunction (toText)
                              .withValueFromStringFunction (fromText);
        // Only the default comes from ParamRanges here. The range is the caller's, because it
        // carries its own mapping, so its ends must be kept in step with the table by hand.
        return finite (std::make_unique<juce::AudioParameterFloat> (pid (index), name, std::move (range),
                                                                    ParamRanges::defaultOf (index), attributes));
    }

    std::unique_ptr<FiniteParameter> toggle (ParamIds::RawIndex index, const char* name)
    {
        // The table stores switches as floats, so 1 for the transformer switch becomes true and 0
        // for bypass becomes false.
        return finite (std::make_unique<juce::AudioParameterBool> (pid (index), name, ParamRanges::defaultOf (index) > 0.5f));
    }
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using namespace ParamIds;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The arguments are the group's id, its display name and the separator put between nested
    // group names.
    auto general = std::make_unique<Group> ("general", "General", "/");
    general->addChild (toggle (rawBypassOn, "Bypass"));
    general->addChild (linearFloat (rawInputGain, "Input"));
    general->addChild (linearFloat (rawOutputGain, "Output"));
    // The group is moved away and the pointer is null afterwards, so all its children must be
    // added before this.
    layout.add (std::move (general));

    auto advanced = std::make_unique<Group> ("advanced", "Advanced", "/");
    advanced->addChild (toggle (rawTrafoOn, "TRAFO"));
    advanced->addChild (cutFilter (rawOutLowCutFreq, "Output HPF", makeHpfRange(),
                                   hpfValueToText, hpfTextToValue));
    advanced->addChild (cutFilter (rawOutHighCutFreq, "Output LPF", makeLpfRange(),
                                   lpfValueToText, lpfTextToValue));
    advanced->addChild (linearFloat (rawGlobalMix, "Global Mix"));
    // The value is an index into this list, so the default of 1 selects SAFE. The table's maximum
    // of 2 is the last entry; a longer list needs a higher maximum there.
    advanced->addChild (finite (std::make_unique<juce::AudioParameterChoice> (
        pid (rawClipMode), "Limiter Mode", juce::StringArray { "OFF", "SAFE", "AGGRO" }, (int) ParamRanges::defaultOf (rawClipMode))));
    layout.add (std::move (advanced));

    // These three continue the host order at indices 8 to 10, after the advanced group's 3 to 7.
    auto character = std::make_unique<Group> ("character", "Character", "/");
    character->addChild (linearFloat (rawToneTilt, "Tone"));
    character->addChild (linearFloat (rawTubeMix, "TUBE"));
    character->addChild (linearFloat (rawTapeMix, "TAPE"));
    layout.add (std::move (character));

    return layout;
}
