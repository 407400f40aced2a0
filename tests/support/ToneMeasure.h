#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

// Measuring a tone in a buffer, for tests that link the processor and for
// tests that load the plug-in as a host does.
namespace ToneMeasure
{
    // Amplitude of the component at the given frequency over samples
    // [start, end) of a channel (a single-bin DFT; exact for whole periods).
    inline double amplitude (const juce::AudioBuffer<float>& b, int channel, double frequency, double sampleRate, int start, int end)
    {
        double re = 0.0, im = 0.0;
        for (int i = start; i < end; ++i)
        {
            const double phase = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
            re += b.getSample (channel, i) * std::cos (phase);
            im += b.getSample (channel, i) * std::sin (phase);
        }
        return 2.0 * std::sqrt (re * re + im * im) / (end - start);
    }

    inline juce::AudioBuffer<float> sine (double frequency, double sampleRate, int numSamples, float amplitude, int channels = 2)
    {
        juce::AudioBuffer<float> b (channels, numSamples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        return b;
    }
}
