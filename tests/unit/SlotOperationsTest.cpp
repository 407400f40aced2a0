/*
 * Drives the processor's two slots from a single thread and checks what ends up in the live
 * parameters, the stored blobs and the slot metadata. Slot 0 is A, slot 1 is B, and a new
 * processor starts with A active. A typical test moves live parameters, runs a slot operation,
 * then reads the live values back directly and the stored ones by decoding the slot's blob.
 * Whether prepareToPlay comes before or after the edits matters: the first call fills B from the
 * settings live at that moment, and without it B is empty.
 */
#include <gtest/gtest.h>

#include "state/PresetManager.h"
#include "state/SlotTree.h"
#include "tests/support/ProcessorTestUtils.h"

namespace
{
    using namespace TestUtils;
    using Processor = MorrowvaleQORAudioProcessor;

    juce::ValueTree slotTree (Processor& p, int slot)
    {
        juce::MemoryBlock blob;
        p.getSlotBlob (slot, blob);
        return SlotTree::treeFromBinary (blob);
    }

    // A parameter missing from the tree also reads as 0, because an invalid child yields an empty
    // value. A test for absence therefore has to ask isValid() on the child instead.
    float treeValue (const juce::ValueTree& tree, const juce::String& id)
    {
        return (float) (double) tree.getChildWithProperty ("id", id)["value"];
    }

    TEST (SlotOperations, SwitchCarriesEachSlotsSettingsAndKeepsBypass)
    {
        Processor p;
        // Preparing before the edits gives B the starting settings. Prepared after them, B would
        // take tubeMix 40 and the check for 0 below would fail.
        p.prepareToPlay (48000.0, 512);
        setReal (p, "tubeMix", 40.0f);
        setReal (p, "bypassOn", 1.0f);

        p.switchToSlotB();
        EXPECT_FALSE (p.isStateA.load());
        // The first preparation filled B with the starting settings.
        EXPECT_EQ (real (p, "tubeMix"), 0.0f);
        EXPECT_EQ (real (p, "bypassOn"), 1.0f);
        // Changed while B is active, so it must not show in A (0 there) and must come back with B
        // (70).
        setReal (p, "tapeMix", 70.0f);

        p.switchToSlotA();
        EXPECT_EQ (real (p, "tubeMix"), 40.0f);
        EXPECT_EQ (real (p, "tapeMix"), 0.0f);
        EXPECT_EQ (real (p, "bypassOn"), 1.0f);

        p.switchToSlotB();
        EXPECT_EQ (real (p, "tapeMix"), 70.0f);
        EXPECT_EQ (real (p, "tubeMix"), 0.0f);

        // Neither stored slot carries bypass.
        for (int slot : { 0, 1 })
            EXPECT_FALSE (slotTree (p, slot).getChildWithProperty ("id", "bypassOn").isValid()) << slot;
    }

    TEST (SlotOperations, SwitchToTheActiveSlotDoesNothing)
    {
        Processor p;
        ChangeCounter changes (p);
        deliverNotifications (p);
        changes.count = 0;

        p.switchToSlotA();
        // Checked before anything is delivered, so it shows that no message was even requested;
        // the count afterwards confirms that none arrived.
        EXPECT_FALSE (p.notifyPending.load());
        deliverNotifications (p);
        EXPECT_EQ (changes.count, 0);
    }

    // B takes over the live settings, and still names the default preset:
    // it is compared with that, not with what it took over.
    TEST (SlotOperations, SwitchBeforePrepareFindsAnEmptySlot)
    {
        // With no prepareToPlay call B holds nothing to load, so the live toneTilt stays at 80
        // through the switch, while A keeps its own stored copy of it.
        Processor p;
        setReal (p, "toneTilt", 80.0f);
        p.switchToSlotB();
        EXPECT_EQ (real (p, "toneTilt"), 80.0f);
        EXPECT_TRUE (p.slotHasBaseline[1].load());
        EXPECT_TRUE (p.slotDirty[1].load());
        EXPECT_NEAR (treeValue (slotTree (p, 0), "toneTilt"), 80.0f, 1.0e-4f);
    }

    TEST (SlotOperations, FirstFillOnlyWithoutAnEarlierRestore)
    {
        Processor fresh;
        juce::MemoryBlock blob;
        EXPECT_FALSE (fresh.getSlotBlob (1, blob));
        fresh.prepareToPlay (44100.0, 64);
        EXPECT_TRUE (fresh.getSlotBlob (1, blob));

        Processor restored;
        juce::MemoryBlock state;
        fresh.getStateInformation (state);
        // A root element without any slot in it still counts as a restore. The preparation that
        // follows must then leave B empty instead of filling it from the live settings.
        juce::XmlElement empty ("QORStateV3_RESET");
        juce::MemoryBlock emptyState;
        juce::AudioProcessor::copyXmlToBinary (empty, emptyState);
        restored.setStateInformation (emptyState.getData(), (int) emptyState.getSize());
        restored.prepareToPlay (44100.0, 64);
        EXPECT_FALSE (restored.getSlotBlob (1, blob));
    }

