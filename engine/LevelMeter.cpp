#include "engine/LevelMeter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

float peakLevelDb (const float* samples, int numSamples) noexcept
{
    const auto range = juce::FloatVectorOperations::findMinAndMax (samples, numSamples);
    const float peak = std::max (std::abs (range.getEnd()), std::abs (range.getStart()));
    // A NaN or infinite sample reads as silence, as every reader of the
    // meters takes a non-finite level.
    return peak <= 1.0e-12f || ! std::isfinite (peak) ? -100.0f : std::min (20.0f * std::log10 (peak), meterTopDb);
}
