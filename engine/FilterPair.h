#pragma once

#include "engine/StereoFloat.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

// One second-order section in transposed direct form II, with the same
// arithmetic, in the same order, as the framework's IIR filter, run in double
// precision: the chain's low corners sit very close to z = 1 at high sample
// rates (the 10 Hz DC blocker's poles are 6e-5 from it at 768 kHz), which
// single-precision coefficients cannot place reliably inside the unit circle,
// and single-precision state would add rounding noise amplified by the same
// poles. V is float (one channel) or StereoFloat (both channels of a pair,
// same design); the section takes and gives V, or its wide form W between
// sections of a cascade. Small enough to live in registers inside a sample loop.
template <typename V>
struct Biquad
{
    using W = WideOf<V>;

    W b0, b1, b2, a1, a2;
    W z1, z2;

    forcedinline W processWide (W x) noexcept
    {
        const W y = (b0 * x) + z1;
        z1 = (b1 * x) - (a1 * y) + z2;
        z2 = (b2 * x) - (a2 * y);
        return y;
    }

    forcedinline V process (V x) noexcept { return narrow (processWide (widen (x))); }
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
    using Coefficients = juce::dsp::IIR::Coefficients<double>;
    using Design = std::array<double, 6>;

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
        using W = WideOf<V>;
        const double* k = coefficients->getRawCoefficients();
        const double z1[2] = { state[0][0], state[1][0] };
        const double z2[2] = { state[0][1], state[1][1] };
        return { splat<W> (k[0]), splat<W> (k[1]), splat<W> (k[2]), splat<W> (k[3]), splat<W> (k[4]),
                 lanesOf<W> (z1), lanesOf<W> (z2) };
    }

    template <typename V>
    void put (const Biquad<V>& b) noexcept
    {
        double z1[2] = { state[0][0], state[1][0] };
        double z2[2] = { state[0][1], state[1][1] };
        storeLanes (b.z1, z1);
        storeLanes (b.z2, z2);
        state[0] = { z1[0], z2[0] };
        state[1] = { z1[1], z2[1] };
    }

    // States within ±10^-8 of zero become zero, as after the framework's block processing.
    void snapToZero (int numChannels) noexcept
    {
        for (int c = 0; c < numChannels; ++c)
            for (auto& z : state[(size_t) c])
                juce::dsp::util::snapToZero (z);
    }

    // A channel whose state went non-finite (a NaN or an infinity reached it)
    // would never recover: it starts again from silence.
    void clearNonFiniteState() noexcept
    {
        for (auto& channel : state)
            if (! (std::isfinite (channel[0]) && std::isfinite (channel[1])))
                channel = {};
    }

    const Coefficients& design() const noexcept { return *coefficients; }

private:
    Coefficients::Ptr coefficients { new Coefficients (Design { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 }) };
    std::array<std::array<double, 2>, 2> state {};
};

// Runs several filter pairs in series over a block of frames and then snaps
// their states like the framework's block processing. The result equals
// running each pair over the whole block in turn (in double precision
// between the pairs).
template <typename V, size_t N>
void processCascade (const std::array<FilterPair*, N>& pairs, Frames<V> frames, int numSamples) noexcept
{
    std::array<Biquad<V>, N> f;
    for (size_t k = 0; k < N; ++k)
        f[k] = pairs[k]->template take<V>();

    for (int i = 0; i < numSamples; ++i)
    {
        auto y = widen (frames.load (i));
        for (auto& filter : f)
            y = filter.processWide (y);
        frames.store (i, narrow (y));
    }

    for (size_t k = 0; k < N; ++k)
    {
        pairs[k]->put (f[k]);
        pairs[k]->snapToZero (laneCount<V>);
    }
}
