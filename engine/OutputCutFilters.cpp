/*
 * Runs audio in place through a high-pass and then a low-pass state-variable filter, each blended
 * with its own input by a fade amount. The per-channel structs hold coefficients and integrators
 * between blocks; process() copies them into lanes, steps each sample, and writes only the
 * integrators back. Coefficients are recomputed when a cutoff has moved, in mid-block too, without
 * disturbing the running state. The tangent uses the rate given to prepare(), while the rate given
 * to process() only goes into limiting the cutoffs, so the two must agree.
 */
#include "engine/OutputCutFilters.h"

#include "engine/CutFilterRanges.h"
#include "engine/DspCurves.h"

#include <juce_core/juce_core.h>

#include <cmath>

void TptFilterChannel::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Clearing the integrators stops audio from before a restart or rate change ringing into the
    // new stream.
    s1 = s2 = 0.0f;
    update();
}

void TptFilterChannel::setCutoffFrequency (float hz) noexcept
{
    cutoffFrequency = hz;
    update();
}

void TptFilterChannel::setResonance (float newResonance) noexcept
{
    resonance = newResonance;
    update();
}

void TptFilterChannel::update() noexcept
{
    // The cutoff must stay below half the sample rate, where the tangent runs to infinity and then
    // turns negative. A cutoff of a quarter of the rate gives g = tan(π/4) = 1.
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
    R2 = static_cast<float> (1.0 / resonance);
    // Needs the new g and R2, so it comes last. With g = 1 and resonance 0.707, R2 is about 1.414
    // and h about 1 / 3.414 = 0.293.
    h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
}

void OutputCutFilters::prepare (double sampleRate, float hpfCutoff, float lpfCutoff) noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        for (auto* f : { &outputHighPass[c], &outputLowPass[c] })
        {
            f->prepare (sampleRate);
            f->setResonance (0.707f);
        }
    }
    setCutoffs (hpfCutoff, lpfCutoff);
}

void OutputCutFilters::setCutoffs (float hpfCutoff, float lpfCutoff) noexcept
{
    for (size_t c = 0; c < 2; ++c)
    {
        outputHighPass[c].setCutoffFrequency (hpfCutoff);
        outputLowPass[c].setCutoffFrequency (lpfCutoff);
    }
}

namespace
{
    template <typename V>
    struct Svf
    {
        V g, h, R2, s1, s2;

        static Svf take (const std::array<TptFilterChannel, 2>& f) noexcept
        {
            const float g[2] = { f[0].g, f[1].g }, h[2] = { f[0].h, f[1].h }, R2[2] = { f[0].R2, f[1].R2 };
            const float s1[2] = { f[0].s1, f[1].s1 }, s2[2] = { f[0].s2, f[1].s2 };
            return { lanesOf<V> (g), lanesOf<V> (h), lanesOf<V> (R2), lanesOf<V> (s1), lanesOf<V> (s2) };
        }

        void putState (std::array<TptFilterChannel, 2>& f) const noexcept
        {
            // The arrays start from the present states, so a lane that storeLanes does not write
            // keeps its channel's value.
            float a[2] = { f[0].s1, f[1].s1 }, b[2] = { f[0].s2, f[1].s2 };
            storeLanes (s1, a);
            storeLanes (s2, b);
            f[0].s1 = a[0]; f[1].s1 = a[1];
            f[0].s2 = b[0]; f[1].s2 = b[1];
        }

        // One step of the filter; returns the high-pass output and leaves the
        // low-pass output in lowPass.
        forcedinline V step (V x, V& lowPass) noexcept
        {
            // The high-pass output depends on the band-pass and low-pass outputs of the same
            // sample; multiplying by h solves that loop directly, without a one-sample delay.
            const V yHP = h * (x - s1 * (g + R2) - s2);
            const V yBP = yHP * g + s1;
            // Each integrator is updated only after its old value has gone into the output above
            // it, so these lines cannot be swapped.
            s1 = yHP * g + yBP;
            const V yLP = yBP * g + s2;
            s2 = yBP * g + yLP;
            lowPass = yLP;
            return yHP;
        }
    };
}

