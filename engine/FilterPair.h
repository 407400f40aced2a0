#pragma once

#include "engine/StereoFloat.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

// One second-order section in transposed direct form II, with the same
// arithmetic, in the same order, as the framework's IIR filter. V is float
// (one channel) or StereoFloat (both channels of a pair, same design). Small
// enough to live in registers inside a sample loop.
template <typename V>
struct Biquad
{
    V b0, b1, b2, a1, a2;
    V z1, z2;

    forcedinline V process (V x) noexcept
    {
        const V y = (b0 * x) + z1;
        z1 = (b1 * x) - (a1 * y) + z2;
        z2 = (b2 * x) - (a2 * y);
        return y;
    }
};

// A filter pair: one filter per channel (0 left or mono, 1 right) sharing one
// framework coefficients object, so both channels always run the same
// design. prepare() hands the pair a freshly allocated object; redesign()
// overwrites its values in place, which allocates nothing and is therefore
// safe on the audio thread.
//
// Sample loops take the pair out as a Biquad, run it and put its state back:
// a copy on the stack cannot alias the audio, so it stays in registers.
class FilterPair
{
public:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using Design = std::array<float, 6>;

    void prepare (const Design& design)
    {
        coefficients = new Coefficients (design);
        reset();
    }

    void redesign (const Design& design) noexcept
    {
        jassert (coefficients != nullptr);
        *coefficients = design;
    }

    void reset() noexcept { state = {}; }

    // The pair as a Biquad: channel 0 for float, both channels for StereoFloat.
    template <typename V>
    Biquad<V> take() const noexcept
    {
        const float* k = coefficients->getRawCoefficients();
        const float z1[2] = { state[0][0], state[1][0] };
        const float z2[2] = { state[0][1], state[1][1] };
        return { splat<V> (k[0]), splat<V> (k[1]), splat<V> (k[2]), splat<V> (k[3]), splat<V> (k[4]),
                 lanesOf<V> (z1), lanesOf<V> (z2) };
    }

    template <typename V>
    void put (const Biquad<V>& b) noexcept
    {
        float z1[2] = { state[0][0], state[1][0] };
        float z2[2] = { state[0][1], state[1][1] };
        storeLanes (b.z1, z1);
        storeLanes (b.z2, z2);
        state[0] = { z1[0], z2[0] };
        state[1] = { z1[1], z2[1] };
    }

    // One sample through channel c, for code outside the sample loops.
    float processSample (int c, float x) noexcept
    {
        const float* k = coefficients->getRawCoefficients();
        auto& s = state[(size_t) c];
        Biquad<float> b { k[0], k[1], k[2], k[3], k[4], s[0], s[1] };
        const float y = b.process (x);
        s = { b.z1, b.z2 };
        return y;
    }

    // States within ±10^-8 of zero become zero, as after the framework's block processing.
    void snapToZero (int numChannels) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
            for (auto& z : state[(size_t) c])
                juce::dsp::util::snapToZero (z);
    }

    const Coefficients& design() const noexcept { return *coefficients; }

private:
    Coefficients::Ptr coefficients { new Coefficients (Design { 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f }) };
    std::array<std::array<float, 2>, 2> state {};
};

// Runs several filter pairs in series over a block of frames and then snaps
// their states like the framework's block processing. The result equals
// running each pair over the whole block in turn.
template <typename V, size_t N>
void processCascade (const std::array<FilterPair*, N>& pairs, Frames<V> frames, int numSamples) noexcept
{
    std::array<Biquad<V>, N> f;
    for (size_t k = 0; k < N; ++k)
        f[k] = pairs[k]->template take<V>();

    for (int i = 0; i < numSamples; ++i)
    {
        V y = frames.load (i);
        for (auto& filter : f)
            y = filter.process (y);
        frames.store (i, y);
    }

    for (size_t k = 0; k < N; ++k)
    {
        pairs[k]->put (f[k]);
        pairs[k]->snapToZero (laneCount<V>);
    }
}
