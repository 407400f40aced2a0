/*
 * Checks how a processor's state survives a host save and restore: the layout of the saved XML,
 * the round trip between two instances, and what a restore makes of missing, older or malformed
 * parts. Many tests build the root element by hand, put each slot's tree as encoded text under
 * STATE_A or STATE_B, and send it through setStateInformation in the binary form a host would hand
 * over. Results are then read from the live parameters, the flags, names and baselines of each
 * slot, and sometimes from a second save.
 */
#include <gtest/gtest.h>

#include "state/PresetManager.h"
#include "state/SlotTree.h"
#include "tests/support/ProcessorTestUtils.h"

namespace
{
    using namespace TestUtils;
    using Processor = MorrowvaleQORAudioProcessor;

    // Decodes what the processor really hands to a host. The result is null when the bytes do not
    // decode as XML, so callers assert on it before looking inside.
    std::unique_ptr<juce::XmlElement> savedXml (Processor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        return juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    }

    // The reverse of savedXml: the element is framed as binary first, so a test passes through the
    // same entry point as a host. The block lives only for the duration of the call.
    void restoreXml (Processor& p, const juce::XmlElement& xml)
    {
        juce::MemoryBlock state;
        juce::AudioProcessor::copyXmlToBinary (xml, state);
        p.setStateInformation (state.getData(), (int) state.getSize());
    }

    // JUCE's own encoding: the byte count in decimal, a dot, then the data at six bits a
    // character, so it is not standard Base64. Passing false for withSentinelVersion gives a tree
    // without filterOffSentinelsVersion, which a restore then migrates.
    juce::String slotText (const std::vector<std::pair<juce::String, juce::var>>& values, bool withSentinelVersion = true)
    {
        return stateBlob (values, "QORParamsV3_RESET", withSentinelVersion).toBase64Encoding();
    }

    // Everything a host save carries, for comparing two instances.
    struct Carried
    {
        // Copies the values out, so the result stays as it was even if the processor changes
        // afterwards.
        explicit Carried (Processor& p)
        {
            p.getSlotBlob (0, blobA);
            p.getSlotBlob (1, blobB);
            names = { p.getSlotPresetName (0), p.getSlotPresetName (1) };
            for (int s : { 0, 1 })
            {
                dirty[(size_t) s] = p.slotDirty[(size_t) s].load();
                hasBaseline[(size_t) s] = p.slotHasBaseline[(size_t) s].load();
                p.getSlotBaseline (s, baseline[(size_t) s]);
            }
            stateA = p.isStateA.load();
            shortcuts = p.uiShortcutsEnabled.load();
            live = snapshot (p);
        }
        // Exact on purpose, floats included: a value that shifts by one rounding step on its way
        // through the text counts as lost. Blobs are compared byte by byte. A field added to this
        // struct has to be added here too, or a difference in it goes unnoticed.
        bool operator== (const Carried& o) const
        {
            return blobA == o.blobA && blobB == o.blobB && names == o.names && dirty == o.dirty
                && hasBaseline == o.hasBaseline && baseline == o.baseline && stateA == o.stateA
                && shortcuts == o.shortcuts && live == o.live;
        }
        juce::MemoryBlock blobA, blobB;
        std::array<juce::String, 2> names;
        std::array<bool, 2> dirty {}, hasBaseline {};
        std::array<std::vector<float>, 2> baseline;
        bool stateA = true, shortcuts = true;
        // Parameter values by id, as they stand for the active slot.
        std::map<juce::String, float> live;
    };

