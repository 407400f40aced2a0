#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/support/CostRatio.h"

#include <limits>
#include <map>

namespace
{
    enum HostIndex { bypassOn = 0, inputGain = 1, outLowCutFreq = 4, clipMode = 7, toneTilt = 8, tubeMix = 9, tapeMix = 10 };

    // A slot blob in the plug-in's own form, built by the host side from a
    // saved one with some values changed (or the sentinel version dropped).
    juce::String editedSlot (const juce::String& base64, std::map<juce::String, juce::String> values,
                             bool dropSentinelVersion = false)
    {
        juce::MemoryBlock blob;
        blob.fromBase64Encoding (base64);
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (xml == nullptr)
            return {};
        if (dropSentinelVersion)
            xml->removeAttribute ("filterOffSentinelsVersion");
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (values.count (param->getStringAttribute ("id")) > 0)
                param->setAttribute ("value", values[param->getStringAttribute ("id")]);
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*xml, edited);
        return edited.toBase64Encoding();
    }

    std::unique_ptr<juce::AudioPluginInstance> preparedInstance()
    {
        auto plugin = QorHost::load();
        if (plugin != nullptr)
            plugin->prepareToPlay (48000.0, 512);
        return plugin;
    }

    TEST (HostState, BothSlotsAndTheirMetadataSurviveAProjectReload)
    {
        auto first = preparedInstance();
        ASSERT_NE (first, nullptr);
        auto& params = first->getParameters();
        params[inputGain]->setValueNotifyingHost (0.75f);  // +12 dB
        params[tubeMix]->setValueNotifyingHost (0.4f);
        params[clipMode]->setValueNotifyingHost (1.0f);

        auto saved = QorHost::pluginStateXml (*first);
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getTagName(), "QORStateV3_RESET");
        EXPECT_EQ (saved->getStringAttribute ("isStateA"), "1");
        EXPECT_EQ (saved->getStringAttribute ("pluginVersion"), QOR_EXPECT_VERSION);

        // The user switches to B, which holds other settings, names it and
        // bypasses; the project remembers all of it.
        const auto slotA = saved->getChildByName ("STATE_A")->getAllSubText();
        EXPECT_FALSE (saved->getChildByName ("STATE_B")->getAllSubText().startsWith ("0."));
        saved->setAttribute ("isStateA", "0");
        saved->setAttribute ("uiShortcutsEnabled", "0");
        saved->setAttribute ("globalBypassOn", "1");
        saved->getChildByName ("STATE_B")->deleteAllTextElements();
        saved->getChildByName ("STATE_B")->addTextElement (editedSlot (slotA, { { "tapeMix", "65.0" }, { "tubeMix", "5.0" } }));
        auto* ui = saved->getChildByName ("UI");
        ui->setAttribute ("presetA", "Factory/Guitars Warm Tone");   // names must resolve to an installed preset
        ui->setAttribute ("presetB", "Factory/Default");
        ui->setAttribute ("dirtyB", "1");   // B holds other settings than Default's
        ui->setAttribute ("dirtyA", "1");
        ui->setAttribute ("hasBaselineA", "1");
        // What loading Warm Tone gives: a restore compares with the preset
        // as it is now, so a baseline it gives stays as it was saved.
        ui->setAttribute ("baselineA01", "0.500000000,0.396499991,0.500000000,0.100000001,0.100000001,"
                                         "0.500000000,1.000000000,1.000000000,0.123157904,0.785009444");

        auto second = preparedInstance();
        ASSERT_NE (second, nullptr);
        QorHost::restorePluginStateXml (*second, *saved);

        auto& restored = second->getParameters();
        EXPECT_NEAR (restored[tapeMix]->getValue(), 0.65f, 1.0e-6f);
        EXPECT_NEAR (restored[tubeMix]->getValue(), 0.05f, 1.0e-6f);
        EXPECT_NEAR (restored[inputGain]->getValue(), 0.75f, 1.0e-6f);
        EXPECT_EQ (restored[bypassOn]->getValue(), 1.0f);

        // Saved again, the second instance carries exactly what it was given.
        const auto again = QorHost::pluginStateXml (*second);
        ASSERT_NE (again, nullptr);
        for (auto* attribute : { "isStateA", "uiShortcutsEnabled", "globalBypassOn" })
            EXPECT_EQ (again->getStringAttribute (attribute), saved->getStringAttribute (attribute)) << attribute;
        for (auto* slot : { "STATE_A", "STATE_B" })
            EXPECT_EQ (again->getChildByName (slot)->getAllSubText(), saved->getChildByName (slot)->getAllSubText()) << slot;
        auto* uiAgain = again->getChildByName ("UI");
        ASSERT_NE (uiAgain, nullptr);
        for (int i = 0; i < ui->getNumAttributes(); ++i)
            EXPECT_EQ (uiAgain->getStringAttribute (ui->getAttributeName (i)), ui->getAttributeValue (i)) << ui->getAttributeName (i);
    }

    juce::String uiAttribute (juce::AudioPluginInstance& plugin, const char* name)
    {
        const auto state = QorHost::pluginStateXml (plugin);
        auto* ui = state != nullptr ? state->getChildByName ("UI") : nullptr;
        return ui != nullptr ? ui->getStringAttribute (name) : juce::String ("(no state)");
    }

    struct NamedPresetCase
    {
        const char* what;
        const char* presetA;                          // null: as saved
        std::map<juce::String, juce::String> slotA;   // slot A's values changed in the saved state
        bool withoutBaseline;                         // as versions that saved no baseline wrote it
        float presetTube;                             // the named preset's TUBE, normalised
    };

    // The "*" means "differs from the preset the slot names". A host moving
    // a knob with the window closed marks the slot, the project keeps the
    // mark, and moving back to the preset's value clears it, also in a
    // project saved without a baseline: the baseline is then the named
    // preset's own values, not whatever the project held.
    TEST (HostState, TheDirtyMarkComparesWithTheNamedPresetWithTheWindowClosed)
    {
        const std::map<juce::String, juce::String> warmToneWithTube40 {
            { "toneTilt", "39.64999771118164" }, { "tapeMix", "10.0" }, { "tubeMix", "40.0" },
            { "outLowCutFreq", "50.47890090942383" }, { "outHighCutFreq", "8000.00146484375" } };
        const NamedPresetCase cases[] = {
            { "saved by this version", nullptr, {}, false, 0.0f },
            { "saved without a baseline", nullptr, {}, true, 0.0f },
            { "naming another preset, saved without a baseline", "Factory/Guitars Warm Tone", warmToneWithTube40, true, 0.1f },
        };

        for (const auto& c : cases)
        {
            auto first = preparedInstance();
            ASSERT_NE (first, nullptr);
            first->getParameters()[tubeMix]->setValueNotifyingHost (0.4f);   // TUBE 0 -> 40, no window open
            EXPECT_EQ (uiAttribute (*first, "dirtyA"), "1") << c.what;
            EXPECT_EQ (uiAttribute (*first, "hasBaselineA"), "1") << c.what;
            EXPECT_EQ (uiAttribute (*first, "dirtyB"), "0") << c.what;   // B still holds Default's values

            auto saved = QorHost::pluginStateXml (*first);
            ASSERT_NE (saved, nullptr);
            auto* ui = saved->getChildByName ("UI");
            if (c.presetA != nullptr)
                ui->setAttribute ("presetA", c.presetA);
            if (! c.slotA.empty())
            {
                const auto slotA = saved->getChildByName ("STATE_A")->getAllSubText();
                saved->getChildByName ("STATE_A")->deleteAllTextElements();
                saved->getChildByName ("STATE_A")->addTextElement (editedSlot (slotA, c.slotA));
            }
            if (c.withoutBaseline)
            {
                for (auto* flag : { "dirtyA", "dirtyB", "hasBaselineA", "hasBaselineB" })
                    ui->setAttribute (flag, "0");
                for (auto* values : { "baselineA01", "baselineB01" })
                    ui->removeAttribute (values);
            }

            auto reopened = preparedInstance();
            ASSERT_NE (reopened, nullptr);
            QorHost::restorePluginStateXml (*reopened, *saved);
            EXPECT_EQ (uiAttribute (*reopened, "dirtyA"), "1") << c.what;
            EXPECT_EQ (uiAttribute (*reopened, "hasBaselineA"), "1") << c.what;

            reopened->getParameters()[tubeMix]->setValueNotifyingHost (c.presetTube);   // back to the preset's own value
            EXPECT_EQ (uiAttribute (*reopened, "dirtyA"), "0") << c.what;
            EXPECT_EQ (uiAttribute (*reopened, "dirtyB"), "0") << c.what;
        }
    }

    // A project whose slot names a preset this machine does not have (deleted
    // since, or made on another machine) reopens naming the default preset:
    // the slot is then compared with the default preset, not with the one
    // that is gone, active or not.
    TEST (HostState, ASlotWhosePresetIsGoneIsComparedWithTheDefaultPreset)
    {
        for (const bool active : { true, false })
        {
            const auto* letter = active ? "A" : "B";
            const auto tag = juce::String ("STATE_") + letter;
            auto first = preparedInstance();
            ASSERT_NE (first, nullptr);
            auto saved = QorHost::pluginStateXml (*first);
            ASSERT_NE (saved, nullptr);

            // The slot was loaded from "User/Gone" (TUBE 30) and is unchanged.
            const auto slot = saved->getChildByName (tag)->getAllSubText();
            saved->getChildByName (tag)->deleteAllTextElements();
            saved->getChildByName (tag)->addTextElement (editedSlot (slot, { { "tubeMix", "30.0" } }));
            auto* ui = saved->getChildByName ("UI");
            ui->setAttribute (juce::String ("preset") + letter, "User/Gone");
            ui->setAttribute (juce::String ("dirty") + letter, "0");
            ui->setAttribute (juce::String ("hasBaseline") + letter, "1");
            ui->setAttribute (juce::String ("baseline") + letter + "01", "0.500000000,0.500000000,0.500000000,0.300000000,0.000000000,"
                                                                         "0.500000000,1.000000000,1.000000000,0.000000000,1.000000000");

            auto reopened = preparedInstance();
            ASSERT_NE (reopened, nullptr);
            QorHost::restorePluginStateXml (*reopened, *saved);
            const auto dirty = juce::String ("dirty") + letter;
            EXPECT_EQ (uiAttribute (*reopened, (juce::String ("preset") + letter).toRawUTF8()), "Factory/Default") << letter;
            EXPECT_EQ (uiAttribute (*reopened, dirty.toRawUTF8()), "1") << letter;   // TUBE 30 is not Default's 0

            if (active)
            {
                reopened->getParameters()[tubeMix]->setValueNotifyingHost (0.0f);   // Default's own value
                EXPECT_EQ (uiAttribute (*reopened, dirty.toRawUTF8()), "0");
            }
        }
    }

    TEST (HostState, ForeignRootChangesNothing)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        plugin->getParameters()[toneTilt]->setValueNotifyingHost (0.9f);
        const auto before = QorHost::componentState (*plugin);

        auto foreign = QorHost::pluginStateXml (*plugin);
        foreign->setTagName ("SomeOtherPlugin");
        foreign->getChildByName ("STATE_A")->deleteAllTextElements();
        QorHost::restorePluginStateXml (*plugin, *foreign);

        EXPECT_NEAR (plugin->getParameters()[toneTilt]->getValue(), 0.9f, 1.0e-6f);
        EXPECT_EQ (QorHost::componentState (*plugin), before);
    }

    juce::XmlElement slotXml (const juce::XmlElement& state, const char* tag)
    {
        juce::MemoryBlock blob;
        blob.fromBase64Encoding (state.getChildByName (tag)->getAllSubText());
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        return xml != nullptr ? *xml : juce::XmlElement ("none");
    }

    void setSlotText (juce::XmlElement& state, const char* tag, const juce::XmlElement& slot)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (slot, blob);
        auto* child = state.getChildByName (tag);
        child->deleteAllTextElements();
        child->addTextElement (blob.toBase64Encoding());
    }

    struct Migration { const char* storedLowCut; const char* storedVersion; double keptLowCut; int keptVersion; };

    // Slots saved before the cut filters had OFF sentinels are rewritten on
    // restore; the inactive slot shows it when the project is saved again.
    TEST (HostState, OldCutFilterValuesMigrateOnRestore)
    {
        for (auto c : { Migration { "10.00005", nullptr, 0.0, 1 }, { "10.001", nullptr, 10.001, 1 }, { "10.0", "0", 10.0, 0 } })
        {
            auto plugin = preparedInstance();
            ASSERT_NE (plugin, nullptr);
            auto state = QorHost::pluginStateXml (*plugin);
            auto old = slotXml (*state, "STATE_B");
            old.removeAttribute ("filterOffSentinelsVersion");
            if (c.storedVersion != nullptr)
                old.setAttribute ("filterOffSentinelsVersion", c.storedVersion);
            for (auto* param : old.getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "outLowCutFreq")
                    param->setAttribute ("value", c.storedLowCut);
            setSlotText (*state, "STATE_B", old);

            QorHost::restorePluginStateXml (*plugin, *state);
            const auto migrated = slotXml (*QorHost::pluginStateXml (*plugin), "STATE_B");
            EXPECT_EQ (migrated.getIntAttribute ("filterOffSentinelsVersion", -1), c.keptVersion) << c.storedLowCut;
            for (auto* param : migrated.getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "outLowCutFreq")
                    EXPECT_NEAR (param->getDoubleAttribute ("value"), c.keptLowCut, 1.0e-9) << c.storedLowCut;
        }
    }
}

