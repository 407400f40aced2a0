#pragma once

#include "engine/StereoFloat.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>

// One second-order section in transposed direct form II, with the same
// arithmetic, in the same order, as the framework's IIR filter. V is float
// (one channel) or StereoFloat (both channels of a pair, same design); the
// section takes and gives V, or its working lanes W between the sections of a
// cascade. S is the precision it runs in: float, or double where a pole sits
// too close to z = 1 for single precision (see FilterBank::runsInDoublePrecision).
// Small enough to live in registers inside a sample loop.
template <typename V, typename S>
struct Biquad
{
    using W = LanesIn<V, S>;

    W b0, b1, b2, a1, a2;
    W z1, z2;

    forcedinline W processWorking (W x) noexcept
    {
        const W y = (b0 * x) + z1;
        z1 = (b1 * x) - (a1 * y) + z2;
        z2 = (b2 * x) - (a2 * y);
        return y;
    }

    forcedinline V process (V x) noexcept { return lanesAs<V> (processWorking (lanesAs<W> (x))); }
};

// A Biquad whose coefficients move from one design to the next in equal
// steps, one step before each sample, so that the last sample of the stretch
// runs the new design: a design change glides instead of stepping.
template <typename V, typename S>
struct GlidingBiquad : Biquad<V, S>
{
    using W = LanesIn<V, S>;

    W db0, db1, db2, da1, da2;

    forcedinline W processWorking (W x) noexcept
    {
        this->b0 = this->b0 + db0;
        this->b1 = this->b1 + db1;
        this->b2 = this->b2 + db2;
        this->a1 = this->a1 + da1;
        this->a2 = this->a2 + da2;
        return Biquad<V, S>::processWorking (x);
    }

    forcedinline V process (V x) noexcept { return lanesAs<V> (processWorking (lanesAs<W> (x))); }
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
        roundCoefficients();
        previous = runningCoefficients<double>();
        previousSinglePrecision = singlePrecision;
        reset();
    }

    // The design it replaces stays at hand as the previous one, for a pair
    // taken out to glide from it (takeGliding).
    void redesign (const Design& design) noexcept
    {
        jassert (coefficients != nullptr);
        previous = runningCoefficients<double>();
        previousSinglePrecision = singlePrecision;
        *coefficients = design;
        roundCoefficients();
    }

    void reset() noexcept { state = {}; }

    // The pair as a Biquad running in precision S: channel 0 for float, both
    // channels for StereoFloat. In single precision it runs the design's
    // coefficients rounded to float, with float states.
    template <typename V, typename S>
    Biquad<V, S> take() const noexcept
    {
        using W = LanesIn<V, S>;
        const auto k = runningCoefficients<S>();
        const S z1[2] = { (S) state[0][0], (S) state[1][0] };
        const S z2[2] = { (S) state[0][1], (S) state[1][1] };
        return { splat<W> (k[0]), splat<W> (k[1]), splat<W> (k[2]), splat<W> (k[3]), splat<W> (k[4]),
                 lanesOf<W> (z1), lanesOf<W> (z2) };
    }

    // The pair as a GlidingBiquad that starts from the design before the
    // last redesign and arrives at the current one after numSamples samples.
    // Both designs lie inside the triangle of stable (a1, a2), which is
    // convex: every step on the way is stable too.
    template <typename V, typename S>
    GlidingBiquad<V, S> takeGliding (int numSamples) const noexcept
    {
        using W = LanesIn<V, S>;
        const auto to = runningCoefficients<S>();
        const auto& from = previousCoefficients<S>();
        const S steps = (S) numSamples;
        GlidingBiquad<V, S> g;
        static_cast<Biquad<V, S>&> (g) = take<V, S>();
        g.b0 = splat<W> (from[0]);
        g.b1 = splat<W> (from[1]);
        g.b2 = splat<W> (from[2]);
        g.a1 = splat<W> (from[3]);
        g.a2 = splat<W> (from[4]);
        g.db0 = splat<W> ((to[0] - from[0]) / steps);
        g.db1 = splat<W> ((to[1] - from[1]) / steps);
        g.db2 = splat<W> ((to[2] - from[2]) / steps);
        g.da1 = splat<W> ((to[3] - from[3]) / steps);
        g.da2 = splat<W> ((to[4] - from[4]) / steps);
        return g;
    }

    template <typename V, typename S>
    void put (const Biquad<V, S>& b) noexcept
    {
        S z1[2] = { (S) state[0][0], (S) state[1][0] };
        S z2[2] = { (S) state[0][1], (S) state[1][1] };
        storeLanes (b.z1, z1);
        storeLanes (b.z2, z2);
        state[0] = { z1[0], z2[0] };
        state[1] = { z1[1], z2[1] };
    }

    // The coefficients (b0, b1, b2, a1, a2, normalised) a Biquad running in
    // precision S uses.
    template <typename S>
    std::array<S, 5> runningCoefficients() const noexcept
    {
        if constexpr (std::is_same_v<S, float>)
            return singlePrecision;
        else
        {
            const double* k = coefficients->getRawCoefficients();
            return { k[0], k[1], k[2], k[3], k[4] };
        }
    }

    template <typename S>
    const std::array<S, 5>& previousCoefficients() const noexcept
    {
        if constexpr (std::is_same_v<S, float>)
            return previousSinglePrecision;
        else
            return previous;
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
    void roundCoefficients() noexcept
    {
        const double* k = coefficients->getRawCoefficients();
        for (size_t i = 0; i < singlePrecision.size(); ++i)
            singlePrecision[i] = (float) k[i];
    }

    Coefficients::Ptr coefficients { new Coefficients (Design { 1.0, 0.0, 0.0, 1.0, 0.0, 0.0 }) };
    std::array<float, 5> singlePrecision { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };
    std::array<double, 5> previous { 1.0, 0.0, 0.0, 0.0, 0.0 };
    std::array<float, 5> previousSinglePrecision { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f };

    // Per channel; a single-precision Biquad's states, which it puts back
    // here, stay exactly what they were in float.
    std::array<std::array<double, 2>, 2> state {};
};

