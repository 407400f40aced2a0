#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/support/AdapterPrivateSection.h"

#include <cmath>

// The VST3 wrapper reads its private section back (AdapterPrivateSection.h)
// before the plug-in sees its state. A project file is outside input: a
// section nested deeper than any the wrapper writes must be refused, leaving
// the bypass as it was, while the plug-in's own state in front of it still
// restores.

// The framework's own step of its Linux message loop (juce_events).
namespace juce::detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    using AdapterPrivateSection::componentState;
    using AdapterPrivateSection::privateTree;

    // Restores on a thread of its own with a small stack, as a host's worker
    // thread may, keeping the message loop turning meanwhile (the framework's
    // host calls into the plug-in on the message thread during a restore).
    bool restoreOnSmallStack (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& state)
    {
        struct Restore : juce::Thread
        {
            Restore (juce::AudioPluginInstance& p, const juce::MemoryBlock& s)
                : juce::Thread ("host worker", 256 * 1024), plugin (p), state (s) {}
            void run() override { QorHost::restoreComponentState (plugin, state); }
            juce::AudioPluginInstance& plugin;
            const juce::MemoryBlock& state;
        } worker (plugin, state);

        if (! worker.startThread())
            return false;
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (worker.isThreadRunning() && juce::Time::getMillisecondCounterHiRes() < deadline)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return worker.stopThread (0);
    }

    class AdapterPrivateData : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            plugin = QorHost::load (48000.0, 256);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (48000.0, 256);
            hostBypass = plugin->getBypassParameter();
            ASSERT_NE (hostBypass, nullptr);
            tube = QorHost::parameter (*plugin, "tubeMix");
            ASSERT_NE (tube, nullptr);

            tube->setValueNotifyingHost (0.4f);
            const auto saved = QorHost::pluginStateXml (*plugin);
            ASSERT_NE (saved, nullptr);
            juce::AudioProcessor::copyXmlToBinary (*saved, ownState);
        }

        // Moves away from the saved settings, so a restore shows.
        void moveAway()
        {
            tube->setValueNotifyingHost (0.9f);
            hostBypass->setValueNotifyingHost (0.0f);
        }

        bool audioFlows()
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            for (int i = 0; i < 256; ++i)
                buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
            buffer.copyFrom (1, 0, buffer, 0, 0, 256);
            plugin->processBlock (buffer, midi);
            return std::isfinite (buffer.getMagnitude (0, 256)) && buffer.getMagnitude (0, 256) > 1.0e-4f;
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::AudioProcessorParameter* hostBypass = nullptr;
        juce::AudioProcessorParameter* tube = nullptr;
        juce::MemoryBlock ownState;
    };

    // 300,000 levels (1.5 MB) overflowed the stack of the host's own thread.
    TEST_F (AdapterPrivateData, SectionNestedFarTooDeepIsRefusedAndTheStateStillRestores)
    {
        moveAway();
        QorHost::restoreComponentState (*plugin, componentState (ownState, privateTree (300000, true)));

        EXPECT_EQ (hostBypass->getValue(), 0.0f) << "the refused section set the bypass";
        EXPECT_NEAR (tube->getValue(), 0.4f, 1.0e-6f) << "the plug-in's own state was not restored";
        EXPECT_TRUE (audioFlows());
    }

    // The bound sits far above the one level the wrapper writes and is read
    // in full on a small thread stack, with arrays nested to their own bound
    // at the deepest level; a section one level deeper is refused.
    TEST_F (AdapterPrivateData, NestingBoundOnASmallStack)
    {
        struct Case
        {
            const char* name;
            int levels, arrayLevels;
            bool bypassRestored;
        };
        const Case cases[] = {
            { "as the wrapper writes it", 1, 0, true },
            { "at the bound", 256, 0, true },
            { "at the bound, arrays at theirs", 256, 256, true },
            { "arrays one level beyond theirs (the value is skipped)", 4, 257, true },
            { "one level beyond", 257, 0, false },
            { "far beyond", 300000, 0, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            moveAway();
            ASSERT_TRUE (restoreOnSmallStack (*plugin, componentState (ownState, privateTree (c.levels, true, c.arrayLevels))))
                << "the restore on a worker thread never finished";
            EXPECT_EQ (hostBypass->getValue(), c.bypassRestored ? 1.0f : 0.0f);
            EXPECT_NEAR (tube->getValue(), 0.4f, 1.0e-6f);
            EXPECT_TRUE (audioFlows());
        }
    }

    // A session saved by the plug-in restores exactly, the bypass in the
    // private section included, either way round.
    TEST_F (AdapterPrivateData, SavedSessionRestoresWithItsBypass)
    {
        for (const auto bypass : { 1.0f, 0.0f })
        {
            hostBypass->setValueNotifyingHost (bypass);
            tube->setValueNotifyingHost (0.3f);
            const auto saved = QorHost::componentState (*plugin);

            hostBypass->setValueNotifyingHost (1.0f - bypass);
            tube->setValueNotifyingHost (0.8f);
            QorHost::restoreComponentState (*plugin, saved);
            EXPECT_EQ (hostBypass->getValue(), bypass);
            EXPECT_NEAR (tube->getValue(), 0.3f, 1.0e-6f);
            EXPECT_EQ (QorHost::componentState (*plugin), saved);
        }
    }
}
