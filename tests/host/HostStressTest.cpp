#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"

#include <atomic>
#include <thread>

// A DAW treats the plug-in roughly: automation from several threads while the
// audio thread runs blocks of any size, sample rates and layouts changing
// between preparations, and project saves and restores while audio plays.
// Bounded in rounds and time; it stops by itself.
namespace
{
    using Set = juce::AudioChannelSet;

    struct Round { double sampleRate; Set layout; };

    bool setLayout (juce::AudioPluginInstance& plugin, const Set& set)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        return plugin.setBusesLayout (layout);
    }

    TEST (HostStress, AutomationAudioAndStateTogether)
    {
        constexpr int maxBlock = 1024;
        auto plugin = QorHost::load (48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        auto& params = plugin->getParameters();

        std::atomic<int> nonFiniteBlocks { 0 }, blocks { 0 };
        const auto deadline = juce::Time::getMillisecondCounter() + 20000;

        for (const auto& round : { Round { 44100.0, Set::stereo() }, Round { 96000.0, Set::mono() },
                                   Round { 22050.0, Set::stereo() }, Round { 192000.0, Set::stereo() },
                                   Round { 8000.0, Set::mono() }, Round { 48000.0, Set::stereo() } })
        {
            plugin->releaseResources();
            ASSERT_TRUE (setLayout (*plugin, round.layout)) << round.layout.getDescription();
            plugin->prepareToPlay (round.sampleRate, maxBlock);
            const auto channels = round.layout.size();

            std::atomic<bool> running { true };
            std::thread audio ([&]
            {
                juce::Random random (7);
                juce::AudioBuffer<float> buffer (channels, maxBlock);
                juce::MidiBuffer midi;
                double phase = 0.0;
                while (running.load())
                {
                    // Any size up to the prepared maximum: a host never sends more.
                    const auto n = 1 + random.nextInt (maxBlock);
                    buffer.setSize (channels, n, false, false, true);
                    for (int i = 0; i < n; ++i, phase += 0.05)
                        for (int ch = 0; ch < channels; ++ch)
                            buffer.setSample (ch, i, 0.8f * (float) std::sin (phase + ch));
                    plugin->processBlock (buffer, midi);
                    for (int ch = 0; ch < channels; ++ch)
                        for (int i = 0; i < n; ++i)
                            if (! std::isfinite (buffer.getSample (ch, i)))
                            {
                                ++nonFiniteBlocks;
                                ch = channels;
                                break;
                            }
                    ++blocks;
                }
            });

            std::vector<std::thread> automation;
            for (int t = 0; t < 3; ++t)
                automation.emplace_back ([&, t]
                {
                    juce::Random random (100 + t);
                    while (running.load())
                    {
                        params[random.nextInt (11)]->setValueNotifyingHost (random.nextFloat());
                        std::this_thread::yield();
                    }
                });

            // Saves and restores on the message thread, as a host does them,
            // until the audio thread has run a good number of blocks.
            const auto blocksBefore = blocks.load();
            for (int i = 0; i < 15 || (blocks.load() - blocksBefore < 300 && i < 5000); ++i)
            {
                juce::MemoryBlock state;
                plugin->getStateInformation (state);
                plugin->setStateInformation (state.getData(), (int) state.getSize());
            }

            running.store (false);
            audio.join();
            for (auto& t : automation)
                t.join();

            if (juce::Time::getMillisecondCounter() > deadline)
                break;
        }

        EXPECT_EQ (nonFiniteBlocks.load(), 0) << "of " << blocks.load() << " blocks";
        EXPECT_GT (blocks.load(), 0);

        // Nothing is lost: once the last automation has reached the plug-in,
        // what it holds saves, restores into a fresh instance and saves again
        // unchanged.
        juce::AudioBuffer<float> flush (2, 64);
        juce::MidiBuffer midi;
        flush.clear();
        plugin->processBlock (flush, midi);
        const auto saved = QorHost::pluginStateXml (*plugin);
        ASSERT_NE (saved, nullptr);
        auto fresh = QorHost::load (48000.0, 512);
        ASSERT_NE (fresh, nullptr);
        QorHost::restorePluginStateXml (*fresh, *saved);
        const auto again = QorHost::pluginStateXml (*fresh);
        ASSERT_NE (again, nullptr);
        EXPECT_TRUE (again->isEquivalentTo (saved.get(), false)) << saved->toString() << "\n" << again->toString();
    }
}
