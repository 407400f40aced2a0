#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The two output cut filters share one host parameter each whose range also
// encodes "off": the high-pass is OFF at 0, the low-pass at 20001. Between
// them lies a linear segment up to a pivot and an exponential one above it,
// with a narrow OFF zone at one end of the normalised range.
namespace CutFilter
{
    constexpr float hpfOffValue = 0.0f;
    constexpr float lpfOffValue = 20001.0f;
    constexpr float minOnHz = 10.0f;
    constexpr float maxOnHz = 20000.0f;
    constexpr float hpfPivotHz = 200.0f;
    constexpr float lpfPivotHz = 2000.0f;
    constexpr float offZone = 0.02f;
}

float hpfFrom0To1 (float normalised, float cutPivotHz = CutFilter::hpfPivotHz, float offZone = CutFilter::offZone);
float hpfTo0To1 (float hz, float cutPivotHz = CutFilter::hpfPivotHz, float offZone = CutFilter::offZone);
float lpfFrom0To1 (float normalised, float cutPivotHz = CutFilter::lpfPivotHz, float offZone = CutFilter::offZone);
float lpfTo0To1 (float hz, float cutPivotHz = CutFilter::lpfPivotHz, float offZone = CutFilter::offZone);

float snapHpfValue (float value);
float snapLpfValue (float value);

juce::NormalisableRange<float> makeHpfRange();
juce::NormalisableRange<float> makeLpfRange();

juce::String hpfValueToText (float value, int maximumLength);
juce::String lpfValueToText (float value, int maximumLength);
float hpfTextToValue (const juce::String& text);
float lpfTextToValue (const juce::String& text);

bool isHpfOn (float value);
bool isLpfOn (float value);
float hpfCutoffForDsp (float value);
float lpfCutoffForDsp (float value, double sampleRate);