namespace
{
    // A slot name is text a project file hands over; however it is made, it
    // costs the restore no more than an ordinary name in a state of the same
    // size, and a name too long to be a preset falls back like any name that
    // finds nothing.
    TEST (HostState, CraftedSlotNamesRestoreAsQuicklyAsOrdinaryOnes)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        const auto saved = QorHost::pluginStateXml (*plugin);
        ASSERT_NE (saved, nullptr);

        // The ordinary state carries the same text where nothing reads it,
        // so that both hand over as many bytes.
        const auto named = [&saved] (const juce::String& a, const juce::String& b, const juce::String& unread)
        {
            juce::XmlElement state (*saved);
            auto* ui = state.getChildByName ("UI");
            ui->setAttribute ("presetA", a);
            ui->setAttribute ("presetB", b);
            if (unread.isNotEmpty())
                ui->setAttribute ("unread", unread);
            return state;
        };

        const auto deep = juce::String::repeatedString ("a/", 20000) + "x";   // a 40 KB path of 20,001 steps
        struct Case { const char* what; juce::String name; };
        const Case cases[] = {
            { "leading space", " " + deep },
            { "trailing space", deep + " " },
            { "spaces around", " " + deep + " " },
            { "factory folder", " Factory/" + deep + " " },
            { "slashes", juce::String::repeatedString ("/", 40000) + " " },
            { "padded default", juce::String::repeatedString (" ", 40000) + "Factory/Default" },
        };

