#include <gtest/gtest.h>

#include "tests/support/DspTestUtils.h"

#include <limits>

namespace
{
    using namespace DspTest;

    constexpr double fs = 48000.0;

    // Every stage that changes the sound, engaged.
    const std::initializer_list<Setting> colourful { { "toneTilt", 80.0f }, { "tubeMix", 70.0f }, { "tapeMix", 60.0f },
                                                     { "outLowCutFreq", 60.0f }, { "outHighCutFreq", 9000.0f },
                                                     { "inputGain", 6.0f }, { "clipMode", 2.0f } };

    // After the switch has settled, the wet chain is left alone and the input
    // comes out sample for sample.
    TEST (DspBypass, BypassAndZeroMixPassTheInputBitExactOnceSettled)
    {
        for (auto setting : { Setting { "bypassOn", 1.0f }, Setting { "globalMix", 0.0f } })
            for (int channels : { 1, 2 })
            {
                auto p = prepared (fs, 512, colourful);
                auto warmUp = noise (9600, 0.5f, channels, 2);
                run (*p, warmUp, 512);
                TestUtils::setReal (*p, setting.id, setting.value);
                auto settle = noise (9600, 0.5f, channels, 3);
                run (*p, settle, 512);

                const auto input = noise (48000, 0.8f, channels, 4);
                auto audio = input;
                run (*p, audio, 512);
                EXPECT_TRUE (identical (audio, input)) << setting.id << ", " << channels << " channels";
            }
    }

    TEST (DspBypass, BypassedFromTheStartIsBitExactFromTheFirstBlock)
    {
        auto p = prepared (fs, 512, { { "bypassOn", 1.0f }, { "tapeMix", 100.0f } });
        const auto input = noise (2048, 0.8f);
        auto audio = input;
        run (*p, audio, 64);
        EXPECT_TRUE (identical (audio, input));
    }

    // The largest sample-to-sample step of a signal: the yardstick for a click.
    double largestStep (const juce::AudioBuffer<float>& b, int start, int end)
    {
        double m = 0.0;
        for (int c = 0; c < b.getNumChannels(); ++c)
            for (int i = std::max (1, start); i < end; ++i)
                m = std::max (m, (double) std::abs (b.getSample (c, i) - b.getSample (c, i - 1)));
        return m;
    }

    // Toggling bypass (or the mix to 0 and back) with a tone playing crossfades:
    // no sample jumps by more than the tone's own steps, in either direction
    // and wherever the toggle lands in a block. The wet chain here is linear
    // and twice as loud as the dry signal, so that the tone's own steps are
    // small and any jump between wet and dry stands out.
    TEST (DspBypass, TogglingWithATonePlayingIsSeamless)
    {
        struct Toggle { const char* id; float on, off; };
        for (auto toggle : { Toggle { "bypassOn", 1.0f, 0.0f }, Toggle { "globalMix", 0.0f, 100.0f } })
            for (int blockSize : { 64, 500 })
            {
                auto p = prepared (fs, blockSize, { { "outputGain", 6.0f }, { "trafoOn", 0.0f }, { "clipMode", 0.0f },
                                                    { "toneTilt", 60.0f }, { "outLowCutFreq", 30.0f } });
                const int seconds = 2;
                auto audio = sine (110.0, fs, seconds * (int) fs, 0.25f);
                const int engageAt = (int) (0.5 * fs), releaseAt = (int) (1.2 * fs);
                run (*p, audio, blockSize, [&] (int offset)
                {
                    if (offset <= engageAt && engageAt < offset + blockSize)
                        TestUtils::setReal (*p, toggle.id, toggle.on);
                    if (offset <= releaseAt && releaseAt < offset + blockSize)
                        TestUtils::setReal (*p, toggle.id, toggle.off);
                });

                // The tone's own largest step, wet (before) and dry (while bypassed).
                const double wetStep = largestStep (audio, (int) (0.3 * fs), engageAt - blockSize);
                const double dryStep = largestStep (audio, (int) (1.0 * fs), releaseAt - blockSize);
                const double allowed = std::max (wetStep, dryStep) * 1.05;
                EXPECT_LE (largestStep (audio, engageAt - blockSize, (int) (1.0 * fs)), allowed) << toggle.id << " on, block " << blockSize;
                EXPECT_LE (largestStep (audio, releaseAt - blockSize, audio.getNumSamples()), allowed) << toggle.id << " off, block " << blockSize;
            }
    }

