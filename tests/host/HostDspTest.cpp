#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/support/ToneMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;

    juce::AudioBuffer<float> tone (double frequency, int numSamples, float amplitude)
    {
        return ToneMeasure::sine (frequency, fs, numSamples, amplitude);
    }

    void runThrough (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int hostBlockSize = blockSize)
    {
        juce::MidiBuffer midi;
        for (int offset = 0; offset < audio.getNumSamples(); offset += hostBlockSize)
        {
            const int n = std::min (hostBlockSize, audio.getNumSamples() - offset);
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), 2, offset, n);
            plugin.processBlock (part, midi);
        }
    }

    // A tone through the loaded VST3 as a DAW plays it: the default chain
    // colours it with the transformer's +2.42 dB (plus the stereo crossfeed),
    // and the plug-in's bypass parameter hands back the input bit for bit.
    TEST (HostDsp, ToneThroughTheBundleAndBypass)
    {
        auto plugin = QorHost::load (fs, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->enableAllBuses();
        plugin->prepareToPlay (fs, blockSize);

        const float amplitude = 0.001f;
        auto audio = tone (1000.0, (int) fs, amplitude);
        runThrough (*plugin, audio);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
        const double gainDb = 20.0 * std::log10 (ToneMeasure::amplitude (audio, 0, 1000.0, fs, 24000, 48000) / amplitude);
        EXPECT_NEAR (gainDb, 2.42 + 20.0 * std::log10 (1.001), 0.03);

        auto* bypass = plugin->getParameters()[0]; // "bypassOn", first in host order
        ASSERT_NE (bypass, nullptr);
        ASSERT_EQ (bypass->getName (100), "Bypass");
        bypass->setValueNotifyingHost (1.0f);
        auto settle = tone (1000.0, 9600, 0.5f);
        runThrough (*plugin, settle);

        const auto input = tone (440.0, 24000, 0.9f);
        auto passed = input;
        runThrough (*plugin, passed);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (passed.getReadPointer (c), input.getReadPointer (c), sizeof (float) * 24000), 0) << c;

        plugin->releaseResources();
    }

    struct Played
    {
        bool finite = true;
        double dc = 0.0, level = 0.0;
    };

    // Two seconds of a 1 kHz tone at 0.1 through the bundle at default
    // settings, stereo, in 512-sample blocks; then, at the same rate, a
    // tenth of a second with one NaN and one infinite input sample.
    Played playTone (double rate, int& nonFiniteAfterBadSamples)
    {
        Played played;
        auto plugin = QorHost::load (rate, blockSize);
        if (plugin == nullptr)
            return played;
        plugin->enableAllBuses();
        plugin->prepareToPlay (rate, blockSize);

        const int n = (int) (2.0 * rate);
        auto audio = ToneMeasure::sine (1000.0, rate, n, 0.1f);
        runThrough (*plugin, audio);

        const int lastSecond = n - (int) rate;
        for (int c = 0; c < 2; ++c)
        {
            double sum = 0.0;
            for (int i = 0; i < n; ++i)
                played.finite = played.finite && std::isfinite (audio.getSample (c, i));
            for (int i = lastSecond; i < n; ++i)
                sum += audio.getSample (c, i);
            played.dc = std::max (played.dc, std::abs (sum / (double) rate));
        }
        played.level = ToneMeasure::amplitude (audio, 0, 1000.0, rate, lastSecond, n);

        // The bad samples sit inside blocks, one per channel; the output
        // counts as recovered 3 ms after each.
        const int m = (int) (0.1 * rate), recovery = (int) (0.003 * rate);
        const int nanAt = m / 4 + 77, infAt = m / 2 + 301;
        auto tail = ToneMeasure::sine (1000.0, rate, m, 0.1f);
        tail.setSample (0, nanAt, std::numeric_limits<float>::quiet_NaN());
        tail.setSample (1, infAt, std::numeric_limits<float>::infinity());
        runThrough (*plugin, tail);
        nonFiniteAfterBadSamples = 0;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < m; ++i)
            {
                const bool settling = (i >= nanAt && i < nanAt + recovery) || (i >= infAt && i < infAt + recovery);
                nonFiniteAfterBadSamples += (! settling && ! std::isfinite (tail.getSample (c, i))) ? 1 : 0;
            }

        plugin->releaseResources();
        return played;
    }

    // At 192 kHz the default chain plays a tone as it does at 48 kHz: no DC,
    // no runaway, the same level. A NaN or infinite input sample leaves the
    // output finite again within a few milliseconds.
    TEST (HostDsp, HighRateToneMatchesFortyEightKilohertzAndRecoversFromNonFiniteInput)
    {
        int nonFiniteAt48 = 0, nonFiniteAt192 = 0;
        const auto at48 = playTone (fs, nonFiniteAt48);
        const auto at192 = playTone (192000.0, nonFiniteAt192);
        ASSERT_GT (at48.level, 0.1);
        EXPECT_TRUE (at192.finite);
        EXPECT_LT (at192.dc, 1.0e-4);
        EXPECT_NEAR (20.0 * std::log10 (at192.level / at48.level), 0.0, 0.05);
        EXPECT_EQ (nonFiniteAt48, 0);
        EXPECT_EQ (nonFiniteAt192, 0);
    }

    // Hosts that render offline hand over large blocks. Bad input samples far
    // apart inside one such block, in either channel: the output is finite
    // again a few milliseconds after each of them, not only after the last.
    TEST (HostDsp, NonFiniteSamplesFarApartInOneLargeBlockEachLeaveOnlyMilliseconds)
    {
        constexpr int largeBlock = 8192;
        auto plugin = QorHost::load (fs, largeBlock);
        ASSERT_NE (plugin, nullptr);
        plugin->enableAllBuses();
        plugin->prepareToPlay (fs, largeBlock);

        struct Bad { int channel, at; float value; };
        const int third = 2 * largeBlock; // the third block
        const Bad bad[] = { { 0, third + 500, std::numeric_limits<float>::quiet_NaN() },
                            { 1, third + 3100, std::numeric_limits<float>::infinity() },
                            { 0, third + 3160, -std::numeric_limits<float>::infinity() },
                            { 1, third + 7400, std::numeric_limits<float>::quiet_NaN() } };
        auto audio = tone (1000.0, 4 * largeBlock, 0.1f);
        for (const auto& b : bad)
            audio.setSample (b.channel, b.at, b.value);
        runThrough (*plugin, audio, largeBlock);

        const int recovery = (int) (0.003 * fs);
        int lasting = 0, first = -1;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const bool settling = std::any_of (std::begin (bad), std::end (bad), [&] (const Bad& b) { return i >= b.at && i < b.at + recovery; });
                if (! settling && ! std::isfinite (audio.getSample (c, i)))
                    first = lasting++ == 0 ? i - third : first;
            }
        EXPECT_EQ (lasting, 0) << "from sample " << first << " of the block";
        plugin->releaseResources();
    }

    // A broken host's sample rate (infinite, or too large or too small for
    // the engine's single precision) leaves the plug-in playing, at a common
    // rate, rather than turning every output sample into NaN.
    TEST (HostDsp, AnUnusableSampleRateStillPlays)
    {
        for (double rate : { std::numeric_limits<double>::infinity(), 1.0e39, 1.0e-300 })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz");
            auto plugin = QorHost::load (rate, blockSize);
            ASSERT_NE (plugin, nullptr);
            plugin->enableAllBuses();
            plugin->prepareToPlay (rate, blockSize);
            auto audio = tone (1000.0, 4 * blockSize, 0.25f);
            runThrough (*plugin, audio);
            int nonFinite = 0;
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    nonFinite += std::isfinite (audio.getSample (c, i)) ? 0 : 1;
            EXPECT_EQ (nonFinite, 0);
            EXPECT_GT (ToneMeasure::amplitude (audio, 0, 1000.0, fs, 2 * blockSize, 4 * blockSize), 0.2);
            plugin->releaseResources();
        }
    }
}
