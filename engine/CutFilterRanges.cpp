/*
 * Maps the cut filters' parameters between normalised position, whole Hz, text and the cutoff the
 * DSP runs on. Outside the off zone, the lower half of the travel is linear from 10 Hz to the
 * pivot and the upper half is exponential up to 20 kHz. Off is a value just outside that band, and
 * every on/off decision rounds to whole Hz first.
 */
#include "engine/CutFilterRanges.h"

#include "engine/ParameterRanges.h"

#include <cmath>

namespace
{
    using namespace CutFilter;

    // Above the pivot the frequency grows exponentially up to 20 kHz. The power
    // is taken in double so that both directions agree to the last Hz.
    float exponentialPart (float pivot, float exponent)
    {
        return (float) ((double) pivot * std::pow ((double) maxOnHz / (double) pivot, (double) exponent));
    }

    // Solves exponentialPart for its exponent: 0 at the pivot, 1 at 20 kHz.
    float exponentialPosition (float hz, float pivot)
    {
        return (float) (std::log ((double) hz / (double) pivot) / std::log ((double) maxOnHz / (double) pivot));
    }

    // Text that does not read as a finite number never reaches a parameter.
    bool readsAsOff (const juce::String& text)
    {
        return text.trim().equalsIgnoreCase ("off");
    }
}

// With the default pivot and zone, 0.51 is the middle of the live travel and gives 200 Hz, while
// 0.755 gives 200 * 100^0.5 = 2000 Hz.
float hpfFrom0To1 (float normalised, float pivot, float zone)
{
    const auto x = juce::jlimit (0.0f, 1.0f, normalised);
    // The negated test also sends NaN to off, because jlimit lets NaN through and each comparison
    // with it is false.
    if (! (x > zone))
        return hpfOffValue;

    const auto c = (x - zone) / (1.0f - zone);
    if (c <= 0.5f)
        return minOnHz + 2.0f * c * (pivot - minOnHz);

    return exponentialPart (pivot, 2.0f * (c - 0.5f));
}

float hpfTo0To1 (float hz, float pivot, float zone)
{
    const auto r = std::round (hz);
    if (! (r >= minOnHz))
        return 0.0f;

    const auto m = std::min (r, maxOnHz);
    // For example, 105 Hz is halfway to the pivot and gives 0.02 + 0.5 * 0.49 = 0.265. The maximum
    // avoids a division by zero when the pivot is 10 Hz.
    if (m <= pivot)
        return zone + (m - minOnHz) / std::max (pivot - minOnHz, 0.0001f) * ((1.0f - zone) * 0.5f);

    const auto t = exponentialPosition (m, pivot);
    return juce::jlimit (zone, 1.0f, zone + (1.0f - zone) * (0.5f + 0.5f * t));
}

float lpfFrom0To1 (float normalised, float pivot, float zone)
{
    const auto x = juce::jlimit (0.0f, 1.0f, normalised);
    if (x >= 1.0f - zone)
        return lpfOffValue;

    const auto u = x / (1.0f - zone);
    if (u <= 0.5f)
        return minOnHz + 2.0f * u * (pivot - minOnHz);

    return exponentialPart (pivot, 2.0f * (u - 0.5f));
}

float lpfTo0To1 (float hz, float pivot, float zone)
{
    const auto r = std::round (hz);
    // Rounding comes first, so 20000.4 still counts as 20 kHz and 20000.5 as off.
    if (r > maxOnHz)
        return 1.0f;

    const auto m = juce::jlimit (minOnHz, maxOnHz, r);
    if (m <= pivot)
        return (m - minOnHz) / std::max (pivot - minOnHz, 0.0001f) * ((1.0f - zone) * 0.5f);

    const auto t = exponentialPosition (m, pivot);
    return juce::jlimit (0.0f, 1.0f - zone, (1.0f - zone) * (0.5f + 0.5f * t));
}

// No value between 0 and 10 survives: 9.5 rounds to 10 and stays on, 9.4 becomes 0. NaN also
// becomes off.
float snapHpfValue (float value)
{
    const auto r = std::round (value);
    if (! (r >= minOnHz))
        return hpfOffValue;
    return std::min (r, maxOnHz);
}

// Only the top end means off here, so anything too low is raised to 10 Hz, and so is NaN.
float snapLpfValue (float value)
{
    const auto r = std::round (value);
    if (r > maxOnHz)
        return lpfOffValue;
    if (! (r >= minOnHz))
        return minOnHz;
    return r;
}

// The ends of both ranges are the parameters' own, from the range table.
juce::NormalisableRange<float> makeHpfRange()
{
    const auto pivot = hpfPivotHz;
    const auto zone = offZone;
    const auto& ends = ParamRanges::of (ParamIds::rawOutLowCutFreq);
    // The lambdas ignore the range ends they are handed, because the curves work from the fixed 10
    // Hz and 20 kHz limits.
    return { ends.minimum, ends.maximum,
             [pivot, zone] (float, float, float n) { return hpfFrom0To1 (n, pivot, zone); },
             [pivot, zone] (float, float, float v) { return hpfTo0To1 (v, pivot, zone); },
             [] (float, float, float v) { return snapHpfValue (v); } };
}

juce::NormalisableRange<float> makeLpfRange()
{
    const auto pivot = lpfPivotHz;
    const auto zone = offZone;
    const auto& ends = ParamRanges::of (ParamIds::rawOutHighCutFreq);
    return { ends.minimum, ends.maximum,
             [pivot, zone] (float, float, float n) { return lpfFrom0To1 (n, pivot, zone); },
             [pivot, zone] (float, float, float v) { return lpfTo0To1 (v, pivot, zone); },
             [] (float, float, float v) { return snapLpfValue (v); } };
}

juce::String hpfValueToText (float value, int)
{
    if (! isHpfOn (value))
        return "OFF";
    return juce::String (juce::roundToInt (value));
}

juce::String lpfValueToText (float value, int)
{
    if (! isLpfOn (value))
        return "OFF";
    return juce::String (juce::roundToInt (value));
}

float hpfTextToValue (const juce::String& text)
{
    if (readsAsOff (text))
        return hpfOffValue;

    // Trailing text is ignored, so "120 Hz" reads as 120.
    const auto number = text.getFloatValue();
    if (! std::isfinite (number))
        return hpfOffValue;
    return snapHpfValue (number);
}

float lpfTextToValue (const juce::String& text)
{
    if (readsAsOff (text))
        return lpfOffValue;

    const auto number = text.getFloatValue();
    if (! std::isfinite (number))
        return lpfOffValue;
    return snapLpfValue (number);
}

bool isHpfOn (float value)
{
    return std::round (value) >= minOnHz;
}

bool isLpfOn (float value)
{
    return std::round (value) <= maxOnHz;
}

float hpfCutoffForDsp (float value)
{
    // Off still yields a usable 10 Hz, since the filter needs a valid cutoff even when the
    // parameter is 0.
    return isHpfOn (value) ? std::min (std::round (value), maxOnHz) : minOnHz;
}

float lpfCutoffForDsp (float value, double sampleRate)
{
    const auto c = isLpfOn (value) ? juce::jlimit (minOnHz, maxOnHz, std::round (value)) : maxOnHz;
    // The cap bites only at low rates: 32 kHz limits the cutoff to 15680 Hz, while 44.1 kHz would
    // allow 21609 Hz.
    return std::min ((float) (0.49 * sampleRate), c);
}