// Runs the pairs, each taken out as a Filter by `take`, in series over the
// frames, then puts their states back and snaps them. The filters are a local
// array here, which cannot alias the audio, so that they stay in registers.
template <typename V, typename S, size_t N, typename Filter, typename Take>
forcedinline void runCascade (const std::array<FilterPair*, N>& pairs, Frames<V> frames, int numSamples, Take&& take) noexcept
{
    using W = LanesIn<V, S>;
    std::array<Filter, N> f;
    for (size_t k = 0; k < N; ++k)
        f[k] = take (*pairs[k]);

    for (int i = 0; i < numSamples; ++i)
    {
        auto y = lanesAs<W> (frames.load (i));
        for (auto& filter : f)
            y = filter.processWorking (y);
        frames.store (i, lanesAs<V> (y));
    }

    for (size_t k = 0; k < N; ++k)
    {
        pairs[k]->put (f[k]);
        pairs[k]->snapToZero (laneCount<V>);
    }
}

// Runs several filter pairs in series over a block of frames, in precision
// S, and then snaps their states like the framework's block processing. The
// result equals running each pair over the whole block in turn (in S
// between the pairs).
template <typename V, typename S, size_t N>
void processCascade (const std::array<FilterPair*, N>& pairs, Frames<V> frames, int numSamples) noexcept
{
    runCascade<V, S, N, Biquad<V, S>> (pairs, frames, numSamples,
                                       [] (const FilterPair& pair) { return pair.take<V, S>(); });
}

// The same, with each pair gliding from its previous design to its current
// one over the block (see FilterPair::takeGliding).
template <typename V, typename S, size_t N>
void processCascadeGliding (const std::array<FilterPair*, N>& pairs, Frames<V> frames, int numSamples) noexcept
{
    runCascade<V, S, N, GlidingBiquad<V, S>> (pairs, frames, numSamples,
                                              [numSamples] (const FilterPair& pair) { return pair.takeGliding<V, S> (numSamples); });
}

// A pair taken out as a Biquad, or as a GlidingBiquad when Glide is set.
template <typename V, typename S, bool Glide>
using BiquadFor = std::conditional_t<Glide, GlidingBiquad<V, S>, Biquad<V, S>>;

template <typename V, typename S, bool Glide>
BiquadFor<V, S, Glide> takeFor (const FilterPair& pair, int numSamples) noexcept
{
    if constexpr (Glide)
        return pair.takeGliding<V, S> (numSamples);
    else
        return pair.take<V, S>();
}
