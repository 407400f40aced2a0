#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Follows the dry and wet volume ramps inside the framework's dry/wet mixer,
// which cannot be read back. The mixer fades its volumes over a fixed 50 ms
// each time its proportion changes, so it lags the 20 ms mix smoother: when
// the mix reaches 0 the mixer can still be far from fully dry. The chain
// stays on the wet path until this follower says the mixer itself is dry,
// so that the hand-over to the untouched bypass path is seamless.
// Feed it exactly what the mixer is fed (linear rule).
class DryWetRampFollower
{
public:
    static constexpr double mixerRampSeconds = 0.05;

    void prepare (double sampleRate, float wetProportion) noexcept
    {
        dry.reset (sampleRate, mixerRampSeconds);
        wet.reset (sampleRate, mixerRampSeconds);
        dry.setCurrentAndTargetValue (1.0f - clampProportion (wetProportion));
        wet.setCurrentAndTargetValue (clampProportion (wetProportion));
    }

    void setWetMixProportion (float proportion) noexcept
    {
        const float p = clampProportion (proportion);
        dry.setTargetValue (1.0f - p);
        wet.setTargetValue (p);
    }

    void advance (int numSamples) noexcept
    {
        dry.skip (numSamples);
        wet.skip (numSamples);
    }

    // The mixer has finished its ramps and passes (all but nothing of) the wet signal.
    bool isFullyDry() const noexcept
    {
        return ! dry.isSmoothing() && ! wet.isSmoothing() && wet.getTargetValue() <= 1.0e-6f;
    }

private:
    static float clampProportion (float p) noexcept { return juce::jlimit (0.0f, 1.0f, p); }

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dry, wet;
};