    // The host's own bypass button (the one the format adapter adds and
    // hosts automate) plays exactly what BYP plays over the same blocks: the
    // fade out, the untouched input, the fade back, also when it is on from
    // the first block, with every stage engaged (the tape's drift seeded
    // alike in both) and in mono.
    TEST (DspBypass, TheHostsBypassPlaysExactlyWhatBypPlays)
    {
        struct Span { int from, to; };
        for (auto span : { Span { 6, 40 }, Span { 0, 12 } })
            for (int channels : { 1, 2 })
                for (int blockSize : { 64, 500 })
                {
                    SCOPED_TRACE (testing::Message() << "blocks " << span.from << ".." << span.to << " of " << blockSize
                                                     << ", " << channels << " channel(s)");
                    auto host = prepared (fs, blockSize, colourful);
                    auto byp = prepared (fs, blockSize, colourful);
                    host->dsp.tape.driftRandom.setSeed (9);
                    byp->dsp.tape.driftRandom.setSeed (9);

                    const auto input = noise (60 * blockSize, 0.5f, channels, 5);
                    auto viaHost = input, viaByp = input;
                    juce::MidiBuffer midi;
                    for (int block = 0; block < 60; ++block)
                    {
                        const bool on = block >= span.from && block < span.to;
                        juce::AudioBuffer<float> a (viaHost.getArrayOfWritePointers(), channels, block * blockSize, blockSize);
                        juce::AudioBuffer<float> b (viaByp.getArrayOfWritePointers(), channels, block * blockSize, blockSize);
                        if (on)
                            host->processBlockBypassed (a, midi);
                        else
                            host->processBlock (a, midi);
                        TestUtils::setReal (*byp, "bypassOn", on ? 1.0f : 0.0f);
                        byp->processBlock (b, midi);
                    }
                    EXPECT_TRUE (identical (viaHost, viaByp));
                    if (span.from == 0)
                    {
                        EXPECT_EQ (std::memcmp (viaHost.getReadPointer (0), input.getReadPointer (0), sizeof (float) * (size_t) (span.to * blockSize)), 0);
                    }
                }
    }

    // Fully dry (BYP, the host's bypass, or a Global Mix of 0, once faded)
    // the effect is skipped and bad input samples pass as they came, bit for
    // bit; at a Global Mix of 1 % the chain runs, and silences them.
    TEST (DspBypass, BadSamplesPassUnchangedWhenFullyDryAndAreSilencedAtOnePercent)
    {
        struct Row { const char* name; Setting setting; bool host, passes; };
        for (const auto& row : { Row { "BYP", { "bypassOn", 1.0f }, false, true }, Row { "host's bypass", { "globalMix", 100.0f }, true, true },
                                 Row { "Mix 0", { "globalMix", 0.0f }, false, true }, Row { "Mix 1 %", { "globalMix", 1.0f }, false, false } })
        {
            SCOPED_TRACE (row.name);
            auto p = prepared (fs, 512, { row.setting });
            auto input = noise (8192, 0.5f);
            const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e30f };
            for (int i = 0; i < 3; ++i)
                input.setSample (i % 2, 6000 + 700 * i, bad[i]);
            auto audio = input;
            juce::MidiBuffer midi;
            for (int offset = 0; offset < audio.getNumSamples(); offset += 512)
            {
                juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), 2, offset, 512);
                if (row.host)
                    p->processBlockBypassed (part, midi);
                else
                    p->processBlock (part, midi);
            }
            EXPECT_EQ (identical (audio, input), row.passes);
            EXPECT_EQ (allFinite (audio), ! row.passes);
        }
    }

    // The bypass path keeps the engage envelope of the tape moving, so that
    // coming back does not start the tape from a stale state.
    TEST (DspBypass, TapeEngageFollowsItsTargetWhileBypassed)
    {
        auto p = prepared (fs, 480, { { "bypassOn", 1.0f } });
        auto first = noise (480, 0.1f);
        run (*p, first, 480);
        TestUtils::setReal (*p, "tapeMix", 50.0f);
        auto audio = noise (480, 0.1f);
        run (*p, audio, 480);
        // A 10 ms one-pole from 0 after 480 samples: 1 - exp(-1).
        EXPECT_NEAR (p->dsp.tape.tapeEngage, 1.0f - std::exp (-1.0f), 1.0e-3f);
    }
}
