#pragma once

#include "engine/DspParameters.h"

#include <juce_audio_basics/juce_audio_basics.h>

// The linear parameter smoothers of the chain, each with its fixed ramp time.
struct DspSmoothers
{
    using Linear = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    Linear mixSmoother;
    Linear tubeSmoother;
    Linear tapeSmoother;
    Linear inputGainSmoother;
    Linear outputGainSmoother;
    Linear hpfCutoffSmoother;
    Linear lpfCutoffSmoother;
    Linear hpfOnSmoother;
    Linear lpfOnSmoother;
    Linear toneSmoother;
    Linear trafoOnSmoother;
    Linear limiterOnSmoother;
    Linear limiterReleaseSmoother;

    // Sets every ramp length for the rate.
    void prepare (double sampleRate);

    // Puts every smoother (but the limiter release, which the limiter owns)
    // on the value the parameters give, without a ramp.
    void startOn (const DspParameters& params, double sampleRate) noexcept;

    // New targets from the parameters of this block (all but the limiter release).
    void setTargets (const DspParameters& params, float sampleRate) noexcept;
};

// The value a smoother will hold after n more steps, without moving it.
inline float valueAfter (const DspSmoothers::Linear& smoother, int numSamples) noexcept
{
    auto copy = smoother;
    return copy.skip (numSamples);
}

// Whether a stage steered by this smoother has anything to do: it is on or heading there.
inline bool isOnOrRamping (const DspSmoothers::Linear& smoother) noexcept
{
    return smoother.getCurrentValue() > 0.0f || smoother.getTargetValue() > 0.0f;
}
