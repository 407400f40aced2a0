/*
 * Forwards value, step and text calls to the one wrapped parameter, which holds the only copy of
 * the value, and puts a finiteness test in front of what comes in. The range handed out makes the
 * same test inside its conversion functions, falling back on getValue().
 */
#include "engine/FiniteParameter.h"

#include <cmath>

namespace
{
    juce::AudioProcessorParameterWithIDAttributes attributesOf (const juce::AudioProcessorParameter& p)
    {
        return juce::AudioProcessorParameterWithIDAttributes()
            .withLabel (p.getLabel())
            .withCategory (p.getCategory())
            .withMeta (p.isMetaParameter())
            .withAutomatable (p.isAutomatable())
            .withInverted (p.isOrientationInverted());
    }
}

// The base class is built first, while the argument still owns its object; only then is it moved
// into wrapped, which range reads and so must follow in declaration order.
FiniteParameter::FiniteParameter (std::unique_ptr<juce::RangedAudioParameter> parameter)
    : juce::RangedAudioParameter ({ parameter->getParameterID(), parameter->getVersionHint() },
                                  parameter->getName (1024), attributesOf (*parameter)),
      wrapped (std::move (parameter)),
      range (finiteRange (wrapped->getNormalisableRange()))
{
}

// The wrapped parameter's own range, except that a proportion or value that
// is not a number stands for the current value: the framework's attachments
// convert what a host sent before the parameter has had its say.
juce::NormalisableRange<float> FiniteParameter::finiteRange (const juce::NormalisableRange<float>& own) const
{
    // The functions capture this, so no copy of the range may be used after the parameter is gone.
    // With a current value of 0.25, a NaN proportion converts as 0.25 does.
    juce::NormalisableRange<float> finite {
        own.start, own.end,
        [this, own] (float, float, float proportion) { return own.convertFrom0to1 (std::isfinite (proportion) ? proportion : getValue()); },
        [this, own] (float, float, float value) { return std::isfinite (value) ? own.convertTo0to1 (value) : getValue(); },
        [this, own] (float, float, float value) { return own.snapToLegalValue (std::isfinite (value) ? value : own.convertFrom0to1 (getValue())); }
    };
    // Building a range from functions leaves these fields at their defaults, so they are copied
    // for code that reads them directly.
    finite.interval = own.interval;
    finite.skew = own.skew;
    finite.symmetricSkew = own.symmetricSkew;
    return finite;
}

float FiniteParameter::getValue() const                  { return inner().getValue(); }
float FiniteParameter::getDefaultValue() const           { return inner().getDefaultValue(); }
int FiniteParameter::getNumSteps() const                 { return inner().getNumSteps(); }
bool FiniteParameter::isDiscrete() const                 { return inner().isDiscrete(); }
bool FiniteParameter::isBoolean() const                  { return inner().isBoolean(); }

void FiniteParameter::setValue (float newValue)
{
    // Only finiteness is tested: 1.5 is passed on unclamped.
    if (std::isfinite (newValue))
        inner().setValue (newValue);
}

juce::String FiniteParameter::getText (float normalisedValue, int maximumStringLength) const
{
    return inner().getText (std::isfinite (normalisedValue) ? normalisedValue : getValue(), maximumStringLength);
}

float FiniteParameter::getValueForText (const juce::String& text) const
{
    const auto value = inner().getValueForText (text);
    return std::isfinite (value) ? value : getValue();
}