    // The slots are left unequal and B is active at the save, so the test covers both a slot that
    // is live and one that exists only as its stored blob.
    TEST (HostState, SaveAndRestoreReproducesEverything)
    {
        Processor a;
        a.prepareToPlay (48000.0, 512);
        // Slot A loaded User/Warm (TUBE 35) and moved on to 45.
        setReal (a, "tubeMix", 35.0f);
        // The file has to be on disk: a restore looks up the preset a slot names, and a name that
        // resolves to no file is replaced by Factory/Default.
        const auto warm = a.presetManager->presetRoot.getChildFile ("User/Warm.kel");
        ASSERT_TRUE (a.presetManager->writePresetFile (warm).wasOk());
        // Destroyed after b, so the preset is still there for the restore and for the switch back
        // to slot A.
        const juce::ScopeGuard removeWarm { [&warm] { warm.deleteFile(); } };
        // Has to sit between the two tubeMix writes. The baseline then holds 35 (0.35 normalised)
        // while the slot moves on to 45, and that gap is what makes slot A dirty.
        a.captureBaseline (0);
        setReal (a, "tubeMix", 45.0f);
        // Edits from here on belong to slot B, apart from bypassOn, which is saved once for both
        // slots.
        a.switchToSlotB();
        setReal (a, "outLowCutFreq", 120.0f);
        setReal (a, "clipMode", 2.0f);
        setReal (a, "bypassOn", 1.0f);
        a.setSlotPresetName (0, "User/Warm");
        a.setSlotPresetName (1, "Factory/Default");
        a.uiShortcutsEnabled.store (false);
        a.trafoDrivePercent.store (130.0f);

        juce::MemoryBlock state;
        a.getStateInformation (state);

        Processor b;
        // No prepareToPlay on b: a host may restore the state before it prepares the plug-in, so a
        // restore must not depend on it.
        b.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_TRUE (Carried (a) == Carried (b));
        EXPECT_EQ (real (b, "outLowCutFreq"), 120.0f);
        EXPECT_EQ (real (b, "bypassOn"), 1.0f);
        EXPECT_TRUE (b.slotDirty[0].load());
        EXPECT_EQ (b.getSlotPresetName (0), "User/Warm");
        // Engine settings are not part of the host state.
        EXPECT_EQ (b.trafoDrivePercent.load(), 100.0f);

        // Slot A comes back with its edited 45, not the preset's 35, and loading it must not clear
        // the dirty flag.
        b.switchToSlotA();
        EXPECT_EQ (real (b, "tubeMix"), 45.0f);
        EXPECT_TRUE (b.slotDirty[0].load());
    }

