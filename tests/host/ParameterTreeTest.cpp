#include <gtest/gtest.h>

#include "tests/host/DirectController.h"
#include "tests/host/HostFixture.h"
#include "tests/support/CostRatio.h"
#include "tests/support/CraftedParameterTrees.h"

#include <cmath>
#include <limits>

// Parameter trees as a project file may carry them, restored through the
// built plug-in: rows of another tag that carry a parameter's id, duplicate
// and nested rows, values that are no number, and slots of tens of thousands
// of rows. Every restore reads them by one rule, leaves every parameter a
// number in range and the plug-in audible, and saves what is live, so that a
// project reload gives it back.
namespace
{
    using namespace CraftedTrees;

    juce::String slotText (const juce::XmlElement& slot)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (slot, blob);
        return blob.toBase64Encoding();
    }

    juce::XmlElement hostState (const juce::String& a, const juce::String& b, bool aActive)
    {
        juce::XmlElement state ("QORStateV3_RESET");
        state.setAttribute ("isStateA", aActive ? "1" : "0");
        state.createNewChildElement ("STATE_A")->addTextElement (a);
        state.createNewChildElement ("STATE_B")->addTextElement (b);
        return state;
    }

    juce::XmlElement hostState (const juce::XmlElement& a, const juce::XmlElement& b, bool aActive)
    {
        return hostState (slotText (a), slotText (b), aActive);
    }

    std::unique_ptr<juce::XmlElement> savedSlot (const juce::XmlElement& state, const char* tag)
    {
        juce::MemoryBlock blob;
        blob.fromBase64Encoding (state.getChildByName (tag)->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    }

    std::unique_ptr<juce::AudioPluginInstance> preparedInstance()
    {
        auto plugin = QorHost::load();
        if (plugin != nullptr)
            plugin->prepareToPlay (48000.0, 512);
        return plugin;
    }

    // The plug-in's eleven parameters as the host reads them, each finite
    // and in range, and shown as a number or a name.
    std::vector<float> ownValues (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;
        for (auto* p : plugin.getParameters())
        {
            if (p == plugin.getBypassParameter())
                continue;
            const auto v = p->getValue();
            EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getName (100) << " = " << v;
            const auto text = p->getText (v, 100);
            EXPECT_FALSE (text.containsIgnoreCase ("nan") || text.containsIgnoreCase ("inf")) << p->getName (100) << ": " << text;
            values.push_back (v);
        }
        return values;
    }

    void expectSame (const std::vector<float>& a, const std::vector<float>& b, const char* what)
    {
        ASSERT_EQ (a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR (a[i], b[i], 1.0e-6f) << what << ", parameter " << i;
    }

    // A saved slot holds one row per slot parameter, each a number.
    void expectReducedSlot (const juce::XmlElement& slot)
    {
        juce::String problem;
        juce::StringArray ids;
        for (const auto& p : slotParameters)
            ids.add (p.id);
        EXPECT_TRUE (holdsOneNumberPerParameter (slot, ids, problem)) << problem << slot.toString();
    }

    constexpr int tubeMixIndex = 9;   // host order

    enum class Path { restoreActiveA, restoreActiveB, restoreInactiveThenReload };

    const char* name (Path path)
    {
        switch (path)
        {
            case Path::restoreActiveA:            return "restored into A, A active";
            case Path::restoreActiveB:            return "restored into B, B active";
            case Path::restoreInactiveThenReload: return "restored into inactive B, saved, reopened with B active";
        }
        return "";
    }

    TEST (HostParameterTrees, CraftedRowsReadByOneRuleOnEveryRestore)
    {
        auto plugin = preparedInstance();
        auto reload = preparedInstance();    // the project opened again
        auto reference = preparedInstance(); // the expected settings, restored plainly
        ASSERT_TRUE (plugin != nullptr && reload != nullptr && reference != nullptr);

        const auto plain = plainSlot();
        const auto plainState = hostState (plain, plain, true);

        for (auto path : { Path::restoreActiveA, Path::restoreActiveB, Path::restoreInactiveThenReload })
        {
            for (auto shape : shapes)
            {
                for (const auto* value : values)
                {
                    for (const auto& p : slotParameters)
                    {
                        SCOPED_TRACE (juce::String (name (path)) + ", " + name (shape) + ", " + p.id + "=\"" + text (p, value) + "\"");

                        const auto slot = craftedSlot (shape, p, text (p, value));
                        const auto expected = plainSlot (p.id, expectedValue (shape, p, value, Unnamed::takesItsDefault));
                        QorHost::restorePluginStateXml (*reference, hostState (expected, expected, true));
                        const auto expectedValues = ownValues (*reference);

                        QorHost::restorePluginStateXml (*plugin, plainState);
                        switch (path)
                        {
                            case Path::restoreActiveA: QorHost::restorePluginStateXml (*plugin, hostState (slot, plain, true)); break;
                            case Path::restoreActiveB: QorHost::restorePluginStateXml (*plugin, hostState (plain, slot, false)); break;
                            case Path::restoreInactiveThenReload:
                            {
                                // The crafted slot waits inactive; the project is saved
                                // and opened again with that slot active.
                                QorHost::restorePluginStateXml (*plugin, hostState (plain, slot, true));
                                auto saved = QorHost::pluginStateXml (*plugin);
                                ASSERT_NE (saved, nullptr);
                                saved->setAttribute ("isStateA", "0");
                                QorHost::restorePluginStateXml (*plugin, *saved);
                                break;
                            }
                        }

                        const auto live = ownValues (*plugin);
                        expectSame (live, expectedValues, "live");
                        EXPECT_TRUE (QorHost::processesAudio (*plugin));

                        const auto saved = QorHost::pluginStateXml (*plugin);
                        ASSERT_NE (saved, nullptr);
                        for (auto* tag : { "STATE_A", "STATE_B" })
                        {
                            const auto savedSlotXml = savedSlot (*saved, tag);
                            ASSERT_NE (savedSlotXml, nullptr) << tag;
                            expectReducedSlot (*savedSlotXml);
                        }
                        QorHost::restoreComponentState (*reload, QorHost::componentState (*plugin));
                        expectSame (ownValues (*reload), live, "reloaded");
                    }
                }
            }
        }
    }

    size_t slotBytes (const juce::XmlElement& slot)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (slot, blob);
        return blob.getSize();
    }

    // Three letters or digits, different for every i below 238,328.
    juce::String shortId (int i)
    {
        static const char symbols[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        juce::String id;
        for (int k = 0; k < 3; ++k, i /= 62)
            id += juce::String::charToString (symbols[i % 62]);
        return id;
    }

    // A slot of 34,000 rows with distinct ids that name no parameter and
    // values that are no number, just under the slot size limit, costs a
    // restore what the same rows under another tag cost, and gives every
    // parameter the value a fresh instance has.
    TEST (HostParameterTrees, ThousandsOfUnusableRowsRestoreInLinearTime)
    {
        auto plugin = preparedInstance();
        auto fresh = preparedInstance();
        ASSERT_TRUE (plugin != nullptr && fresh != nullptr);
        const auto plain = plainSlot();
        const auto freshValues = ownValues (*fresh);

        const auto rows = [] (const char* tag)
        {
            juce::XmlElement slot ("QORParamsV3_RESET");
            slot.setAttribute ("filterOffSentinelsVersion", 1);
            for (int i = 0; i < 34000; ++i)
            {
                auto* row = new juce::XmlElement (tag);
                slot.prependChildElement (row);   // appending walks the whole list
                row->setAttribute ("id", shortId (i));
                row->setAttribute ("value", "nan");
            }
            return slot;
        };
        const auto craftedRows = rows ("PARAM");
        const auto ordinaryRows = rows ("PARAG");
        ASSERT_LE (slotBytes (craftedRows), (size_t) 1 << 20);

        for (bool aActive : { true, false })
        {
            QorHost::restorePluginStateXml (*plugin, hostState (plain, plain, true));
            const auto costs = CostRatio::quickest (
                CostRatio::timed (QorHost::restoring (*plugin, aActive ? hostState (ordinaryRows, plain, true) : hostState (plain, ordinaryRows, false))),
                CostRatio::timed (QorHost::restoring (*plugin, aActive ? hostState (craftedRows, plain, true) : hostState (plain, craftedRows, false))));
            EXPECT_TRUE (CostRatio::Limit().holds (costs)) << (aActive ? "A" : "B") << " active: " << costs.craftedMs
                                                          << " ms against " << costs.ordinaryMs << " ms";
            expectSame (ownValues (*plugin), freshValues, "after the rows");
        }
    }

    // A save of the plug-in's state, as the host makes it.
    void save (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
    }

    // A slot whose root carries 40,000 attributes besides its own: the
    // plug-in keeps none of them, so restoring that slot, and every later
    // save, costs what the same attributes on an element it ignores cost,
    // and the saved slot restores to the same values in a fresh instance.
    TEST (HostParameterTrees, ForeignRootAttributesAreDroppedInLinearTime)
    {
        auto plugin = preparedInstance();
        auto reload = preparedInstance();
        ASSERT_TRUE (plugin != nullptr && reload != nullptr);
        const auto plain = slotText (plainSlot());
        const auto crafted = QorHost::binaryXml (slotWithManyAttributes (40000, false)).toBase64Encoding();
        const auto ordinary = QorHost::binaryXml (slotWithManyAttributes (40000, true)).toBase64Encoding();

        for (bool aActive : { true, false })
        {
            SCOPED_TRACE (aActive ? "in A, A active" : "in B, B active");
            const auto state = [&] (const juce::String& slot) { return aActive ? hostState (slot, plain, true) : hostState (plain, slot, false); };

            const auto restoreOrdinary = QorHost::restoring (*plugin, state (ordinary));
            const auto restoreCrafted = QorHost::restoring (*plugin, state (crafted));
            const auto restores = CostRatio::quickest (CostRatio::timed (restoreOrdinary), CostRatio::timed (restoreCrafted));
            EXPECT_TRUE (CostRatio::Limit().holds (restores)) << "restore: " << restores.craftedMs << " ms against " << restores.ordinaryMs << " ms";

            // Each save follows its own restore; only the save is timed.
            const auto saveAfter = [&plugin] (const std::function<void()>& restore)
            {
                return [&plugin, &restore]
                {
                    restore();
                    return CostRatio::timeMs ([&plugin] { save (*plugin); });
                };
            };
            const auto saves = CostRatio::quickest (saveAfter (restoreOrdinary), saveAfter (restoreCrafted));
            EXPECT_TRUE (CostRatio::Limit().holds (saves)) << "save: " << saves.craftedMs << " ms against " << saves.ordinaryMs << " ms";

            const auto saved = QorHost::pluginStateXml (*plugin);
            ASSERT_NE (saved, nullptr);
            for (auto* tag : { "STATE_A", "STATE_B" })
            {
                const auto slot = savedSlot (*saved, tag);
                ASSERT_NE (slot, nullptr) << tag;
                EXPECT_EQ (slot->getNumAttributes(), 1) << tag;
                EXPECT_EQ (slot->getIntAttribute ("filterOffSentinelsVersion"), 1) << tag;
                expectReducedSlot (*slot);
            }
            QorHost::restoreComponentState (*reload, QorHost::componentState (*plugin));
            expectSame (ownValues (*reload), ownValues (*plugin), "reloaded");
        }
    }

    // A slot of 33,500 rows all naming TUBE at 7, just under the slot size
    // limit: the plug-in gives TUBE 7 and saves a slot of ordinary size,
    // which a project reload restores to TUBE 7 again.
    TEST (HostParameterTrees, ManyRowsOfOneParameterSaveAsOne)
    {
        auto plugin = preparedInstance();
        auto reload = preparedInstance();
        ASSERT_TRUE (plugin != nullptr && reload != nullptr);

        juce::XmlElement slot ("QORParamsV3_RESET");
        slot.setAttribute ("filterOffSentinelsVersion", 1);
        for (int i = 0; i < 33500; ++i)
        {
            auto* row = new juce::XmlElement ("PARAM");
            slot.prependChildElement (row);   // appending walks the whole list
            row->setAttribute ("id", "tubeMix");
            row->setAttribute ("value", "7");
        }
        ASSERT_LE (slotBytes (slot), (size_t) 1 << 20);

        auto* tube = plugin->getParameters()[tubeMixIndex];
        ASSERT_EQ (tube->getName (100), "TUBE");
        QorHost::restorePluginStateXml (*plugin, hostState (slot, plainSlot(), true));
        EXPECT_NEAR (tube->getValue(), 0.07f, 1.0e-6f);

        const auto saved = QorHost::pluginStateXml (*plugin);
        ASSERT_NE (saved, nullptr);
        EXPECT_LT (saved->getChildByName ("STATE_A")->getAllSubText().length(), 2000);
        QorHost::restoreComponentState (*reload, QorHost::componentState (*plugin));
        EXPECT_NEAR (reload->getParameters()[tubeMixIndex]->getValue(), 0.07f, 1.0e-6f);
        expectSame (ownValues (*reload), ownValues (*plugin), "reloaded");
    }
}

namespace
{
    // Blocks of a tone that come out non-finite or silent.
    int badBlocks (juce::AudioPluginInstance& plugin, int blocks)
    {
        int bad = 0;
        for (int i = 0; i < blocks; ++i)
            bad += QorHost::processesAudio (plugin, 512) ? 0 : 1;
        return bad;
    }

    // A host that sends NaN for a parameter: the plug-in keeps the value it
    // had, stays finite and audible, shows and saves a number, and takes the
    // next normal value at once.
    TEST (HostParameterValues, NaNFromTheHostThenANormalValue)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        const auto nan = std::numeric_limits<float>::quiet_NaN();

        for (auto* p : plugin->getParameters())
        {
            if (p == plugin->getBypassParameter())
                continue;
            SCOPED_TRACE (p->getName (100).toStdString());

            const auto before = QorHost::pluginStateXml (*plugin);
            ASSERT_NE (before, nullptr);
            const auto textBefore = p->getText (p->getValue(), 100);

            p->setValueNotifyingHost (nan);
            EXPECT_EQ (badBlocks (*plugin, 20), 0) << "after NaN";
            EXPECT_EQ (p->getText (p->getValue(), 100), textBefore);

            // The plug-in's own state still holds what it had.
            const auto after = QorHost::pluginStateXml (*plugin);
            ASSERT_NE (after, nullptr);
            const auto slotBefore = savedSlot (*before, "STATE_A");
            const auto slotAfter = savedSlot (*after, "STATE_A");
            ASSERT_TRUE (slotBefore != nullptr && slotAfter != nullptr);
            EXPECT_TRUE (slotAfter->isEquivalentTo (slotBefore.get(), false)) << slotAfter->toString();
            EXPECT_EQ (after->getStringAttribute ("globalBypassOn"), before->getStringAttribute ("globalBypassOn"));

            const auto normal = p->getValue() > 0.5f || ! std::isfinite (p->getValue()) ? 0.25f : 0.75f;
            p->setValueNotifyingHost (normal);
            EXPECT_EQ (badBlocks (*plugin, 20), 0) << "after the normal value";

            // Back to what it was, for the next parameter.
            QorHost::restorePluginStateXml (*plugin, *before);
            badBlocks (*plugin, 100);
        }
    }
}