template <typename V>
void OutputCutFilters::process (Frames<V> frames, int numSamples, float fs, DspSmoothers& s) noexcept
{
    constexpr int channels = laneCount<V>;
    // These flags are read once, so a ramp that ends in mid-block stays on the per-sample path
    // until the block is done.
    const bool cutoffRamping = s.hpfCutoffSmoother.isSmoothing() || s.lpfCutoffSmoother.isSmoothing();
    const bool hpfOnRamping = s.hpfOnSmoother.isSmoothing();
    const bool lpfOnRamping = s.lpfOnSmoother.isSmoothing();

    auto hp = Svf<V>::take (outputHighPass);
    auto lp = Svf<V>::take (outputLowPass);

    // Recomputing a filter costs a tangent; only do it when a rounded cutoff moved.
    auto followCutoffs = [&] (float h, float l)
    {
        const float fh = cappedHpfCutoff (h, fs);
        const float fl = lpfCutoffForDsp (l, fs);
        if (std::abs (fh - cachedHpfCutoff) > 0.0001f || std::abs (fl - cachedLpfCutoff) > 0.0001f)
        {
            for (size_t c = 0; c < (size_t) channels; ++c)
            {
                outputHighPass[c].setCutoffFrequency (fh);
                outputLowPass[c].setCutoffFrequency (fl);
            }
            cachedHpfCutoff = fh;
            cachedLpfCutoff = fl;

            // The channel structs still hold the integrators from the start of the block, so
            // take() would bring back old state. The running state is saved first and put back
            // beside the new coefficients.
            const auto hpState = hp, lpState = lp;
            hp = Svf<V>::take (outputHighPass);
            lp = Svf<V>::take (outputLowPass);
            hp.s1 = hpState.s1; hp.s2 = hpState.s2;
            lp.s1 = lpState.s1; lp.s2 = lpState.s2;
        }
    };

    if (! cutoffRamping)
        followCutoffs (s.hpfCutoffSmoother.getCurrentValue(), s.lpfCutoffSmoother.getCurrentValue());

    auto sample = [&] (V x, V a, V b)
    {
        V unused, lowPass;
        // With a = 0 the input passes unchanged, with a = 1 only the high-pass is heard; x = 1, a
        // filter output of 0.6 and a = 0.25 give 0.9. The low-pass is then fed this blend.
        const V x1 = x + a * (hp.step (x, unused) - x);
        lp.step (x1, lowPass);
        return x1 + b * (lowPass - x1);
    };

    if (cutoffRamping || hpfOnRamping || lpfOnRamping)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            if (cutoffRamping)
                followCutoffs (s.hpfCutoffSmoother.getNextValue(), s.lpfCutoffSmoother.getNextValue());

            const float a = hpfOnRamping ? s.hpfOnSmoother.getNextValue() : s.hpfOnSmoother.getCurrentValue();
            const float b = lpfOnRamping ? s.lpfOnSmoother.getNextValue() : s.lpfOnSmoother.getCurrentValue();
            frames.store (i, sample (frames.load (i), splat<V> (a), splat<V> (b)));
        }
    }
    else
    {
        const V a = splat<V> (s.hpfOnSmoother.getCurrentValue());
        const V b = splat<V> (s.lpfOnSmoother.getCurrentValue());
        for (int i = 0; i < numSamples; ++i)
            frames.store (i, sample (frames.load (i), a, b));
    }

    // Coefficients need no copying back, since followCutoffs() sets them in the channels
    // themselves.
    hp.putState (outputHighPass);
    lp.putState (outputLowPass);
}

template void OutputCutFilters::process<float> (Frames<float>, int, float, DspSmoothers&) noexcept;
template void OutputCutFilters::process<StereoFloat> (Frames<StereoFloat>, int, float, DspSmoothers&) noexcept;
