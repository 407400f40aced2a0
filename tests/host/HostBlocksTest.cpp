#include <gtest/gtest.h>

#include "engine/ParameterIds.h"
#include "tests/host/HostFixture.h"
#include "tests/support/ToneMeasure.h"

#include <algorithm>
#include <cmath>

// The blocks around a preparation and blocks of unannounced length, as hosts
// hand them over: a project opened into a running engine restores its state
// after the preparation and before the first block; a host that breaks the
// format's rule hands over more samples than it announced.
namespace HostBlocksTests { namespace
{
    constexpr double fs = 48000.0;

    struct Setting { const char* id; const char* text; };

    juce::AudioProcessorParameter* own (juce::AudioPluginInstance& plugin, const char* id)
    {
        const auto& order = ParamIds::hostOrder;
        const auto index = std::find_if (order.begin(), order.end(), [id] (const char* each) { return juce::String (each) == id; }) - order.begin();
        return plugin.getParameters()[(int) index];
    }

    // A host sets a parameter; the change reaches the plug-in with the next block.
    void set (juce::AudioPluginInstance& plugin, std::initializer_list<Setting> settings)
    {
        for (const auto& s : settings)
        {
            auto* p = own (plugin, s.id);
            p->setValueNotifyingHost (p->getValueForText (s.text));
        }
    }

