#include <gtest/gtest.h>

#include "engine/ParameterIds.h"
#include "tests/host/HostFixture.h"
#include "tests/support/ToneMeasure.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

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

    // The plug-in's parameter of the given id set from its text, as a host's
    // field would; the change reaches the processor with the next block.
    void setFromText (juce::AudioPluginInstance& plugin, const char* id, const char* text)
    {
        const auto& order = ParamIds::hostOrder;
        const auto index = std::find_if (order.begin(), order.end(), [id] (const char* each) { return juce::String (each) == id; }) - order.begin();
        auto* parameter = plugin.getParameters()[(int) index];
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->getValueForText (text));
    }

    struct Setting
    {
        const char* id;
        const char* text;
    };

    // A loaded instance with the given settings delivered.
    std::unique_ptr<juce::AudioPluginInstance> loadWith (double rate, int block, std::initializer_list<Setting> settings)
    {
        auto plugin = QorHost::load (rate, block);
        if (plugin == nullptr)
            return plugin;
        plugin->enableAllBuses();
        plugin->prepareToPlay (rate, block);
        for (const auto& s : settings)
            setFromText (*plugin, s.id, s.text);
        juce::AudioBuffer<float> silence (2, block);
        silence.clear();
        runThrough (*plugin, silence, block);
        return plugin;
    }

    const std::initializer_list<Setting> everyStageEngaged {
        { "inputGain", "6" }, { "toneTilt", "20" }, { "tubeMix", "100" }, { "tapeMix", "100" }, { "outLowCutFreq", "80" },
        { "outHighCutFreq", "12000" }, { "clipMode", "AGGRO" }, { "globalMix", "50" } };

    // A bad sample (NaN, an infinity, or a magnitude no real signal has) on
    // one channel plays as if that sample were silent, and touches nothing
    // on the other channel: not through the crossfeed, not through the tape
    // compressor's stereo-linked detector. Alone or as a stream, at a block's
    // first, middle or last sample, on one channel or both, at default
    // settings and with every stage engaged.
    TEST (HostDsp, ABadSampleOnOneChannelPlaysAsSilenceThereAndLeavesTheOtherUntouched)
    {
        constexpr float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity(),
                        largest = std::numeric_limits<float>::max();
        const float values[] = { nan, inf, -inf, largest, -largest, 1.0e30f };
        const int positions[] = { 0, blockSize / 2, blockSize - 1 };
        const int firstBlock = 10, n = 24 * blockSize, recovery = (int) (0.003 * fs);

        // With the tape engaged no two runs are alike: its drift is random,
        // and moves the odd sample across the 0.25 knee of its soft clip,
        // where the output steps by about 1e-4. At default settings they
        // are alike bit for bit.
        struct Settings { const char* name; std::initializer_list<Setting> settings; double tolerance; };
        for (const auto& settings : { Settings { "defaults", {}, 0.0 }, Settings { "every stage", everyStageEngaged, 1.0e-3 } })
        {
            const double tolerance = settings.tolerance;
            auto plugin = loadWith (fs, blockSize, settings.settings);
            ASSERT_NE (plugin, nullptr);
            // Each run from a fresh preparation (the framework's host skips
            // one for unchanged settings unless the plug-in was released).
            auto play = [&] (juce::AudioBuffer<float> audio)
            {
                plugin->releaseResources();
                plugin->prepareToPlay (fs, blockSize);
                runThrough (*plugin, audio);
                return audio;
            };

            auto input = tone (440.0, n, 0.3f);
            input.copyFrom (1, 0, tone (1000.0, n, 0.2f), 0, 0, n);

            for (bool stream : { false, true })
                for (int position : positions)
                    for (int badChannels : { 1, 2 })
                    {
                        // Alone: the one sample. As a stream: every other
                        // sample over two blocks from there on.
                        std::vector<int> at;
                        for (int i = firstBlock * blockSize + position; at.empty() || (stream && (int) at.size() < blockSize); i += 2)
                            at.push_back (i);

                        auto silent = input;
                        for (int c = 0; c < badChannels; ++c)
                            for (int i : at)
                                silent.setSample (c, i, 0.0f);
                        const auto reference = play (silent);

                        for (float value : values)
                        {
                            SCOPED_TRACE (testing::Message() << settings.name << ", " << value << (stream ? " streaming" : " alone")
                                                             << " from sample " << position << " of a block, on " << badChannels << " channel(s)");
                            auto bad = input;
                            for (int c = 0; c < badChannels; ++c)
                                for (int i : at)
                                    bad.setSample (c, i, value);
                            const auto output = play (bad);

                            int nonFinite = 0, changedLater = 0, firstChangedLater = -1;
                            double otherChannel = 0.0;
                            for (int c = 0; c < 2; ++c)
                                for (int i = 0; i < n; ++i)
                                {
                                    const float y = output.getSample (c, i);
                                    nonFinite += std::isfinite (y) ? 0 : 1;
                                    const double difference = std::abs ((double) y - reference.getSample (c, i));
                                    if (c >= badChannels)
                                        otherChannel = std::max (otherChannel, std::isfinite (difference) ? difference : 1.0e30);
                                    else if (! (difference <= tolerance) && ! (i >= at.front() && i < at.back() + recovery))
                                        firstChangedLater = changedLater++ == 0 ? i : firstChangedLater;
                                }
                            EXPECT_EQ (nonFinite, 0);
                            EXPECT_LE (otherChannel, tolerance);
                            EXPECT_EQ (changedLater, 0) << "first at sample " << firstChangedLater << ", the bad ones at " << at.front() << ".." << at.back();
                        }
                    }
            plugin->releaseResources();
        }
    }

    // The first block after a preparation has the tone tilt of every later
    // one, also the 32,768-sample blocks of an offline render: Tone 0 lifts
    // 60 Hz by 19.2 dB, Tone 100 lifts 8 kHz by 12.3 dB.
    TEST (HostDsp, TheFirstBlockAfterAPreparationHasTheToneTilt)
    {
        // Set before the preparation, or restored by the host after it and
        // before the first block (a project opened into a running engine).
        struct Case { int block; const char* tone; double frequency; bool restoredAfterPreparation; };
        for (const auto& c : { Case { blockSize, "100", 8000.0, false }, Case { 32768, "100", 8000.0, false }, Case { 32768, "0", 60.0, false },
                               Case { blockSize, "100", 8000.0, true }, Case { 32768, "0", 60.0, true } })
        {
            SCOPED_TRACE (testing::Message() << "Tone " << c.tone << ", " << c.frequency << " Hz, blocks of " << c.block
                                             << (c.restoredAfterPreparation ? ", restored after the preparation" : ""));
            auto plugin = c.restoredAfterPreparation ? loadWith (fs, c.block, {}) : loadWith (fs, c.block, { { "toneTilt", c.tone } });
            ASSERT_NE (plugin, nullptr);
            plugin->releaseResources();
            plugin->prepareToPlay (fs, c.block);
            if (c.restoredAfterPreparation)
            {
                auto source = loadWith (fs, c.block, { { "toneTilt", c.tone } });
                ASSERT_NE (source, nullptr);
                QorHost::restoreComponentState (*plugin, QorHost::componentState (*source));
            }

            // Small enough for the transformer and the limiter to stay linear.
            const float amplitude = 0.01f;
            auto audio = tone (c.frequency, 4 * c.block, amplitude);
            runThrough (*plugin, audio, c.block);

            // Past the filters' first few milliseconds from silence.
            const int settled = (int) (0.004 * fs);
            auto levelDb = [&] (int block)
            {
                return 20.0 * std::log10 (ToneMeasure::amplitude (audio, 0, c.frequency, fs, block * c.block + settled, (block + 1) * c.block) / amplitude);
            };
            EXPECT_NEAR (levelDb (0), levelDb (3), 0.3);
            plugin->releaseResources();
        }
    }

    // A burst 12 dB over full scale (a pulse, which every filter of the chain
    // lets through at any rate) into a steady tone, at the highest rate the
    // plug-in accepts and at absurd ones, at which it runs at a common rate:
    // the limiter and the tape compressor let the tone back to its level
    // before the burst. At absurd rates their release coefficients rounded
    // to 1 and they held the tone down for good.
    TEST (HostDsp, ABurstReleasesAtTheHighestAcceptedRateAndAboveIt)
    {
        struct Case { const char* name; std::initializer_list<Setting> settings; };
        const Case cases[] = { { "limiter", { { "trafoOn", "0" } } },
                               { "tape compressor", { { "trafoOn", "0" }, { "tapeMix", "100" }, { "clipMode", "OFF" } } } };
        constexpr double highestAccepted = 768000.0;
        // Sample counts, whatever the rate: as much time at the highest
        // accepted rate, more at the common rate an absurd one runs at.
        const int before = (int) (0.5 * highestAccepted), burst = (int) (0.01 * highestAccepted), after = (int) (2.0 * highestAccepted);
        const int window = (int) (0.1 * highestAccepted), n = before + burst + after;
        for (double rate : { highestAccepted, 1.0e8, 1.0e9 })
            for (const auto& c : cases)
            {
                SCOPED_TRACE (testing::Message() << c.name << " @ " << rate << " Hz");
                auto plugin = loadWith (rate, blockSize, c.settings);
                ASSERT_NE (plugin, nullptr);
                plugin->releaseResources();
                plugin->prepareToPlay (rate, blockSize);
                auto audio = ToneMeasure::sine (1.0, 96.0, n, 0.25f); // a period of 96 samples
                for (int c = 0; c < 2; ++c)
                    juce::FloatVectorOperations::fill (audio.getWritePointer (c, before), 4.0f, burst);
                runThrough (*plugin, audio);

                auto rms = [&audio] (int start, int end)
                {
                    double sum = 0.0;
                    for (int i = start; i < end; ++i)
                        sum += (double) audio.getSample (0, i) * audio.getSample (0, i);
                    return std::sqrt (sum / (end - start));
                };
                EXPECT_NEAR (20.0 * std::log10 (rms (n - window, n) / rms (before - window, before)), 0.0, 0.1);
                plugin->releaseResources();
            }
    }
}