        const CostRatio::Limit limit { 4.0, 5.0 };
        for (const auto& c : cases)
        {
            const auto costs = CostRatio::quickest (
                CostRatio::timed (QorHost::restoring (*plugin, named ("Factory/Guitars Warm Tone", "Factory/Default", c.name + c.name))),
                CostRatio::timed (QorHost::restoring (*plugin, named (c.name, c.name, {}))));
            EXPECT_TRUE (limit.holds (costs)) << c.what << ": " << costs.craftedMs << " ms against " << costs.ordinaryMs << " ms";

            const auto again = QorHost::pluginStateXml (*plugin);
            ASSERT_NE (again, nullptr);
            for (auto* slot : { "presetA", "presetB" })
                EXPECT_EQ (again->getChildByName ("UI")->getStringAttribute (slot), "Factory/Default") << c.what;
        }
    }
}

namespace
{
    juce::String withoutRow (const juce::String& base64, const juce::String& id)
    {
        juce::MemoryBlock blob;
        blob.fromBase64Encoding (base64);
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        if (xml == nullptr)
            return {};
        for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
            {
                xml->removeChildElement (param, true);
                break;
            }
        juce::MemoryBlock edited;
        juce::AudioProcessor::copyXmlToBinary (*xml, edited);
        return edited.toBase64Encoding();
    }