    struct CopyCase { int from, to; float liveGain, slotBGain; };

    TEST (SlotOperations, CopyClampsSlotsAndCopyingToItselfIsANoOp)
    {
        // Slot numbers below 0 become 0 and those above 1 become 1. So -3 to 0 is A onto itself
        // and changes nothing, 0 to 5 copies A's gain of 6 into B, and 7 to -1 copies B into A,
        // which brings the live gain down to 0. The call reports success in all four cases, the
        // no-ops included.
        for (auto c : { CopyCase { 0, 0, 6.0f, 0.0f }, { -3, 0, 6.0f, 0.0f }, { 0, 5, 6.0f, 6.0f }, { 7, -1, 0.0f, 0.0f } })
        {
            Processor p;
            p.prepareToPlay (48000.0, 512);
            setReal (p, "inputGain", 6.0f);

            EXPECT_TRUE (p.copySlot (c.from, c.to));
            EXPECT_EQ (real (p, "inputGain"), c.liveGain) << c.from << "->" << c.to;
            EXPECT_NEAR (treeValue (slotTree (p, 1), "inputGain"), c.slotBGain, 1.0e-4f) << c.from << "->" << c.to;
        }
    }

    // The switch back to A is what stores 55 in B. Bypass is turned on only after that, so the
    // copy has a live value it could overwrite.
    TEST (SlotOperations, CopyIntoTheActiveSlotLoadsItButNotItsBypass)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        p.switchToSlotB();
        setReal (p, "tapeMix", 55.0f);
        p.switchToSlotA();
        setReal (p, "bypassOn", 1.0f);

