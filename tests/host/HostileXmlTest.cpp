#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/support/PresetTestSupport.h"

#include <vector>

// Hand-crafted XML in a project's state, in a slot inside it and in a preset
// file. Each document below once took the host down (or read past the end
// of the text) although it is only a few kilobytes: the XML reader expands
// an entity it does not know to its own name and reads that as markup,
// swallows '<' and '&' into an attribute name, and steps past the end of a
// cut-off character reference. Each must be refused before it is read, with
// nothing changed, on the message thread and on a small-stack worker alike.
namespace
{
    struct Hostile
    {
        const char* name;
        juce::String text;
    };

    std::vector<Hostile> hostileDocuments (const juce::String& root)
    {
        const auto open = "<" + root + ">", close = "</" + root + ">";
        const auto deep = juce::String::repeatedString ("<a>", 60000);
        return {
            { "character reference cut off at the end", open + "&#x" },
            { "unknown entity holding markup", open + "&" + deep + ";" + close },
            { "unknown entity injecting elements", open + "&<x><y/></x>;" + close },
            { "attribute name running into '<'", open + "<a b<![CDATA[" + deep + "]]>" + close },
            { "attribute name running into '&'", open + "<a b&" + deep + ";" + close },
        };
    }

    constexpr int tubeIndex = 9;   // host order: TUBE

    class HostileXml : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            plugin = QorHost::load (48000.0, 256);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (48000.0, 256);
            tube = plugin->getParameters()[tubeIndex];
            ASSERT_EQ (tube->getName (32), "TUBE");
            tube->setValueNotifyingHost (0.4f);
        }

        // Restores the state on both kinds of thread; afterwards the plug-in
        // holds what it held and still processes audio.
        void expectRefused (const juce::MemoryBlock& component, const char* name)
        {
            SCOPED_TRACE (name);
            QorHost::restoreComponentState (*plugin, component);
            EXPECT_NEAR (tube->getValue(), 0.4f, 1.0e-6f);
            EXPECT_TRUE (QorHost::restoreComponentStateOnWorker (*plugin, component)) << "the restore on a worker thread never finished";
            EXPECT_NEAR (tube->getValue(), 0.4f, 1.0e-6f);
            EXPECT_TRUE (QorHost::processesAudio (*plugin));
        }

        std::unique_ptr<juce::AudioPluginInstance> plugin;
        juce::AudioProcessorParameter* tube = nullptr;
    };

    TEST_F (HostileXml, IsRefusedAsProjectState)
    {
        for (const auto& doc : hostileDocuments ("QORStateV3_RESET"))
            expectRefused (QorHost::binaryXml (doc.text), doc.name);

        // An unknown entity once smuggled a whole slot past the reader's
        // checks: here one that would set TUBE to 0.9.
        tube->setValueNotifyingHost (0.9f);
        const auto withOtherTube = QorHost::pluginStateXml (*plugin);
        ASSERT_NE (withOtherTube, nullptr);
        const auto slotText = withOtherTube->getChildElementAllSubText ("STATE_A", {});
        ASSERT_TRUE (slotText.isNotEmpty());
        tube->setValueNotifyingHost (0.4f);
        expectRefused (QorHost::binaryXml ("<QORStateV3_RESET isStateA=\"1\">&<STATE_A>" + slotText + "</STATE_A>;</QORStateV3_RESET>"),
                       "slot injected through an unknown entity");

        // A sound state still restores afterwards.
        tube->setValueNotifyingHost (0.9f);
        QorHost::restorePluginStateXml (*plugin, *withOtherTube);
        EXPECT_NEAR (tube->getValue(), 0.9f, 1.0e-6f);
    }

    // The same documents as the active slot of an otherwise sound state: the
    // slot is refused, the rest of the state is restored.
    TEST_F (HostileXml, IsRefusedAsSlot)
    {
        const auto sound = QorHost::pluginStateXml (*plugin);
        ASSERT_NE (sound, nullptr);
        ASSERT_EQ (sound->getStringAttribute ("uiShortcutsEnabled"), "1");
        juce::XmlElement state (*sound);
        state.setAttribute ("isStateA", "1");
        state.setAttribute ("uiShortcutsEnabled", "0");
        auto* slot = state.getChildByName ("STATE_A");
        ASSERT_NE (slot, nullptr);

        for (const auto& doc : hostileDocuments ("QORParamsV3_RESET"))
        {
            slot->deleteAllTextElements();
            slot->addTextElement (QorHost::binaryXml (doc.text).toBase64Encoding());
            juce::MemoryBlock component;
            juce::AudioProcessor::copyXmlToBinary (state, component);

            QorHost::restorePluginStateXml (*plugin, *sound);
            expectRefused (component, doc.name);
            const auto restored = QorHost::pluginStateXml (*plugin);
            ASSERT_NE (restored, nullptr);
            EXPECT_EQ (restored->getStringAttribute ("uiShortcutsEnabled"), "0") << doc.name;
        }
    }

    // The default preset is read whenever the plug-in is created; a damaged
    // one leaves the parameters at their defaults. (The library is installed
    // once per process, so a second instance reads the file as it is.)
    TEST (HostileXmlPreset, IsRefusedAsDefaultPreset)
    {
        auto first = QorHost::load();
        ASSERT_NE (first, nullptr);
        const auto defaultPreset = PresetTest::presetRootUnder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory))
                                       .getChildFile ("Factory/Default.kel");
        juce::MemoryBlock original;
        ASSERT_TRUE (defaultPreset.loadFileAsData (original));
        struct PutBack
        {
            ~PutBack() { file.replaceWithData (bytes.getData(), bytes.getSize()); }
            juce::File file;
            juce::MemoryBlock bytes;
        } putBack { defaultPreset, original };
        const auto defaults = [] (juce::AudioPluginInstance& p)
        {
            std::vector<float> v;
            for (auto* parameter : p.getParameters())
                v.push_back (parameter->getDefaultValue());
            return v;
        } (*first);

        for (const auto& doc : hostileDocuments ("QORParamsV3_RESET"))
        {
            SCOPED_TRACE (doc.name);
            ASSERT_TRUE (defaultPreset.replaceWithText (doc.text));
            auto plugin = QorHost::load (48000.0, 256);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (48000.0, 256);
            const auto& parameters = plugin->getParameters();
            for (size_t i = 0; i < defaults.size(); ++i)
                EXPECT_NEAR (parameters[(int) i]->getValue(), defaults[i], 1.0e-6f) << parameters[(int) i]->getName (32);
            EXPECT_TRUE (QorHost::processesAudio (*plugin));
        }
    }
}