    // A project whose slots give some parameter no value restores the same
    // into every instance, whatever each held before: the same live values,
    // and the same slots when it is saved again.
    TEST (HostState, ARestoreDependsOnTheRestoredStateAlone)
    {
        auto source = preparedInstance();
        ASSERT_NE (source, nullptr);
        source->getParameters()[inputGain]->setValueNotifyingHost (0.7f);
        auto project = QorHost::pluginStateXml (*source);
        ASSERT_NE (project, nullptr);
        for (auto [tag, id] : { std::pair { "STATE_A", "tubeMix" }, { "STATE_B", "tapeMix" } })
        {
            auto* slot = project->getChildByName (tag);
            const auto edited = withoutRow (slot->getAllSubText(), id);
            ASSERT_TRUE (edited.isNotEmpty());
            slot->deleteAllTextElements();
            slot->addTextElement (edited);
        }

        struct Restored { std::vector<float> live; juce::String slots[2]; };
        std::vector<Restored> results;
        for (float before : { 0.0f, 0.8f })
        {
            auto plugin = preparedInstance();
            ASSERT_NE (plugin, nullptr);
            for (auto index : { tubeMix, tapeMix, toneTilt })
                plugin->getParameters()[index]->setValueNotifyingHost (before);
            QorHost::restorePluginStateXml (*plugin, *project);

            Restored r;
            for (auto* p : plugin->getParameters())
                r.live.push_back (p->getValue());
            const auto saved = QorHost::pluginStateXml (*plugin);
            ASSERT_NE (saved, nullptr);
            r.slots[0] = saved->getChildElementAllSubText ("STATE_A", {});
            r.slots[1] = saved->getChildElementAllSubText ("STATE_B", {});
            results.push_back (r);
        }

        ASSERT_EQ (results.size(), 2u);
        for (size_t i = 0; i < results[0].live.size(); ++i)
            EXPECT_NEAR (results[0].live[i], results[1].live[i], 1.0e-6f) << "parameter " << i;
        EXPECT_EQ (results[0].slots[0], results[1].slots[0]) << "slot A";
        EXPECT_EQ (results[0].slots[1], results[1].slots[1]) << "slot B";
    }
}
