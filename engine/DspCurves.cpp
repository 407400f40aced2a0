/*
 * Holds the pure formulas that turn times, drive settings and cutoffs into numbers for the DSP.
 */
#include "engine/DspCurves.h"

#include "engine/CutFilterRanges.h"

#include <cmath>

int rampSteps (double sampleRate, double seconds) noexcept
{
    return (int) std::floor (sampleRate * seconds);
}

float onePoleCoefficient (float sampleRate, float seconds) noexcept
{
    return std::exp (-1.0f / (sampleRate * seconds));
}

float driveShape (float x) noexcept
{
    // Both pieces meet at 0.25 for x = 0.5. The slope then triples, reaching 1 at x = 1.
    return x < 0.5f ? x / 2.0f : 0.25f + 1.5f * (x - 0.5f);
}

float tapeDriveCurve (float x) noexcept
{
    // Saturates from about x = 0.68; the tube curve does so from about 0.85.
    return juce::jlimit (0.0f, 1.0f, 1.92f * driveShape (x));
}

float tubeDriveCurve (float x) noexcept
{
    return juce::jlimit (0.0f, 1.0f, 1.3f * driveShape (x));
}

float limiterReleaseCoefficient (int clipMode, float sampleRate) noexcept
{
    const float seconds = clipMode == 2 ? 0.01f : 0.15f;
    return std::exp (-1.0f / (std::max (1.0f, sampleRate) * seconds));
}

bool exceedsTolerance (float cached, float value, float tolerance) noexcept
{
    // A comparison with NaN is false, so without this test a NaN cache would never count as
    // changed.
    if (! std::isfinite (cached) || ! std::isfinite (value))
        return true;
    return std::abs (cached - value) > tolerance;
}

float cappedHpfCutoff (float value, double sampleRate) noexcept
{
    return std::min ((float) (0.49 * sampleRate), hpfCutoffForDsp (value));
}