namespace
{
    // True when a sine block comes out of the plug-in exactly as it went in:
    // the host's bypass is on.
    bool passesUnchanged (juce::AudioPluginInstance& plugin)
    {
        constexpr int blockSize = 512;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 0.25f * std::sin (0.05f * (float) i));
        const juce::AudioBuffer<float> input (buffer);
        juce::MidiBuffer midi;
        plugin.processBlock (buffer, midi);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                if (std::abs (buffer.getSample (ch, i) - input.getSample (ch, i)) > 1.0e-6f)
                    return false;
        return true;
    }

    bool settledPassesUnchanged (juce::AudioPluginInstance& plugin)
    {
        for (int i = 0; i < 20; ++i)
            passesUnchanged (plugin);
        return passesUnchanged (plugin);
    }

    // The bypass the VST3 adapter adds for the host: a NaN the host sends for
    // it leaves the plug-in bypassed or not as it was, also in the project
    // saved afterwards.
    TEST (HostParameterValues, NaNOnTheHostBypassLeavesItAsItWas)
    {
        auto plugin = preparedInstance();
        auto reload = preparedInstance();
        ASSERT_TRUE (plugin != nullptr && reload != nullptr);
        auto* bypass = plugin->getBypassParameter();
        auto* output = plugin->getParameters()[2];   // host order
        ASSERT_TRUE (bypass != nullptr && output != nullptr);
        ASSERT_EQ (output->getName (100), "Output");
        output->setValueNotifyingHost (0.25f);   // -12 dB: the effect never passes its input unchanged

        for (bool bypassed : { true, false })
        {
            SCOPED_TRACE (bypassed ? "bypassed" : "not bypassed");
            bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
            ASSERT_EQ (settledPassesUnchanged (*plugin), bypassed);

            bypass->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
            EXPECT_EQ (settledPassesUnchanged (*plugin), bypassed) << "after NaN";

            QorHost::restoreComponentState (*reload, QorHost::componentState (*plugin));
            EXPECT_EQ (settledPassesUnchanged (*reload), bypassed) << "in the project reopened";
        }
    }
}

namespace
{
    // What a host reads back from the plug-in's edit controller after it sent
    // a value that is not a number: the value the parameter had, for each of
    // the plug-in's parameters and the bypass the adapter adds for the host.
    // A number sent afterwards is taken as before.
    TEST (HostParameterValues, ControllerKeepsItsValueForANonNumber)
    {
        QorHost::DirectController controller;
        ASSERT_TRUE (controller.isValid());
        ASSERT_EQ (controller.numParameters(), 12);

        int bypasses = 0;
        for (int i = 0; i < controller.numParameters(); ++i)
        {
            SCOPED_TRACE (controller.title (i).toStdString());
            bypasses += controller.isBypass (i) ? 1 : 0;
            for (const auto sent : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity() })
            {
                const auto before = controller.normalised (i);
                controller.setNormalised (i, sent);
                EXPECT_EQ (controller.normalised (i), before) << "after " << sent;
            }
            const auto number = controller.normalised (i) > 0.5 ? 0.0 : 1.0;
            controller.setNormalised (i, number);
            EXPECT_EQ (controller.normalised (i), number);
        }
        EXPECT_EQ (bypasses, 1);
    }
}