    // Pins the names and also the order in which they are written, since attributes and children
    // are looked up by index.
    TEST (HostState, BlobLayout)
    {
        Processor p;
        const auto xml = savedXml (p);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), "QORStateV3_RESET");
        const juce::StringArray attributes { "isStateA", "uiShortcutsEnabled", "globalBypassOn", "pluginVersion" };
        ASSERT_EQ (xml->getNumAttributes(), attributes.size());
        for (int i = 0; i < attributes.size(); ++i)
            EXPECT_EQ (xml->getAttributeName (i), attributes[i]);
        EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), QOR_EXPECT_VERSION);
        EXPECT_EQ (xml->getChildElement (0)->getTagName(), "STATE_A");
        EXPECT_EQ (xml->getChildElement (1)->getTagName(), "STATE_B");
        // An empty block encodes as a count of zero, the dot and no data: a fresh processor has
        // stored nothing for slot B yet.
        EXPECT_EQ (xml->getChildElement (1)->getAllSubText(), "0.");
        auto* ui = xml->getChildElement (2);
        ASSERT_NE (ui, nullptr);
        // Names, flags and baselines of both slots live here, outside the slot trees. A baseline
        // is ten normalised values with nine decimals each, separated by commas.
        const juce::StringArray uiAttributes { "presetA", "presetB", "dirtyA", "dirtyB", "hasBaselineA",
                                               "hasBaselineB", "baselineA01", "baselineB01" };
        for (int i = 0; i < uiAttributes.size(); ++i)
            EXPECT_EQ (ui->getAttributeName (i), uiAttributes[i]);
        // Both slots name the default preset from the start and hold its values.
        for (auto* values : { "baselineA01", "baselineB01" })
            EXPECT_EQ (ui->getStringAttribute (values),
                       "0.500000000,0.500000000,0.500000000,0.000000000,0.000000000,"
                       "0.500000000,1.000000000,1.000000000,0.000000000,1.000000000") << values;
        for (auto* flag : { "hasBaselineA", "hasBaselineB" })
            EXPECT_EQ (ui->getStringAttribute (flag), "1") << flag;
    }

    // A null value leaves the attribute out altogether, which is a different case from an empty
    // one.
    struct ActiveCase { const char* value; bool stateA; };

    TEST (HostState, RestoreReadsFlagsLeniently)
    {
        // Words and digits both count, letter case and a leading space do not matter, and a
        // missing flag selects slot A.
        for (auto c : { ActiveCase { "yes", true }, { " True", true }, { "1", true }, { "0", false }, { "no", false },
                        { "false", false }, { nullptr, true } })
        {
            Processor p;
            juce::XmlElement xml ("qorstatev3_reset"); // the root is found ignoring case
            if (c.value != nullptr)
                xml.setAttribute ("isStateA", c.value);
            // The slots differ in tapeMix, so the live value shows which one was really loaded:
            // reading the flag correctly but loading the other slot would fail.
            xml.createNewChildElement ("STATE_A")->addTextElement (slotText ({ { "tapeMix", 10.0f } }));
            xml.createNewChildElement ("STATE_B")->addTextElement (slotText ({ { "tapeMix", 20.0f } }));
            restoreXml (p, xml);
            EXPECT_EQ (p.isStateA.load(), c.stateA) << (c.value ? c.value : "(missing)");
            EXPECT_EQ (real (p, "tapeMix"), c.stateA ? 10.0f : 20.0f);
            // The XML has no UI element, so this baseline comes from the restore itself and not
            // from saved text.
            EXPECT_TRUE (p.slotHasBaseline[(size_t) p.activeSlot()].load());
        }
    }

    TEST (HostState, BypassFollowsTheStoredFlag)
    {
        for (bool stored : { false, true })
        {
            Processor p;
            // Starts from the opposite of the stored flag, so a restore that ignores the flag
            // fails. With stored true, bypass goes from 0 to 1.
            setReal (p, "bypassOn", stored ? 0.0f : 1.0f);
            juce::XmlElement xml ("QORStateV3_RESET");
            xml.setAttribute ("globalBypassOn", stored ? 1 : 0);
            restoreXml (p, xml);
            EXPECT_EQ (real (p, "bypassOn"), stored ? 1.0f : 0.0f);
        }
    }

    // Separates two kinds of absence: without a UI element the names are left alone, while a UI
    // element lacking one of the names resets that slot.
    TEST (HostState, MissingUiKeepsNamesAndMissingPresetBResets)
    {
        Processor p;
        p.setSlotPresetName (0, "User/Keep");
        p.setSlotPresetName (1, "User/KeepToo");
        juce::XmlElement bare ("QORStateV3_RESET");
        restoreXml (p, bare);
        EXPECT_EQ (p.getSlotPresetName (0), "User/Keep");
        EXPECT_EQ (p.getSlotPresetName (1), "User/KeepToo");

        // An empty preset root is enough for the name to be kept; without a file the restore would
        // fall back to Factory/Default and the check on slot A would fail.
        ASSERT_TRUE (p.presetManager->presetRoot.getChildFile ("User/New.kel").replaceWithText ("<QORParamsV3_RESET/>"));
        juce::XmlElement withUi ("QORStateV3_RESET");
        // Only presetA is given, so slot B becomes Factory/Default and does not hold on to
        // User/KeepToo.
        withUi.createNewChildElement ("UI")->setAttribute ("presetA", "User/New");
        restoreXml (p, withUi);
        EXPECT_EQ (p.getSlotPresetName (0), "User/New");
        EXPECT_EQ (p.getSlotPresetName (1), "Factory/Default");
    }

    struct BaselineCase { const char* text; std::vector<float> expected; };

    TEST (HostState, BaselineText)
    {
        // A short list is filled with zeros up to ten values. An empty item is dropped, so in
        // "0.5,,0.25" the 0.25 moves up to index 1. Items that are not finite keep their place as
        // 0, which is why 0.75 stays at index 2.
        for (const auto& c : { BaselineCase { "0.1,0.2,0.3,0.4,0.5", { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0, 0, 0, 0, 0 } },
                               BaselineCase { "0.5,,0.25", { 0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0, 0 } },
                               BaselineCase { "", { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
                               BaselineCase { "nan,inf,0.75", { 0, 0, 0.75f, 0, 0, 0, 0, 0, 0, 0 } } })
        {
            Processor p;
            p.parseBaseline (1, c.text);
            std::vector<float> values;
            p.getSlotBaseline (1, values);
            EXPECT_EQ (values, c.expected) << c.text;
        }

        Processor p;
        // Two values are given, and the third one in the text below is the zero they are padded
        // with. The digits end in 791 because the text shows the float nearest to 0.123456789.
        p.setSlotMeta (0, "Factory/Default", false, true, { 0.123456789f, 1.0f });
        EXPECT_TRUE (p.formatBaseline (0).startsWith ("0.123456791,1.000000000,0.000000000"));
    }

    // A host state is checked as strictly as the setters check their
    // arguments: the same name rules (trimmed, resolving to a preset file,
    // not absurdly long) and baselines clamped to 0..1. A slot naming a
    // preset that loads takes that preset's values as its baseline; only
    // one whose file does not load (Mine here), which loading would leave
    // as it is, keeps the baseline it brings.
    TEST (HostState, RestoredNamesAndBaselinesFollowTheSetterRules)
    {
        Processor p;
        const auto mine = p.presetManager->presetRoot.getChildFile ("User/Mine.kel");
        // The file exists, so the name resolves, but its content does not load. That makes it the
        // one case here in which the slot keeps the baseline from the XML.
        ASSERT_TRUE (mine.replaceWithText ("not a preset"));
        // Leading separators are dropped by the look-up, so this one resolves;
        // only its length is wrong.
        const auto longButResolving = juce::String::repeatedString ("/", 5000) + "User/Mine";
        ASSERT_TRUE (p.presetManager->findPresetFile (longButResolving).existsAsFile());

        struct Case { juce::String given; juce::String stored; bool replaced; };
        for (const auto& c : { Case { "  User/Mine ", "User/Mine", false }, { "User/Gone", "Factory/Default", true },
                               { "", "Factory/Default", false }, { "../../etc/passwd", "Factory/Default", true },
                               { longButResolving, "Factory/Default", true } })
        {
            // The setter runs first on the same name, so both ways in are held to one expected
            // result.
            p.setSlotMeta (1, c.given, false, false, {});
            EXPECT_EQ (p.getSlotPresetName (1), c.stored) << "setter: " << c.given.substring (0, 40);

            juce::XmlElement xml ("QORStateV3_RESET");
            auto* ui = xml.createNewChildElement ("UI");
            ui->setAttribute ("presetA", c.given);
            ui->setAttribute ("presetB", c.given);
            ui->setAttribute ("hasBaselineA", 1);
            // Clamped item by item this gives 1, 0, 0.25, 0 and 1: too high becomes 1, negative
            // becomes 0, nan becomes 0, and the five missing values are 0.
            ui->setAttribute ("baselineA01", "1.5,-2,0.25,nan,1e30");
            restoreXml (p, xml);
            for (int slot : { 0, 1 })
                EXPECT_EQ (p.getSlotPresetName (slot), c.stored) << "restore: " << c.given.substring (0, 40);

            std::vector<float> baseline;
            p.getSlotBaseline (0, baseline);
            // The same ten values that BlobLayout expects in the saved text of a fresh processor.
            const std::vector<float> defaultPreset { 0.5f, 0.5f, 0.5f, 0, 0, 0.5f, 1.0f, 1.0f, 0, 1.0f };
            const std::vector<float> clamped { 1.0f, 0.0f, 0.25f, 0, 1.0f, 0, 0, 0, 0, 0 };
            EXPECT_EQ (baseline, c.stored == "User/Mine" ? clamped : defaultPreset) << c.given.substring (0, 40);
        }
        mine.deleteFile();
    }

    // The slot that is not active is compared with the preset it names as
    // that file is now, against the settings it holds: saved without a
    // baseline by an older version, or with one that no longer is what the
    // preset gives (saved clean at TUBE 40, the preset at 0).
    TEST (HostState, InactiveSlotIsComparedWithItsPresetAsItIsNow)
    {
        for (const bool withBaseline : { false, true })
        {
            Processor p;
            juce::XmlElement xml ("QORStateV3_RESET");
            xml.createNewChildElement ("STATE_A")->addTextElement (slotText ({ { "tubeMix", 0.0f } }));
            // With no isStateA attribute slot A becomes active, so this is the inactive slot. Its
            // 40 has to be compared from the stored tree, as it never reaches the live parameters.
            xml.createNewChildElement ("STATE_B")->addTextElement (slotText ({ { "tubeMix", 40.0f } }));
            auto* ui = xml.createNewChildElement ("UI");
            ui->setAttribute ("presetB", "Factory/Default");
            // Says clean, yet the slot must come out dirty: 40 in the slot against 0 in the preset
            // outweighs the saved flag.
            ui->setAttribute ("dirtyB", 0);
            ui->setAttribute ("hasBaselineB", withBaseline ? 1 : 0);
            // The fourth value, 0.4, matches the slot's TUBE 40. Trusting it would make the slot
            // look clean, so the restore has to put the preset's 0 in its place.
            ui->setAttribute ("baselineB01", "0.5,0.5,0.5,0.4,0,0.5,1,1,0,1");
            restoreXml (p, xml);

            EXPECT_TRUE (p.slotHasBaseline[1].load());
            EXPECT_TRUE (p.slotDirty[1].load()) << withBaseline;
            EXPECT_FLOAT_EQ (p.slotBaseline[1][3].load(), 0.0f) << withBaseline;   // tubeMix
        }
    }

    struct MigrationCase { float lowCut; float highCut; bool withVersion; float expectLow; float expectHigh; };

    TEST (HostState, FilterSentinelMigration)
    {
        // In a tree without a version, the old end stops 10 and 20000 become the off values 0 and
        // 20001. The match allows a small error: 10.00005 counts as 10 but 10.001 does not. With a
        // version present, 10 and 20000 are genuine settings and stay.
        for (auto c : { MigrationCase { 10.00005f, 20000.0f, false, 0.0f, 20001.0f },
                        { 10.001f, 19999.0f, false, 10.001f, 19999.0f },
                        { 10.0f, 20000.0f, true, 10.0f, 20000.0f } })
        {
            auto tree = SlotTree::treeFromBinary (stateBlob ({ { "outLowCutFreq", c.lowCut }, { "outHighCutFreq", c.highCut } },
                                                             "QORParamsV3_RESET", c.withVersion));
            SlotTree::applyFilterSentinelMigration (tree);
            // Stamped even when no value was changed, so a second pass leaves the tree alone and
            // cannot turn a later, deliberate 10 into off.
            EXPECT_EQ ((int) tree["filterOffSentinelsVersion"], 1);
            EXPECT_FLOAT_EQ ((float) (double) tree.getChildWithProperty ("id", "outLowCutFreq")["value"], c.expectLow);
            EXPECT_FLOAT_EQ ((float) (double) tree.getChildWithProperty ("id", "outHighCutFreq")["value"], c.expectHigh);
        }

        // Any present version, even 0, means the tree is current.
        auto tree = SlotTree::treeFromBinary (stateBlob ({ { "outLowCutFreq", 10.0f } }, "QORParamsV3_RESET", false));
        tree.setProperty ("filterOffSentinelsVersion", 0, nullptr);
        SlotTree::applyFilterSentinelMigration (tree);
        EXPECT_EQ ((int) tree["filterOffSentinelsVersion"], 0);
        EXPECT_EQ ((double) tree.getChildWithProperty ("id", "outLowCutFreq")["value"], 10.0);

        // A restore migrates both slots and loads the active one migrated.
        Processor p;
        juce::XmlElement xml ("QORStateV3_RESET");
        // Each slot carries a different filter row, so the low cut is checked through the active
        // slot and the high cut only after the switch to B.
        xml.createNewChildElement ("STATE_A")->addTextElement (slotText ({ { "outLowCutFreq", 10.0f } }, false));
        xml.createNewChildElement ("STATE_B")->addTextElement (slotText ({ { "outHighCutFreq", 20000.0f } }, false));
        restoreXml (p, xml);
        EXPECT_EQ (real (p, "outLowCutFreq"), 0.0f);
        p.switchToSlotB();
        EXPECT_EQ (real (p, "outHighCutFreq"), 20001.0f);
    }

    // Older versions kept the active-slot flag and the bypass row inside each
    // slot's tree: a session of theirs restores by its own flags, and neither
    // travels on in what is saved again.
    TEST (HostState, SlotTreesOfAnOlderVersionLoseTheirSlotFlagAndBypass)
    {
        Processor p;
        juce::NamedValueSet oldRoot;
        // Contradicts the root attribute set below: the slot trees say A, the session says B. The
        // session has to win.
        oldRoot.set ("isStateA", 1);
        const auto slot = [&] (float tubeMix)
        {
            // Both slots carry a bypass of 1 while the root has no globalBypassOn, so a bypass
            // that ends at 1 could only have come from a slot row.
            return stateBlob ({ { "bypassOn", 1.0f }, { "tubeMix", tubeMix } }, "QORParamsV3_RESET", true, oldRoot).toBase64Encoding();
        };
        juce::XmlElement xml ("QORStateV3_RESET");
        xml.setAttribute ("isStateA", "0");
        xml.createNewChildElement ("STATE_A")->addTextElement (slot (20.0f));
        xml.createNewChildElement ("STATE_B")->addTextElement (slot (30.0f));
        restoreXml (p, xml);

        EXPECT_FALSE (p.isStateA.load());
        EXPECT_NEAR (real (p, "tubeMix"), 30.0f, 1.0e-4f);
        EXPECT_EQ (real (p, "bypassOn"), 0.0f);
        EXPECT_FALSE (p.valueTreeState.state.hasProperty ("isStateA"));

        // Saves again and decodes each slot's blob, since a leftover could sit in a stored tree
        // without showing in the live one.
        const auto saved = savedXml (p);
        ASSERT_NE (saved, nullptr);
        for (auto* tag : { "STATE_A", "STATE_B" })
        {
            juce::MemoryBlock blob;
            ASSERT_TRUE (blob.fromBase64Encoding (saved->getChildElementAllSubText (tag, {}))) << tag;
            const auto tree = SlotTree::treeFromBinary (blob);
            ASSERT_TRUE (tree.isValid()) << tag;
            EXPECT_FALSE (tree.hasProperty ("isStateA")) << tag;
            EXPECT_FALSE (tree.getChildWithProperty ("id", "bypassOn").isValid()) << tag;
        }
    }

    // A damaged or hostile blob changes nothing and throws nothing.
    TEST (HostState, BadInputChangesNothing)
    {
        Processor reference;
        reference.prepareToPlay (48000.0, 512);
        setReal (reference, "toneTilt", 70.0f);
        juce::MemoryBlock good;
        reference.getStateInformation (good);

        std::vector<juce::MemoryBlock> inputs;
        inputs.emplace_back();
        // Cut in half, the frame announces more text than follows. The nine-byte input below keeps
        // only the two four-byte header fields and one byte of text.
        inputs.emplace_back (good.getData(), good.getSize() / 2);
        inputs.emplace_back (good.getData(), 9);
        // A fixed seed gives the same inputs on each run, so a failure can be repeated.
        juce::Random random (1234);
        for (int i = 0; i < 40; ++i)
        {
            // nextInt (600) returns 0 to 599, so the noise is 1 to 600 bytes long and never empty;
            // the empty input is already covered above.
            juce::MemoryBlock noise ((size_t) random.nextInt (600) + 1);
            random.fillBitsRandomly (noise.getData(), noise.getSize());
            inputs.push_back (noise);
            auto flipped = good;
            // At most four bytes change: a position can be drawn twice, and a new byte can happen
            // to equal the old one.
            for (int k = 0; k < 4; ++k)
                flipped[(size_t) random.nextInt ((int) flipped.getSize())] = (char) random.nextInt (256);
            inputs.push_back (flipped);
        }
        // Text that ends inside a UTF-8 sequence once made the XML reader run
        // past the end of the block (found by fuzzing).
        // A processing instruction followed by text once made the XML reader
        // loop for ever (found by fuzzing).
        for (const char* text : { "<QORStateV3_RESET><?x?>text</QORStateV3_RESET>", "<QORStateV3_RESET a=\"\xf0", "<QORStateV3_RESET a=\"\xfa\x46\xf3\"/>", "\xe2\x82" })
        {
            // Framed by hand because copyXmlToBinary writes only well-formed elements. The length
            // is the true byte count, so the frame is right and the reader gets as far as the
            // broken text.
            juce::MemoryOutputStream out;
            out.writeInt (0x21324356);
            out.writeInt ((int) std::strlen (text));
            out.write (text, std::strlen (text));
            inputs.push_back (out.getMemoryBlock());
        }
        {
            auto wrongMagic = good;
            wrongMagic[0] = 'X';
            inputs.push_back (wrongMagic);
        }
        // Well-formed XML under the wrong root. The second tag is the one slot trees use, which is
        // valid inside a slot but not as the root of a host state.
        for (auto tag : { "SomethingElse", "QORParamsV3_RESET" })
        {
            juce::XmlElement foreign (tag);
            foreign.createNewChildElement ("STATE_A")->addTextElement (slotText ({ { "tubeMix", 99.0f } }));
            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (foreign, blob);
            inputs.push_back (blob);
        }

        for (const auto& input : inputs)
        {
            // A fresh processor for each input, so the effect of one cannot hide or cause a
            // failure in the next. Its toneTilt of 30 differs from the 70 in the good state, so an
            // applied restore can be told apart.
            Processor p;
            p.prepareToPlay (48000.0, 512);
            setReal (p, "toneTilt", 30.0f);
            const auto before = snapshot (p);
            EXPECT_NO_THROW (p.setStateInformation (input.getData(), (int) input.getSize()));
            for (auto* id : ParamIds::hostOrder)
                EXPECT_TRUE (std::isfinite (real (p, id)));
            // Random bytes almost never decode; a flipped byte inside the XML
            // text may still restore a valid state, but never a broken one.
            if (juce::AudioProcessor::getXmlFromBinary (input.getData(), (int) input.getSize()) == nullptr)
            {
                EXPECT_EQ (snapshot (p), before);
            }
        }
    }

    struct SlotTextCase { const char* text; bool keepsOld; };

    // Forged byte counts: never a bad_alloc, never a huge allocation, and the
    // slot keeps what it had.
    TEST (HostState, ForgedSlotTextsKeepTheSlot)
    {
        const auto good = slotText ({ { "tubeMix", 10.0f } });
        const auto payload = good.fromFirstOccurrenceOf (".", false, false);
        // Negative counts, the largest int, counts beyond it, then texts with no dot or no plain
        // number before it. Four characters of data fill only three bytes, so no such count can be
        // honest, and memory must not be reserved on the strength of it.
        for (auto c : { SlotTextCase { "-5.abcd", true }, { "-2147483648.", true }, { "99999999999.AAAA", true },
                        { "2147483647.AAAA", true }, { "4000000000.AAAA", true }, { "12", true }, { "x.AAAA", true },
                        { " 12 .AAAA", true } })
        {
            Processor p;
            p.prepareToPlay (48000.0, 512);
            juce::MemoryBlock before;
            // Slot B is used because A is active after this restore: what is read back from B's
            // blob is then the stored slot itself, not something rewritten from the live
            // parameters.
            p.getSlotBlob (1, before);

            juce::XmlElement xml ("QORStateV3_RESET");
            xml.createNewChildElement ("STATE_B")->addTextElement (c.text);
            EXPECT_NO_THROW (restoreXml (p, xml));
            juce::MemoryBlock after;
            p.getSlotBlob (1, after);
            EXPECT_EQ (before, after) << c.text;
        }

        // The genuine text still decodes.
        Processor p;
        juce::XmlElement xml ("QORStateV3_RESET");
        xml.createNewChildElement ("STATE_A")->addTextElement (good);
        restoreXml (p, xml);
        EXPECT_EQ (real (p, "tubeMix"), 10.0f);
        EXPECT_FALSE (payload.isEmpty());
    }

    TEST (HostState, ForeignSlotTypeIsNeverInstalledAsTheLiveState)
    {
        Processor p;
        juce::XmlElement xml ("QORStateV3_RESET");
        // Decodes without error and holds a valid row; only the type of the tree is wrong, so the
        // type alone has to keep it out.
        xml.createNewChildElement ("STATE_A")->addTextElement (stateBlob ({ { "tubeMix", 80.0f } }, "Intruder").toBase64Encoding());
        restoreXml (p, xml);
        EXPECT_EQ (p.valueTreeState.state.getType().toString(), "QORParamsV3_RESET");
        EXPECT_EQ (real (p, "tubeMix"), 0.0f);
        // A new value has to arrive in the state tree, which shows that the parameters are still
        // connected to it after the refused slot.
        setReal (p, "tubeMix", 12.0f);
        EXPECT_EQ (p.valueTreeState.copyState().getChildWithProperty ("id", "tubeMix")["value"].toString(), "12.0");
    }

    // A slot from a project whose value text gives no number: the restored
    // settings save as a preset of numbers that loads back to exactly them
    // (a blank read as 0 and was saved blank, which a preset leaves alone).
    TEST (HostState, SlotValueTextsWithoutANumberSaveAsTheLiveNumbers)
    {
        // Blank, white space, no attribute at all, a word, and digits followed by letters, which
        // must not end up in the preset as they stand.
        for (const auto& text : { juce::var (""), juce::var (" \t"), juce::var(), juce::var ("warm"), juce::var ("3abc") })
        {
            SCOPED_TRACE ("'" + text.toString() + "'" + (text.isVoid() ? " (missing)" : ""));
            Processor p;
            setReal (p, "tubeMix", 10.0f);

            juce::XmlElement slot ("QORParamsV3_RESET");
            // Marks the tree as current, so the filter migration stays out of this test.
            slot.setAttribute ("filterOffSentinelsVersion", 1);
            auto* tube = slot.createNewChildElement ("PARAM");
            tube->setAttribute ("id", "tubeMix");
            if (! text.isVoid())
                tube->setAttribute ("value", text.toString());
            // A sound row next to the bad one: its 5 shows that the slot was restored and not
            // refused as a whole.
            auto* tape = slot.createNewChildElement ("PARAM");
            tape->setAttribute ("id", "tapeMix");
            tape->setAttribute ("value", "5");
            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (slot, blob);
            juce::XmlElement xml ("QORStateV3_RESET");
            xml.createNewChildElement ("STATE_A")->addTextElement (blob.toBase64Encoding());
            restoreXml (p, xml);
            // Taken before the preset is saved, so it records what the restore gave, and both the
            // file and the fresh processor are measured against that.
            const auto live = snapshot (p);
            EXPECT_EQ (live.at ("tapeMix"), 5.0f);

            juce::String reference, path;
            ASSERT_TRUE (p.presetManager->saveUserPreset ("From Slot", reference, path).wasOk());
            const auto saved = juce::parseXML (juce::File (path));
            ASSERT_NE (saved, nullptr);
            // Asks for number characters only and also for at least one digit, because an empty
            // text would pass the first test on its own.
            for (auto* param : saved->getChildWithTagNameIterator ("PARAM"))
                EXPECT_TRUE (param->getStringAttribute ("value").containsOnly ("0123456789.-e")
                             && param->getStringAttribute ("value").containsAnyOf ("0123456789"))
                    << param->getStringAttribute ("id") << "=\"" << param->getStringAttribute ("value") << "\"";

            Processor fresh;
            // Starts at 10 and not at the default 0: a preset row without a number would leave the
            // 10 standing, and the comparison would show it wherever the restore had read 0.
            setReal (fresh, "tubeMix", 10.0f);
            fresh.presetManager->loadPresetFile (juce::File (path));
            EXPECT_EQ (snapshot (fresh), live);
        }
    }
}
