/*
 * Colours the signal with a weak saturator whose gain and bias drift with a wavetable. For each
 * sample, process advances a channel's phase, reads the table and passes the value as both gain
 * and bias offset to analogStageSample. The phases carry over between blocks, so the drift has no
 * jumps at block borders.
 */
#include "engine/AnalogStage.h"

#include "engine/Saturate.h"

float readWavetable (juce::uint32& phase, juce::uint32 increment, const AnalogWavetable& table) noexcept
{
    phase += increment;
    // The top 11 bits pick one of 2048 entries and the low 21 bits are the fraction, so integer
    // overflow is the loop point.
    const auto index = (size_t) (phase >> 21);
    const float fraction = (float) (phase & 0x1fffffu) / (float) (1u << 21);
    const float a = table[index];
    // The mask needs a power-of-two size: entry 2047 interpolates towards entry 0.
    const float b = table[(index + 1) & (table.size() - 1)];
    return a + fraction * (b - a);
}

template <typename V>
V analogStageSample (V x, V G, V b, float k, bool fast) noexcept
{
    const V s0 = saturate (G * b, fast);
    const V s1 = saturate (G * (x + b), fast);
    // Subtracting s0 removes the offset the bias adds, so x = 0 gives exactly 0. The 0.05 floor
    // keeps the divisor away from zero.
    return x + k * ((s1 - s0) / vmax (G * (1.0f - s0 * s0), 0.05f) - x);
}

namespace
{
    // Channel c reads table (c + 1) mod 4 at 709 + 149 c steps per sample.
    constexpr juce::uint32 phaseIncrement (int c) { return (juce::uint32) (709 + 149 * c); }

    // The unnamed last argument only selects the mono or stereo overload. At 48 kHz, 709 steps per
    // sample take about 126 s per table cycle.
    struct Readers
    {
        const AnalogWavetable& left = analogWavetables()[1];
        const AnalogWavetable& right = analogWavetables()[2];

        float next (std::array<juce::uint32, 2>& phase, float) const noexcept
        {
            return readWavetable (phase[0], phaseIncrement (0), left);
        }

        StereoFloat next (std::array<juce::uint32, 2>& phase, StereoFloat) const noexcept
        {
            const float l = readWavetable (phase[0], phaseIncrement (0), left);
            return StereoFloat::of (l, readWavetable (phase[1], phaseIncrement (1), right));
        }
    };
}

template <typename V>
void AnalogStage::process (Frames<V> frames, int numSamples, float amount, bool fast) noexcept
{
    const float k = 0.014f * amount;
    const Readers readers;
    auto phase = analogPhase;
    for (int i = 0; i < numSamples; ++i)
    {
        const V w = readers.next (phase, V {});
        frames.store (i, analogStageSample (frames.load (i), 1.012f + 0.006f * w, 0.0016f * w, k, fast));
    }
    analogPhase = phase;
}

template float analogStageSample<float> (float, float, float, float, bool) noexcept;
template void AnalogStage::process<float> (Frames<float>, int, float, bool) noexcept;
template void AnalogStage::process<StereoFloat> (Frames<StereoFloat>, int, float, bool) noexcept;