    void runThrough (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int block)
    {
        juce::MidiBuffer midi;
        for (int offset = 0; offset < audio.getNumSamples(); offset += block)
        {
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), audio.getNumChannels(), offset, std::min (block, audio.getNumSamples() - offset));
            plugin.processBlock (part, midi);
        }
    }

    // A loaded instance that has played a block of silence at default settings.
    std::unique_ptr<juce::AudioPluginInstance> loadedAndPlayed (int block)
    {
        auto plugin = QorHost::load (fs, block);
        if (plugin == nullptr)
            return plugin;
        plugin->enableAllBuses();
        plugin->prepareToPlay (fs, block);
        juce::AudioBuffer<float> silence (2, block);
        silence.clear();
        runThrough (*plugin, silence, block);
        return plugin;
    }

    // A new preparation (the framework's host skips one for unchanged
    // settings unless the plug-in was released first).
    void prepareAgain (juce::AudioPluginInstance& plugin, int block)
    {
        plugin.releaseResources();
        plugin.prepareToPlay (fs, block);
    }

    juce::AudioBuffer<float> programme (int numSamples)
    {
        auto audio = ToneMeasure::sine (440.0, fs, numSamples, 0.3f);
        audio.addFrom (0, 0, ToneMeasure::sine (80.0, fs, numSamples, 0.2f), 0, 0, numSamples);
        audio.copyFrom (1, 0, ToneMeasure::sine (1000.0, fs, numSamples, 0.25f), 0, 0, numSamples);
        return audio;
    }

    struct Difference
    {
        double largest = 0.0;
        int lastSample = -1; // the last sample that differs by more than the tolerance
    };

    Difference compare (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, double tolerance)
    {
        Difference d;
        for (int c = 0; c < a.getNumChannels(); ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const double e = std::abs ((double) a.getSample (c, i) - b.getSample (c, i));
                d.largest = std::max (d.largest, std::isfinite (e) ? e : 1.0e30);
                if (! (e <= tolerance))
                    d.lastSample = std::max (d.lastSample, i);
            }
        return d;
    }

    // Settings that reach the plug-in after its preparation, restored with a
    // project or set by the host, play from the first sample exactly as a
    // preparation made with them would: no fade of the mix, the bypass or
    // the tape from the values the preparation found.
    TEST (HostFirstBlock, SettingsThatArriveAfterThePreparationPlayAsIfPreparedWithThem)
    {
        constexpr int block = 512, length = 12 * block;
        struct Row { const char* name; std::initializer_list<Setting> settings; double tolerance; };
        // The tape drifts at random, differently in every instance, which
        // moves its output by up to about 1e-4 (the unit tests compare the
        // tape rows bit for bit, with the drift seeded alike).
        const Row rows[] = { { "BYP on", { { ParamIds::bypassOn, "1" } }, 0.0 },
                             { "Global Mix 0", { { ParamIds::globalMix, "0" } }, 0.0 },
                             { "Global Mix 50", { { ParamIds::globalMix, "50" } }, 0.0 },
                             { "TAPE 100", { { ParamIds::tapeMix, "100" } }, 1.0e-3 },
                             { "Tone 100", { { ParamIds::toneTilt, "100" } }, 0.0 },
                             { "Tone 0", { { ParamIds::toneTilt, "0" } }, 0.0 },
                             { "every stage", { { ParamIds::inputGain, "6" }, { ParamIds::toneTilt, "20" }, { ParamIds::tubeMix, "100" },
                                                { ParamIds::tapeMix, "100" }, { ParamIds::outLowCutFreq, "80" }, { ParamIds::outHighCutFreq, "12000" },
                                                { ParamIds::clipMode, "AGGRO" }, { ParamIds::trafoOn, "0" }, { ParamIds::globalMix, "50" } }, 1.0e-3 } };

        for (const auto& row : rows)
        {
            // The settings as a project state, taken from an instance that has them.
            auto source = loadedAndPlayed (block);
            ASSERT_NE (source, nullptr);
            set (*source, row.settings);
            juce::AudioBuffer<float> silence (2, block);
            silence.clear();
            runThrough (*source, silence, block);
            const auto state = QorHost::componentState (*source);

            // Reference: the settings in place before the preparation.
            auto before = loadedAndPlayed (block);
            ASSERT_NE (before, nullptr);
            QorHost::restoreComponentState (*before, state);
            prepareAgain (*before, block);
            auto expected = programme (length);
            runThrough (*before, expected, block);

            for (bool restored : { true, false })
            {
                SCOPED_TRACE (testing::Message() << row.name << (restored ? ", restored" : ", set by the host") << " after the preparation");
                auto after = loadedAndPlayed (block);
                ASSERT_NE (after, nullptr);
                prepareAgain (*after, block);
                if (restored)
                    QorHost::restoreComponentState (*after, state);
                else
                    set (*after, row.settings);
                auto played = programme (length);
                runThrough (*after, played, block);

                const auto d = compare (played, expected, row.tolerance);
                EXPECT_EQ (d.lastSample, -1) << "differs by up to " << d.largest << " until "
                                             << juce::String (1000.0 * (d.lastSample + 1) / fs, 2) << " ms";
            }
        }
    }

    // A host that hands over more samples than it announced (twice and
    // sixteen times as many, and a length that is no multiple) gets the
    // output of the same audio in blocks of the announced size, instead of a
    // corrupted heap.
    TEST (HostLongBlock, ABlockLongerThanAnnouncedPlaysAsInAnnouncedBlocks)
    {
        struct Case { int announced, delivered; };
        for (const auto& c : { Case { 64, 128 }, Case { 64, 1024 }, Case { 512, 1024 }, Case { 512, 8192 }, Case { 512, 3 * 512 + 17 } })
        {
            SCOPED_TRACE (testing::Message() << c.delivered << " samples announced as at most " << c.announced);
            const int length = 4 * c.delivered;
            auto expected = programme (length);
            auto reference = loadedAndPlayed (c.announced);
            ASSERT_NE (reference, nullptr);
            prepareAgain (*reference, c.announced);
            runThrough (*reference, expected, c.announced);

            auto plugin = loadedAndPlayed (c.announced);
            ASSERT_NE (plugin, nullptr);
            prepareAgain (*plugin, c.announced);
            auto played = programme (length);
            runThrough (*plugin, played, c.delivered);

            const auto d = compare (played, expected, 0.0);
            EXPECT_EQ (d.lastSample, -1) << "differs by up to " << d.largest << " until sample " << d.lastSample;
        }
    }
} }
