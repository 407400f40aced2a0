#pragma once

#include "engine/AnalogWavetables.h"
#include "engine/StereoFloat.h"

#include <juce_core/juce_core.h>

#include <array>

// Advances the 32-bit phase by the increment (wrapping) and reads the table
// there, linearly interpolated between neighbouring entries.
float readWavetable (juce::uint32& phase, juce::uint32 increment, const AnalogWavetable& table) noexcept;

// A saturator around a slowly wandering bias and gain, normalised by its own
// slope so that small signals keep their level; k blends it in.
template <typename V>
V analogStageSample (V x, V G, V b, float k, bool fast) noexcept;

// The analog stage: each channel reads its own wavetable at its own speed,
// so the two channels wander independently. The phases run on for the life
// of the processor.
struct AnalogStage
{
    std::array<juce::uint32, 2> analogPhase { 0x10203040u, 0x55667788u };

    // amount is the clamped 0..5 setting. V is float for mono, StereoFloat for stereo.
    template <typename V>
    void process (Frames<V> frames, int numSamples, float amount, bool fast) noexcept;
};
