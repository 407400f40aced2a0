#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/support/AdapterPrivateSection.h"

// The VST3 wrapper reads its private section back (AdapterPrivateSection.h)
// before the plug-in sees its state. A project file is outside input: a
// section nested deeper than any the wrapper writes must be refused, leaving
// the bypass as it was, while the plug-in's own state in front of it still
// restores.

namespace
{
    using AdapterPrivateSection::componentState;
    using AdapterPrivateSection::privateTree;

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
            tube = plugin->getParameters()[9];   // host order: TUBE
            ASSERT_NE (tube, nullptr);
            ASSERT_EQ (tube->getName (32), "TUBE");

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
        EXPECT_TRUE (QorHost::processesAudio (*plugin));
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
            ASSERT_TRUE (QorHost::restoreComponentStateOnWorker (*plugin, componentState (ownState, privateTree (c.levels, true, c.arrayLevels))))
                << "the restore on a worker thread never finished";
            EXPECT_EQ (hostBypass->getValue(), c.bypassRestored ? 1.0f : 0.0f);
            EXPECT_NEAR (tube->getValue(), 0.4f, 1.0e-6f);
            EXPECT_TRUE (QorHost::processesAudio (*plugin));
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
        }
    }
}
