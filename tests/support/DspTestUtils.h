/*
 * Drives a processor offline: a test gets one from prepared(), makes a signal, passes it to run()
 * and measures the same buffer afterwards, since the output replaces the input. A test that
 * compares input with output therefore needs its own copy made before the run. The block size
 * given to run() should not exceed the one given to prepared(), which is the maximum the processor
 * was told to expect.
 */
#pragma once

#include "tests/support/ProcessorTestUtils.h"
#include "tests/support/ToneMeasure.h"

#include <cmath>
#include <functional>
#include <memory>

// Helpers the DSP tests share: prepared processors, test signals, running a
// long signal through in host-sized blocks, and measuring what came out.
namespace DspTest
{
    using Processor = MorrowvaleQORAudioProcessor;

    struct Setting
    {
        const char* id;
        float value;
    };

    // A processor with the given parameters, prepared for the rate and block size.
    inline std::unique_ptr<Processor> prepared (double sampleRate, int blockSize, std::initializer_list<Setting> settings = {})
    {
        // Settings go in before prepareToPlay, so preparation already sees them rather than the
        // defaults.
        auto p = std::make_unique<Processor>();
        for (const auto& s : settings)
            TestUtils::setReal (*p, s.id, s.value);
        p->prepareToPlay (sampleRate, blockSize);
        return p;
    }

    using ToneMeasure::sine;

    // Uniform noise from -amplitude up to amplitude: at amplitude 0.5 a draw of 0.75 becomes 0.25.
    // One generator fills the channels in turn, so they differ from each other, while the same
    // seed and sizes repeat the same signal.
    inline juce::AudioBuffer<float> noise (int numSamples, float amplitude, int channels = 2, juce::int64 seed = 1)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> b (channels, numSamples);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < numSamples; ++i)
                b.setSample (c, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
        return b;
    }

    // Runs the whole buffer through in blocks of blockSize (the last one shorter),
    // in place. between is called before every block with the sample offset.
    inline void run (Processor& p, juce::AudioBuffer<float>& audio, int blockSize,
                     const std::function<void (int)>& between = {})
    {
        juce::MidiBuffer midi;
        for (int offset = 0; offset < audio.getNumSamples(); offset += blockSize)
        {
            if (between)
                between (offset);
            // 1000 samples in blocks of 512 run as 512 and then 488. blockSize must be positive,
            // or offset would never advance.
            const int n = std::min (blockSize, audio.getNumSamples() - offset);
            // Refers to the caller's samples without copying them, which is what makes the
            // processing in place.
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), audio.getNumChannels(), offset, n);
            p.processBlock (part, midi);
        }
    }

    inline double toneAmplitude (const juce::AudioBuffer<float>& b, int channel, double frequency, double sampleRate, int start, int end)
    {
        return ToneMeasure::amplitude (b, channel, frequency, sampleRate, start, end);
    }

    // The largest magnitude over all channels from start up to but not including end; a negative
    // end means the whole rest. A NaN never compares greater and so leaves the result unchanged;
    // allFinite is what finds one.
    inline double peak (const juce::AudioBuffer<float>& b, int start = 0, int end = -1)
    {
        double m = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = start; i < (end < 0 ? b.getNumSamples() : end); ++i)
                m = std::max (m, (double) std::abs (b.getSample (c, i)));
        return m;
    }

    inline bool allFinite (const juce::AudioBuffer<float>& b)
    {
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                if (! std::isfinite (b.getSample (c, i)))
                    return false;
        return true;
    }

    // Compares bits, not values, so 0.0 and -0.0 count as different. start must not lie beyond the
    // buffer's length.
    inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start = 0)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (std::memcmp (a.getReadPointer (c, start), b.getReadPointer (c, start), sizeof (float) * (size_t) (a.getNumSamples() - start)) != 0)
                return false;
        return true;
    }

    // For amplitude ratios: 2 gives about 6.02 dB, 0 gives minus infinity.
    inline double toDb (double ratio) { return 20.0 * std::log10 (ratio); }
}
