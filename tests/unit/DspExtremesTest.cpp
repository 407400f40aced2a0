#include <gtest/gtest.h>

#include "tests/support/DspTestUtils.h"

#include <cmath>
#include <limits>

namespace
{
    using namespace DspTest;

    struct Extreme
    {
        const char* name;
        std::initializer_list<Setting> settings;
        bool analog, fastSaturator;
    };

    // Every stage at its limit, the cut filters at the ends of their ranges,
    // each limiter mode.
    const Extreme extremes[] = {
        { "all max, SAFE, cuts at top", { { "inputGain", 24.0f }, { "outputGain", 24.0f }, { "toneTilt", 100.0f }, { "tubeMix", 100.0f },
                                          { "tapeMix", 100.0f }, { "outLowCutFreq", 20000.0f }, { "outHighCutFreq", 20000.0f }, { "clipMode", 1.0f } }, true, true },
        { "all max, AGGRO, cuts at bottom", { { "inputGain", 24.0f }, { "outputGain", 24.0f }, { "toneTilt", 0.0f }, { "tubeMix", 100.0f },
                                              { "tapeMix", 100.0f }, { "outLowCutFreq", 10.0f }, { "outHighCutFreq", 10.0f }, { "clipMode", 2.0f } }, true, false },
        { "all max, limiter OFF, cuts crossed", { { "inputGain", 24.0f }, { "outputGain", 24.0f }, { "toneTilt", 100.0f }, { "tubeMix", 100.0f },
                                                  { "tapeMix", 100.0f }, { "outLowCutFreq", 20000.0f }, { "outHighCutFreq", 10.0f }, { "clipMode", 0.0f },
                                                  { "globalMix", 50.0f } }, true, true },
        { "defaults", {}, false, true },
    };

    // Output always finite, and with the limiter on never above its threshold,
    // for every rate, block size and layout. Long blocks are cut into parts.
    TEST (DspExtremes, FiniteAndLimitedEverywhere)
    {
        const float ceilingForTest = PeakLimiter::threshold() * (1.0f + 1.0e-6f);

        for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
            for (int blockSize : { 1, 64, 512, 70000 })
                for (int channels : { 1, 2 })
                    for (const auto& e : extremes)
                    {
                        auto p = prepared (rate, std::min (blockSize, 4096), e.settings);
                        p->analogStageOn = e.analog;
                        p->analogAmount = 5.0f;
                        p->fastSaturator = e.fastSaturator;

                        // Loud noise under a tone, well over full scale, for at
                        // least a tenth of a second and two blocks.
                        const int n = std::max (2 * blockSize, (int) (rate / 10.0));
                        auto audio = noise (n, 2.0f, channels, (juce::int64) rate + blockSize);
                        const auto tone = sine (rate / 7.3, rate, n, 2.0f, channels);
                        for (int c = 0; c < channels; ++c)
                            audio.addFrom (c, 0, tone, c, 0, n);

                        run (*p, audio, blockSize);

                        SCOPED_TRACE (testing::Message() << e.name << " @ " << rate << " Hz, block " << blockSize << ", " << channels << " ch");
                        ASSERT_TRUE (allFinite (audio));
                        if ((int) TestUtils::real (*p, "clipMode") != 0)
                        {
                            ASSERT_LE (peak (audio), ceilingForTest);
                        }
                    }
    }

    // The tape's emphasis shelves sit at 9.5 kHz; at 16 kHz and below that
    // lies past Nyquist and the shelves would blow up. Held below Nyquist like
    // the chain's other high filters, full tape stays bounded even with the
    // limiter off.
    TEST (DspExtremes, FullTapeStaysBoundedAtLowRatesWithoutTheLimiter)
    {
        for (double rate : { 8000.0, 11025.0, 16000.0, 22050.0 })
        {
            auto p = prepared (rate, 256, { { "tapeMix", 100.0f }, { "clipMode", 0.0f } });
            auto audio = noise ((int) rate * 2, 0.5f);
            run (*p, audio, 256);
            ASSERT_TRUE (allFinite (audio)) << rate;
            EXPECT_LT (peak (audio, (int) rate), 2.0) << rate;
        }
    }

    // A sample's magnitude decides what it is. Below 2^16 (+96.3 dBFS) it is
    // signal: played, at every setting, with the output staying finite. From
    // 2^16 up, like a NaN or an infinity, it is no signal: the block plays
    // as if it were silent there, bit for bit.
    TEST (DspExtremes, SamplesFromTwoToTheSixteenthUpPlayAsSilenceAndBelowAsSignal)
    {
        constexpr float largest = std::numeric_limits<float>::max(), inf = std::numeric_limits<float>::infinity();
        const float largestSignal = std::nextafter (65536.0f, 0.0f);
        struct Case { float value; bool signal; };
        const Case cases[] = { { largestSignal, true }, { -largestSignal, true }, { 65536.0f, false }, { -65536.0f, false },
                               { 1.0e30f, false }, { largest, false }, { -largest, false }, { inf, false }, { -inf, false },
                               { std::numeric_limits<float>::quiet_NaN(), false }, { -std::numeric_limits<float>::quiet_NaN(), false } };

        for (const auto& e : extremes)
            for (int channels : { 1, 2 })
                for (const auto& c : cases)
                {
                    SCOPED_TRACE (testing::Message() << e.name << ", " << channels << " ch, " << c.value);
                    auto play = [&] (float value)
                    {
                        auto p = prepared (48000.0, 512, e.settings);
                        p->dsp.tape.driftRandom.setSeed (1);
                        p->analogStageOn = e.analog;
                        p->analogAmount = 5.0f;
                        p->fastSaturator = e.fastSaturator;
                        auto audio = sine (440.0, 48000.0, 24000, 0.25f, channels);
                        audio.setSample (0, 3000, value);
                        run (*p, audio, 512);
                        return audio;
                    };
                    const auto silent = play (0.0f);
                    const auto played = play (c.value);
                    ASSERT_TRUE (allFinite (played));
                    EXPECT_EQ (identical (played, silent), ! c.signal);
                }
    }
}
