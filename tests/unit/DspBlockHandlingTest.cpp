/*
 * Drives the whole processor through awkward block sizes, channel layouts, sample rates and
 * moments of preparation, and checks what comes out. Most tests follow one path: build a prepared
 * processor with some settings, feed it noise, a tone or silence in blocks, then look at the
 * audio, the meters or the inner state. Several run two processors side by side and demand
 * bit-identical output, so both need the same settings, input and, where the tape plays, the same
 * drift seed. Smoothers, limiter gains and the meter sequence are read directly from the
 * processor, because the audio alone would not show them.
 */
#include <gtest/gtest.h>

#include "engine/SampleRateRange.h"
#include "tests/support/DspTestUtils.h"

#include <limits>

namespace
{
    using namespace DspTest;

    constexpr double fs44 = 44100.0;

    // The capacity is the larger of 32768 and the requested size. Zero and a negative request are
    // legal and give the minimum, while 65536 lies above it and is kept as it is.
    TEST (DspBlockHandling, BlockCapacityIsAtLeast32768)
    {
        EXPECT_EQ (prepared (48000.0, 512)->dsp.blockCapacity, 32768);
        EXPECT_EQ (prepared (48000.0, 0)->dsp.blockCapacity, 32768);
        EXPECT_EQ (prepared (48000.0, -5)->dsp.blockCapacity, 32768);
        EXPECT_EQ (prepared (48000.0, 65536)->dsp.blockCapacity, 65536);
    }