        EXPECT_TRUE (p.copySlot (1, 0));
        EXPECT_EQ (real (p, "tapeMix"), 55.0f);
        EXPECT_EQ (real (p, "bypassOn"), 1.0f);
    }

    // Unprepared, B has no blob to copy from, and the call reports that by returning false.
    TEST (SlotOperations, CopyFromAnEmptySlotFails)
    {
        Processor p;
        EXPECT_FALSE (p.copySlot (1, 0));
    }

    TEST (SlotOperations, StoreValidatesCleansAndLoadsTheActiveSlot)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        const auto before = snapshot (p);

        // Another type: refused, nothing changes.
        EXPECT_FALSE (p.storeBlobInSlot (0, stateBlob ({ { "tubeMix", 50.0f } }, "SomethingElse")));
        EXPECT_FALSE (p.storeBlobInSlot (1, {}));
        // Ten bytes is the text without its terminating zero.
        juce::MemoryBlock junk ("not a blob", 10);
        EXPECT_FALSE (p.storeBlobInSlot (0, junk));
        EXPECT_EQ (snapshot (p), before);

        // bypassOn and isStateA are stripped; the live bypass stays.
        juce::NamedValueSet stateA;
        stateA.set ("isStateA", 0);
        const auto blob = stateBlob ({ { "bypassOn", 1.0f }, { "tubeMix", 33.0f } }, "QORParamsV3_RESET", true, stateA);
        EXPECT_TRUE (p.storeBlobInSlot (0, blob));
        EXPECT_EQ (real (p, "tubeMix"), 33.0f);
        EXPECT_EQ (real (p, "bypassOn"), 0.0f);

        // B is not active here, so the store loads nothing into the live parameters and the
        // stripping has to be checked in the stored tree.
        EXPECT_TRUE (p.storeBlobInSlot (1, blob));
        const auto storedB = slotTree (p, 1);
        EXPECT_FALSE (storedB.hasProperty ("isStateA"));
        EXPECT_FALSE (storedB.getChildWithProperty ("id", "bypassOn").isValid());
    }

    // Migration happens on loading, not on storing. The slot still reads 20000 after the store;
    // the switch to B then turns 20000 into 20001 for the high cut and 10 into 0 for the low cut.
    TEST (SlotOperations, StoredBlobKeepsOldValuesButLoadsMigrated)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        const auto old = stateBlob ({ { "outHighCutFreq", 20000.0f }, { "outLowCutFreq", 10.0f } }, "QORParamsV3_RESET", false);
        EXPECT_TRUE (p.storeBlobInSlot (1, old));
        EXPECT_EQ (treeValue (slotTree (p, 1), "outHighCutFreq"), 20000.0f);

        p.switchToSlotB();
        EXPECT_EQ (real (p, "outHighCutFreq"), 20001.0f);
        EXPECT_EQ (real (p, "outLowCutFreq"), 0.0f);
    }

    // A bad value drops only its own entry. inputGain keeps the 3 it had and tubeMix its 0, while
    // tapeMix from the same blob still becomes 12.
    TEST (SlotOperations, NonFiniteValuesAreNeverApplied)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        setReal (p, "inputGain", 3.0f);
        EXPECT_TRUE (p.storeBlobInSlot (0, stateBlob ({ { "inputGain", "nan" }, { "tubeMix", "inf" }, { "tapeMix", "12" } })));
        EXPECT_EQ (real (p, "inputGain"), 3.0f);
        EXPECT_EQ (real (p, "tubeMix"), 0.0f);
        EXPECT_EQ (real (p, "tapeMix"), 12.0f);
        for (auto* id : ParamIds::hostOrder)
            EXPECT_TRUE (std::isfinite (real (p, id))) << id;
    }

    TEST (SlotOperations, ResetActiveSlotRestoresDefaultsAndMakesThemTheBaseline)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        // Never touched, so its snapshot supplies the defaults in real units to compare with after
        // the reset.
        Processor reference;
        const auto defaults = snapshot (reference);

        setReal (p, "bypassOn", 1.0f);
        for (auto* id : ParamIds::tracked)
        {
            auto* param = p.valueTreeState.getParameter (id);
            // These are normalised values. Going to 0.2 from above 0.5 and to 0.8 otherwise moves
            // the parameter by at least 0.3 before any snapping to steps, so the reset has
            // something to undo.
            param->setValueNotifyingHost (param->getValue() > 0.5f ? 0.2f : 0.8f);
        }
        p.setSlotPresetName (0, "User/Mine");
        p.slotDirty[0].store (true);

        EXPECT_TRUE (p.resetSlotToDefault (0));
        for (auto* id : ParamIds::tracked)
            EXPECT_EQ (real (p, id), defaults.at (id)) << id;
        EXPECT_EQ (real (p, "bypassOn"), 1.0f);
        EXPECT_TRUE (p.slotHasBaseline[0].load());
        EXPECT_FALSE (p.slotDirty[0].load());
        EXPECT_EQ (p.getSlotPresetName (0), "Factory/Default");

        std::vector<float> baseline;
        p.getSlotBaseline (0, baseline);
        // The size must hold before the loop uses the same index for the baseline and the tracked
        // parameters. Baseline entries are normalised, which is why they are compared with
        // getDefaultValue() and not with the snapshot.
        ASSERT_EQ (baseline.size(), 10u);
        for (size_t i = 0; i < baseline.size(); ++i)
            EXPECT_FLOAT_EQ (baseline[i], p.trackedParameters[i]->getDefaultValue()) << p.trackedParameterIds[i];
    }

    TEST (SlotOperations, ResetInactiveSlotLeavesTheLiveStateAlone)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        setReal (p, "tubeMix", 25.0f);
        p.switchToSlotB();
        setReal (p, "tapeMix", 30.0f);
        p.switchToSlotA();
        // B has to be marked at this point, or finding it unmarked after the reset would prove
        // nothing.
        ASSERT_TRUE (p.slotDirty[1].load());

        // The reset slot names the default preset and is compared with it
        // at once, active or not.
        EXPECT_TRUE (p.resetSlotToDefault (1));
        EXPECT_EQ (real (p, "tubeMix"), 25.0f);
        EXPECT_EQ (p.getSlotPresetName (1), "Factory/Default");
        EXPECT_TRUE (p.slotHasBaseline[1].load());
        EXPECT_FALSE (p.slotDirty[1].load());

        p.switchToSlotB();
        EXPECT_EQ (real (p, "tubeMix"), 0.0f);
        EXPECT_FALSE (p.slotDirty[1].load());
        setReal (p, "tubeMix", 40.0f);
        EXPECT_TRUE (p.slotDirty[1].load());
    }

    TEST (SlotOperations, SetSlotMetaStoresFlagsAndClampedBaseline)
    {
        Processor p;
        // Baseline values are limited to 0..1 and a short list is filled up with zeros to ten
        // entries: 1.5 becomes 1, -2 becomes 0 and 0.25 stays. As a baseline is supplied, the
        // dirty flag is kept as given.
        p.setSlotMeta (1, "  ", true, true, { 1.5f, -2.0f, 0.25f });
        EXPECT_TRUE (p.slotDirty[1].load());
        EXPECT_TRUE (p.slotHasBaseline[1].load());
        // The leftover 9 must be gone afterwards: the call replaces the vector's contents and does
        // not append to them.
        std::vector<float> baseline { 9.0f };
        p.getSlotBaseline (1, baseline);
        const std::vector<float> expected { 1.0f, 0.0f, 0.25f, 0, 0, 0, 0, 0, 0, 0 };
        EXPECT_EQ (baseline, expected);
    }

    // Slot names are checked against the preset library; the processor's
    // constructor installed the factory presets into the test's own home.
    TEST (SlotOperations, SetSlotMetaValidatesTheName)
    {
        Processor p;
        ASSERT_NE (p.presetManager, nullptr);
        const auto userFile = p.presetManager->presetRoot.getChildFile ("User/Mine.kel");
        // The preset names no parameters, as accepting the name depends on the file being there
        // and not on its settings.
        ASSERT_TRUE (userFile.replaceWithText ("<QORParamsV3_RESET/>"));

        struct Case { const char* given; const char* stored; };
        for (auto c : { Case { "  User/Mine ", "User/Mine" }, { "Mine", "Mine" }, { "Factory/Default", "Factory/Default" },
                        { "User/Gone", "Factory/Default" }, { "", "Factory/Default" }, { "../../etc/passwd", "Factory/Default" } })
        {
            p.setSlotMeta (1, c.given, false, false, {});
            EXPECT_EQ (p.getSlotPresetName (1), c.stored) << c.given;
        }

        // The factory install runs once a process: what this test takes away
        // it puts back for the tests after it.
        const auto defaultFile = p.presetManager->presetRoot.getChildFile ("Factory/Default.kel");
        juce::MemoryBlock defaultBytes;
        ASSERT_TRUE (defaultFile.loadFileAsData (defaultBytes));
        // The guard also runs when a failing ASSERT leaves the test early. The bytes have to be
        // read before the file is deleted, since they are all it can restore from.
        const juce::ScopeGuard putBack { [&] { defaultFile.replaceWithData (defaultBytes.getData(), defaultBytes.getSize()); userFile.deleteFile(); } };
        ASSERT_TRUE (defaultFile.deleteFile());
        // With the default preset's file gone as well, the fallback is the bare name "Default" and
        // no longer "Factory/Default".
        p.setSlotMeta (0, "User/Gone", false, false, {});
        EXPECT_EQ (p.getSlotPresetName (0), "Default");
    }

    // A slot handed over without a baseline (by a clipboard or a project of
    // an older version) is compared with the preset it names as its file
    // holds it, whatever flag came with it; what the file does not name
    // counts as the slot's own value. Active or not.
    TEST (SlotOperations, ASlotWithoutABaselineIsComparedWithThePresetItNames)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        const auto file = p.presetManager->presetRoot.getChildFile ("User/Mine.kel");
        ASSERT_TRUE (file.replaceWithText (R"(<QORParamsV3_RESET><PARAM id="tubeMix" value="30"/></QORParamsV3_RESET>)"));
        const juce::ScopeGuard removeFile { [&file] { file.deleteFile(); } };

        struct Case { int slot; float tube; bool dirty; };
        for (auto c : { Case { 0, 30.0f, false }, { 0, 40.0f, true }, { 1, 30.0f, false }, { 1, 40.0f, true } })
        {
            EXPECT_TRUE (p.storeBlobInSlot (c.slot, stateBlob ({ { "tubeMix", c.tube }, { "toneTilt", 70.0f } })));
            // The flag passed in is the opposite of the expected one, so merely storing it would
            // fail. toneTilt at 70 is missing from the file and must not count: tube 30 matches
            // the file's 30 and leaves the slot unmarked, tube 40 marks it.
            p.setSlotMeta (c.slot, "User/Mine", ! c.dirty, false, {});
            EXPECT_TRUE (p.slotHasBaseline[(size_t) c.slot].load());
            EXPECT_EQ (p.slotDirty[(size_t) c.slot].load(), c.dirty) << "slot " << c.slot << ", TUBE " << c.tube;
        }
    }

    // The slot filled at the first preparation still names the default
    // preset: it is marked when the settings it takes over differ from it.
    TEST (SlotOperations, TheFirstFillJudgesTheSlotItFills)
    {
        for (float tube : { 0.0f, 40.0f })
        {
            Processor p;
            // Set before the preparation, so B takes it over. At 0 it equals the default and B
            // stays unmarked; at 40 it differs.
            setReal (p, "tubeMix", tube);
            p.prepareToPlay (48000.0, 512);
            EXPECT_EQ (p.slotDirty[1].load(), tube > 0.0f) << tube;
        }
    }

    TEST (SlotOperations, FiveOperationsSendOneChangeMessage)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        ChangeCounter changes (p);
        deliverNotifications (p);
        // Whatever the preparation left pending is delivered first and then discounted. The five
        // calls below run with no delivery between them, so their requests merge into the one
        // message counted at the end.
        changes.count = 0;

        p.switchToSlotB();
        p.switchToSlotA();
        p.resetSlotToDefault (1);
        p.setSlotMeta (1, "x", false, false, {});
        p.copySlot (0, 1);
        deliverNotifications (p);
        EXPECT_EQ (changes.count, 1);
        EXPECT_FALSE (p.notifyPending.load());
    }
}
