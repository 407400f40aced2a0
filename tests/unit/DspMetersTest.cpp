/*
 * Checks that the meters report the largest magnitude of a block in decibels, per channel, and
 * count one update per block. Most tests use a bypassed processor, so a peak placed in the input
 * is known to be the peak that is metered; one calls the level function directly and the last
 * measures the processed signal instead.
 */
#include <gtest/gtest.h>

#include "engine/LevelMeter.h"
#include "tests/support/DspTestUtils.h"

#include <limits>

namespace
{
    using namespace DspTest;

    // Bypassed from the start, the block reaches the meters as it came in.
    std::unique_ptr<Processor> bypassed() { return prepared (48000.0, 512, { { "bypassOn", 1.0f } }); }

    // The peaks sit at different positions in the two channels, and the left one is preceded by a
    // sample a quarter its size, so a meter that stopped at the first nonzero sample would read
    // about 12 dB low.
    juce::AudioBuffer<float> blockWithPeaks (float left, float right)
    {
        juce::AudioBuffer<float> b (2, 256);
        b.clear();
        b.setSample (0, 100, left);
        b.setSample (1, 17, right);
        b.setSample (0, 3, left / 4.0f);
        return b;
    }

    // Up to the meter's top, +24 dBFS, the true level; above it the top,
    // however far above (a bypassed block reaches the meters as it came in).
    TEST (DspMeters, PeakLevelsInDecibels)
    {
        struct Case { float peak; float db; };
        // The reading of -100 stands for silence and is not a lower clamp: 1.0e-8 gives its true
        // -160, while 1.0e-12 counts as silent. At the top, 16 would be 24.08 dB and is held at
        // 24.
        for (auto c : { Case { 0.5f, -6.0206f }, Case { -1.0f, 0.0f }, Case { 2.0f, 6.0206f },
                        Case { 1.0e-8f, -160.0f }, Case { 1.0e-12f, -100.0f }, Case { 0.0f, -100.0f },
                        Case { 15.0f, 23.5218f }, Case { 16.0f, 24.0f }, Case { -1.0e5f, 24.0f }, Case { 1.0e30f, 24.0f },
                        Case { std::numeric_limits<float>::max(), 24.0f }, Case { std::numeric_limits<float>::lowest(), 24.0f } })
        {
            auto p = bypassed();
            auto b = blockWithPeaks (c.peak, c.peak);
            juce::MidiBuffer midi;
            p->processBlock (b, midi);
            EXPECT_NEAR (p->getMeterLevelDb (0), c.db, 1.0e-3f) << c.peak;
            EXPECT_NEAR (p->getMeterLevelDb (1), c.db, 1.0e-3f) << c.peak;
        }
    }

    TEST (DspMeters, NegativeExtremeCountsAndQuietBlocksReportTheirTrueLevel)
    {
        // The largest magnitude is the negative sample, giving 0 dB; looking at positive values
        // alone would give -6.02.
        float samples[] = { 0.5f, -1.0f, 0.25f };
        EXPECT_FLOAT_EQ (peakLevelDb (samples, 3), 0.0f);
        float quiet[] = { 3.0e-12f, -2.0e-12f };
        EXPECT_NEAR (peakLevelDb (quiet, 2), 20.0f * std::log10 (3.0e-12f), 1.0e-3f);
    }

    TEST (DspMeters, MonoBlockKeepsTheSecondChannelsLastLevel)
    {
        auto p = bypassed();
        juce::MidiBuffer midi;
        auto stereo = blockWithPeaks (0.5f, 0.25f);
        p->processBlock (stereo, midi);
        juce::AudioBuffer<float> mono (1, 64);
        mono.clear();
        mono.setSample (0, 10, 1.0f);
        p->processBlock (mono, midi);
        EXPECT_NEAR (p->getMeterLevelDb (0), 0.0f, 1.0e-4f);
        // 0.25 from the stereo block is -12.04 dB. The mono block overwrites the first channel
        // only, yet still advances the sequence to 2.
        EXPECT_NEAR (p->getMeterLevelDb (1), -12.0412f, 1.0e-3f);
        EXPECT_EQ (p->getMeterSequence(), 2);
    }

    TEST (DspMeters, WetPathMetersTheProcessedSignal)
    {
        auto p = prepared (48000.0, 512, { { "outputGain", -12.0f }, { "trafoOn", 0.0f }, { "clipMode", 0.0f } });
        // At 1 kHz a cycle is 48 samples, so each block of 480 holds ten full cycles and meets the
        // tone's peak.
        auto audio = sine (1000.0, 48000.0, 4800, 0.5f);
        run (*p, audio, 480);
        // -6 dB of input, -12 dB of output gain: the processed peak, not the input's.
        EXPECT_NEAR (p->getMeterLevelDb (0), -18.06f, 0.1f);
        EXPECT_EQ (p->getMeterSequence(), 10);
    }
}