    // A rate no host sends, whether not a positive number, not finite, or
    // outside the range every formula of the engine carries, falls back to
    // 44.1 kHz; the ends of that range are kept.
    TEST (DspBlockHandling, AnUnusableRateFallsBackToACommonOne)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        struct Case { double rate, runsAt; };
        // The pairs close in on both ends of the range: 7999 falls back and 8000 stays, 768000
        // stays and 768001 falls back.
        for (const auto [rate, runsAt] : { Case { 0.0, 44100.0 }, Case { -48000.0, 44100.0 }, Case { nan, 44100.0 }, Case { inf, 44100.0 },
                                           Case { 1.0e-300, 44100.0 }, Case { 1.0e-6, 44100.0 }, Case { 1.0e39, 44100.0 },
                                           Case { 1.0, 44100.0 }, Case { 1000.0, 44100.0 }, Case { 7999.0, 44100.0 }, Case { 8000.0, 8000.0 },
                                           Case { 768000.0, 768000.0 }, Case { 768001.0, 44100.0 }, Case { 1.0e8, 44100.0 }, Case { 1.0e9, 44100.0 } })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz");
            // The expectation follows from the row itself: a rate is accepted just when it runs
            // unchanged. For 7999 the difference is 36101, so it is refused; for 8000 it is 0.
            // With NaN or infinity the comparison is false, which also means refused.
            EXPECT_EQ (SampleRateRange::accepts (rate), std::abs (runsAt - rate) < 0.5);
            // Tone, tape and low cut are engaged so that a bad rate reaching their formulas could
            // show up in the audio. At 8000 Hz the 20 kHz cut also lies far above the Nyquist
            // frequency of 4 kHz, and the output must still be finite.
            auto p = prepared (rate, 512, { { "toneTilt", 90.0f }, { "tapeMix", 50.0f }, { "outLowCutFreq", 20000.0f } });
            EXPECT_EQ (p->dsp.sampleRate, (float) runsAt);
            auto audio = noise (2048, 0.5f);
            run (*p, audio, 512);
            EXPECT_TRUE (allFinite (audio));
        }
    }

    TEST (DspBlockHandling, RampLengthsAt48k)
    {
        auto p = prepared (48000.0, 512);
        auto& s = p->dsp.smoothers;
        // A ramp's step count shows in how far one step moves it.
        struct Case { DspSmoothers::Linear& smoother; float target; int steps; };
        // The counts are exact, not rounded durations. At 48 kHz 1200 steps are 25 ms and 1440 are
        // 30 ms, but 959 is one step short of 20 ms and 479 one short of 10 ms. Each target has to
        // differ from the value the smoother was prepared with, or there would be no ramp to
        // count.
        for (auto c : { Case { s.mixSmoother, 0.0f, 959 }, Case { s.toneSmoother, 100.0f, 959 },
                        Case { s.hpfCutoffSmoother, 2000.0f, 1919 }, Case { s.hpfOnSmoother, 1.0f, 1920 },
                        Case { s.lpfCutoffSmoother, 1000.0f, 1200 }, Case { s.lpfOnSmoother, 1.0f, 1440 },
                        Case { s.trafoOnSmoother, 0.0f, 479 }, Case { s.limiterOnSmoother, 0.0f, 1104 } })
        {
            // The struct holds a reference, but auto makes a copy here, so the ramp is run without
            // moving the processor's own smoother.
            auto copy = c.smoother;
            copy.setTargetValue (c.target);
            // Stopping one step early pins the length from both sides: still moving after steps -
            // 1, finished after one more.
            copy.skip (c.steps - 1);
            EXPECT_TRUE (copy.isSmoothing());
            copy.skip (1);
            EXPECT_FALSE (copy.isSmoothing());
        }
    }

    TEST (DspBlockHandling, NothingHappensBeforePreparationOrForEmptyBlocks)
    {
        Processor fresh;
        auto input = noise (256, 0.5f);
        auto audio = input;
        juce::MidiBuffer midi;
        fresh.processBlock (audio, midi);
        EXPECT_TRUE (identical (audio, input));
        // The sequence counts metered blocks, so 0 shows that the unprepared processor left the
        // meters alone as well as the audio.
        EXPECT_EQ (fresh.meterSequence.load(), 0);

        auto p = prepared (48000.0, 512);
        // One buffer has channels but no samples, the other has a length but no channels; either
        // must be turned away before metering.
        juce::AudioBuffer<float> empty (2, 0), noChannels (0, 64);
        p->processBlock (empty, midi);
        p->processBlock (noChannels, midi);
        EXPECT_EQ (p->meterSequence.load(), 0);
        // Silence reads -100 too, so this value alone would not prove the blocks were skipped; the
        // unchanged sequence does.
        EXPECT_EQ (p->meterLevelDb[0].load(), -100.0f);
    }

    TEST (DspBlockHandling, OneMeterUpdatePerBlockAndPerPartOfALongBlock)
    {
        auto p = prepared (48000.0, 512);
        auto audio = noise (512, 0.1f);
        juce::MidiBuffer midi;
        p->processBlock (audio, midi);
        EXPECT_EQ (p->meterSequence.load(), 1);

        // Prepared for 512, the capacity is 32768, so 70000 samples are cut into 32768, 32768 and
        // 4464. Those three updates on top of the first block's one make 4.
        auto longBlock = noise (70000, 0.1f);
        p->processBlock (longBlock, midi);
        EXPECT_EQ (p->meterSequence.load(), 4);
    }

    TEST (DspBlockHandling, ALongBlockSoundsLikeItsPartsInTurn)
    {
        // The tape stays at its default, off, so there is no random drift to seed alike.
        auto whole = prepared (44100.0, 512, { { "toneTilt", 70.0f }, { "tubeMix", 60.0f } });
        auto parts = prepared (44100.0, 512, { { "toneTilt", 70.0f }, { "tubeMix", 60.0f } });
        auto a = noise (70000, 0.3f);
        auto b = a;

        juce::MidiBuffer midi;
        whole->processBlock (a, midi);
        // The block size given here has to equal the block capacity, so that both processors cut
        // the signal at the same samples.
        run (*parts, b, 32768);
        EXPECT_TRUE (identical (a, b));
    }

    // Settings that change between a preparation and the first block (a
    // state restored, a value set) play from the first sample exactly as a
    // preparation made with them would: every smoother, design, cutoff, the
    // mixer and its follower, the tape's engage envelope and the limiter's
    // release start on them. The tape's drift is seeded alike in both.
    TEST (DspBlockHandling, SettingsFoundByTheFirstBlockPlayAsIfPreparedWithThem)
    {
        // The rows go from the tape alone, through the tape behind a bypass and a partial mix, to
        // nearly every stage at once.
        const std::initializer_list<Setting> rows[] = {
            { { "tapeMix", 100.0f } },
            { { "bypassOn", 1.0f }, { "tapeMix", 60.0f } },
            { { "globalMix", 50.0f }, { "toneTilt", 15.0f } },
            { { "inputGain", 9.0f }, { "toneTilt", 85.0f }, { "tubeMix", 70.0f }, { "tapeMix", 100.0f }, { "outLowCutFreq", 120.0f },
              { "outHighCutFreq", 6000.0f }, { "clipMode", 2.0f }, { "trafoOn", 0.0f }, { "globalMix", 70.0f }, { "outputGain", -3.0f } },
        };
        for (size_t row = 0; row < std::size (rows); ++row)
            for (int channels : { 1, 2 })
            {
                const auto& settings = rows[row];
                SCOPED_TRACE (testing::Message() << "row " << row << ", " << channels << " channel(s)");
                auto before = prepared (fs44, 512, settings);
                auto after = prepared (fs44, 512);
                // The second processor was prepared on the defaults and learns the settings only
                // now, before it has played a block. A ramp still gliding away from the defaults
                // would make the first samples differ.
                for (const auto& s : settings)
                    TestUtils::setReal (*after, s.id, s.value);
                before->dsp.tape.driftRandom.setSeed (3);
                after->dsp.tape.driftRandom.setSeed (3);

                auto a = noise (8192, 0.4f, channels), b = a;
                run (*before, a, 512);
                run (*after, b, 512);
                EXPECT_TRUE (identical (a, b));
            }
    }

    TEST (DspBlockHandling, ExtraChannelsAreSilencedAndTheFirstTwoRunAsStereo)
    {
        auto three = prepared (48000.0, 512);
        auto two = prepared (48000.0, 512);
        auto a = noise (1024, 0.4f, 3);
        juce::AudioBuffer<float> b (2, 1024);
        for (int c = 0; c < 2; ++c)
            b.copyFrom (c, 0, a, c, 0, 1024);

        run (*three, a, 512);
        run (*two, b, 512);
        for (int i = 0; i < 1024; ++i)
            ASSERT_EQ (a.getSample (2, i), 0.0f);
        // The buffers differ in channel count, so the two shared channels are compared one by one,
        // bit for bit.
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * 1024), 0);
    }

    TEST (DspBlockHandling, MonoTouchesOnlyChannelZeroState)
    {
        auto p = prepared (48000.0, 512, { { "clipMode", 2.0f }, { "outputGain", 12.0f } });
        // An arbitrary mark in the second channel's gain: if a mono block ran that channel's
        // limiter, the value would move.
        p->dsp.limiter.limiterGain[1] = 0.75f;
        auto audio = sine (1000.0, 48000.0, 4096, 2.0f, 1);
        run (*p, audio, 512);
        // Proves that the limiter worked at all. A peak of 2 raised by 12 dB is about 8, and
        // without any gain reduction the untouched mark below would say nothing.
        EXPECT_LT (p->dsp.limiter.limiterGain[0], 1.0f);
        EXPECT_EQ (p->dsp.limiter.limiterGain[1], 0.75f);
        EXPECT_LE (peak (audio, 2048), PeakLimiter::threshold() + 1.0e-6);
    }

    // With the tape off (its drift is the one deliberate offset), silence stays
    // exactly silent through every stage and the meters read -100.
    TEST (DspBlockHandling, SilenceInSilenceOut)
    {
        for (int channels : { 1, 2 })
            for (auto settings : { std::initializer_list<Setting> {},
                                   std::initializer_list<Setting> { { "toneTilt", 0.0f }, { "tubeMix", 100.0f }, { "inputGain", 24.0f },
                                                                    { "outLowCutFreq", 500.0f }, { "outHighCutFreq", 3000.0f },
                                                                    { "clipMode", 2.0f }, { "globalMix", 60.0f } } })
            {
                auto p = prepared (48000.0, 256, settings);
                p->analogStageOn = true;
                p->analogAmount = 5.0f;
                juce::AudioBuffer<float> audio (channels, 4096);
                audio.clear();
                run (*p, audio, 256);
                // Compared with exactly zero, without a tolerance, so even a tiny constant offset
                // left by a nonlinear stage fails.
                EXPECT_EQ (peak (audio), 0.0);
                EXPECT_EQ (p->meterLevelDb[0].load(), -100.0f);
                EXPECT_EQ (p->meterLevelDb[1].load(), -100.0f);
            }
    }

    TEST (DspBlockHandling, LoudThenSilentLeavesNoDenormals)
    {
        auto p = prepared (48000.0, 512, { { "toneTilt", 80.0f }, { "tubeMix", 50.0f }, { "tapeMix", 50.0f },
                                           { "outLowCutFreq", 40.0f }, { "outHighCutFreq", 8000.0f } });
        auto loud = noise (24000, 0.9f);
        run (*p, loud, 512);
        // Two seconds of silence give the filter states time to decay through the subnormal range,
        // below about 1.2e-38, where arithmetic can become very slow. Exact zeros and normal
        // values both pass.
        juce::AudioBuffer<float> quiet (2, 96000);
        quiet.clear();
        run (*p, quiet, 512);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < quiet.getNumSamples(); ++i)
                ASSERT_NE (std::fpclassify (quiet.getSample (c, i)), FP_SUBNORMAL);
    }
}
