#pragma once

#include "engine/DspSmoothers.h"
#include "engine/StereoFloat.h"

#include <array>

// One channel of a topology-preserving-transform state-variable filter, with
// the same coefficient formulas and arithmetic as the framework's
// StateVariableTPTFilter: g = tan(π fc / fs) in double precision, R2 = 1/Q,
// h = 1 / (1 + R2 g + g²). Kept as plain data so that the sample loop can run
// both channels side by side.
struct TptFilterChannel
{
    double sampleRate = 44100.0;
    float cutoffFrequency = 1000.0f;
    float resonance = 0.707f;
    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    float s1 = 0.0f, s2 = 0.0f;

    void prepare (double newSampleRate) noexcept;
    void setCutoffFrequency (float hz) noexcept;
    void setResonance (float newResonance) noexcept;

private:
    void update() noexcept;
};

// The output high-pass and low-pass: one state-variable filter per channel
// each, with cutoffs that follow their smoothers and on/off fades that blend
// each filter with its input. Both filters run every sample, also while
// faded out, so that they are settled when faded in.
class OutputCutFilters
{
public:
    std::array<TptFilterChannel, 2> outputHighPass, outputLowPass;

    // Cutoffs the filters were last set to by process().
    float cachedHpfCutoff = -1.0f;
    float cachedLpfCutoff = -1.0f;

    // The rate, the states cleared, and the cutoffs.
    void prepare (double sampleRate, float hpfCutoff, float lpfCutoff) noexcept;
    void setCutoffs (float hpfCutoff, float lpfCutoff) noexcept;

    // V is float for mono (channel 0) and StereoFloat for stereo.
    template <typename V>
    void process (Frames<V> frames, int numSamples, float sampleRate, DspSmoothers& smoothers) noexcept;
};
