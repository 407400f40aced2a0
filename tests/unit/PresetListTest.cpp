/*
 * Checks how preset files become a sorted list of references, how that list is grouped for the
 * menu, and how a reference leads back to its file. The fixture's tests write files below a
 * sandbox root, call rebuildPresetList, and then read presetEntries or the groups and sections
 * made from it. Where it matters which file is loaded, each file carries its own tubeMix value and
 * the parameter is set to 0 before the load. The tests of ordering and of splitting references
 * need no files and work on entries made by hand.
 */
#include <gtest/gtest.h>

#include "editor/PresetList.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "tests/support/PresetTestSupport.h"
#include "tests/support/ProcessorTestUtils.h"

#include <algorithm>

namespace
{
    // Keeps the order of the entries, so comparing the result checks sorting as well as content.
    // With shown set, it gives the text of the row in place of the reference.
    std::vector<juce::String> namesOf (const std::vector<PresetEntry>& entries, bool shown = false)
    {
        std::vector<juce::String> names;
        for (const auto& e : entries)
            names.push_back (shown ? e.displayName : e.name);
        return names;
    }

    // Reference and shown name are the same here, as in a flat list. The factory flag goes by the
    // exact prefix, so an entry "factory/default" is not marked as factory.
    std::vector<PresetEntry> entriesNamed (std::initializer_list<const char*> names)
    {
        std::vector<PresetEntry> entries;
        for (const auto* n : names)
            entries.push_back ({ n, n, juce::String (n).startsWith ("Factory/") });
        return entries;
    }

    // A library in a sandbox: the 19 factory presets and nothing else, as a
    // fresh home has it.
    class PresetListTest : public ::testing::Test
    {
    protected:
        // Runs after the members below are constructed, so the list exists before the files do. A
        // test sees them only once it calls rebuildPresetList.
        void SetUp() override
        {
            for (const auto& p : PresetTest::factoryPresets)
                ASSERT_TRUE (manager->writeResourceToFile (p.fileName, root().getChildFile ("Factory").getChildFile (p.fileName), true));
        }

        juce::File root() const { return sandbox.root(); }

        // Each preset file sets tubeMix to its own value, so a load shows
        // which file it read.
        void writePreset (const juce::File& file, float tubeMix)
        {
            PresetTest::writeText (file, PresetTest::presetXml ({ { "tubeMix", juce::String (tubeMix) } }));
        }

        // Matches the exact spelling, letter case included, and gives null when nothing matches.
        // The pointer leads into the list's own vector, so it must not be kept across a rebuild.
        const PresetEntry* find (const juce::String& name) const
        {
            for (const auto& e : list.presetEntries)
                if (e.name == name)
                    return &e;
            return nullptr;
        }

        // The order of these members matters: the manager is built from the processor's parameter
        // tree and the sandbox's environment, and the list is given a plain pointer to the
        // manager. Destruction runs the other way, so the list goes before the manager, and the
        // manager before the processor and the sandbox.
        MorrowvaleQORAudioProcessor processor;
        PresetTest::Sandbox sandbox;
        const std::unique_ptr<PresetManager> manager =
            std::make_unique<PresetManager> (processor.valueTreeState, "Qor", sandbox.environment());
        PresetList list { manager.get() };
    };

    TEST_F (PresetListTest, FreshLibraryListsTheFactoryPresetsInNaturalOrder)
    {
        // Constructing a list scans nothing; the flag turns true only with the first rebuild.
        EXPECT_FALSE (list.presetListBuilt);
        list.rebuildPresetList();
        EXPECT_TRUE (list.presetListBuilt);

        const std::vector<juce::String> leaves {
            "Bass Huge Low End", "Bass Mr Crunchy", "Bass Presence", "Default", "Drums Big Rooms",
            "Drums Bigger Kick", "Drums Crunchy Rooms", "Drums Rounder Snare", "Drums Silky Overheads",
            "FX Old Radio", "Guitars Bright Push", "Guitars Warm Tone", "Loops Bigger Tone",
            "Loops Crunchy Presence", "Loops Warm It Up", "My Preset", "Vox Analog Crunch", "Vox Presence",
            "Vox Tube Saturation",
        };
        std::vector<juce::String> references;
        for (const auto& leaf : leaves)
            references.push_back ("Factory/" + leaf);

        EXPECT_EQ (namesOf (list.presetEntries), references);
        EXPECT_EQ (namesOf (list.presetEntries, true), references);   // the flat list shows whole references
        for (const auto& e : list.presetEntries)
            EXPECT_TRUE (e.isFactory) << e.name;

        // One folder, the default first, then the leaves in order.
        const auto groups = list.groupPresetList();
        EXPECT_TRUE (groups.loose.empty());
        ASSERT_EQ (groups.groups.size(), 1u);
        ASSERT_EQ (groups.groups.count ("Factory"), 1u);
        auto expectedLeaves = leaves;
        // "Default" is the fourth leaf, at index 3. The rotation moves it to the front and the
        // three Bass presets one place back, while the rest stay where they are.
        std::rotate (expectedLeaves.begin(), expectedLeaves.begin() + 3, expectedLeaves.begin() + 4);
        EXPECT_EQ (namesOf (groups.groups.at ("Factory"), true), expectedLeaves);
        EXPECT_EQ (groups.groups.at ("Factory").front().name, "Factory/Default");

        EXPECT_EQ (PresetList::findDefaultPresetEntry (list.presetEntries), "Factory/Default");
    }

    // Where a preset file lies and how it is spelled decides its reference
    // and its group; every listed reference loads the very file it came
    // from.
    TEST_F (PresetListTest, UserPresetsInFoldersAndOddNames)
    {
        // One row per file. The tests below use it in both directions: from path to reference when
        // listing, and from reference back to path when loading.
        struct Case
        {
            juce::String path;        // below the preset root
            juce::String reference;   // as listed
            juce::String folder;      // its group; empty: loose
            juce::String leaf;        // as shown: the leaf in a group, the name of a loose one
        };
        // Only a final lower-case ".kel" is dropped from a reference. "Both.KEL" keeps its ending,
        // which keeps it apart from "Both.kel", listed as "Both". "Twice.kel.kel" keeps both
        // endings, so its reference does not look like that of a file named "Twice.kel".
        const Case cases[] = {
            { "User/Take 2.kel", "User/Take 2", "User", "Take 2" },
            { "User/Take 10.kel", "User/Take 10", "User", "Take 10" },
            { "User/take 3.kel", "User/take 3", "User", "take 3" },
            { "User/Drums/Kick.kel", "User/Drums/Kick", "User", "Kick" },
            { "Factory/Drums/Kick.kel", "Factory/Drums/Kick", "Factory", "Kick" },
            { "user/Lower.kel", "user/Lower", "user", "Lower" },                  // another folder, another group
            { "User/Both.kel", "User/Both", "User", "Both" },
            { "User/Both.KEL", "User/Both.KEL", "User", "Both.KEL" },             // the extension's case stays
            { "User/Mixed.Kel", "User/Mixed.Kel", "User", "Mixed.Kel" },
            { "User/Old.kelvin.KEL", "User/Old.kelvin.KEL", "User", "Old.kelvin.KEL" },
            { "User/Twice.kel.kel", "User/Twice.kel.kel", "User", "Twice.kel.kel" },
            { "User/Trailing .kel", "User/Trailing ", "User", "Trailing " },
            { "User/ Leading.kel", "User/ Leading", "User", " Leading" },
            { juce::CharPointer_UTF8 ("User/\xc3\x9cn\xc3\xaf & (1) [x].kel"), juce::CharPointer_UTF8 ("User/\xc3\x9cn\xc3\xaf & (1) [x]"),
              "User", juce::CharPointer_UTF8 ("\xc3\x9cn\xc3\xaf & (1) [x]") },
            { "User/Pack.kel/Inner.kel", "User/Pack.kel/Inner", "User", "Inner" },
            { "User/.kel", "User/", "", "User/" },                                // no leaf: loose
            { "Loose.kel", "./Loose", "", "Loose" },                              // "./": loose in the root
            { " Spaced .kel", "./ Spaced ", "", " Spaced " },
            { "User/Mix: Bright.kel", "User/Mix: Bright", "User", "Mix: Bright" },
            { "User/Lead...Soft.kel", "User/Lead...Soft", "User", "Lead...Soft" },
            { "User/Back\\slash.kel", "User/Back\\slash", "User", "Back\\slash" },   // not a separator on Linux
        };

        // Files get the values 1, 2, 3 and so on in table order. None is 0, the value the
        // parameter is reset to before each load.
        float value = 1.0f;
        for (const auto& c : cases)
            writePreset (root().getChildFile (c.path), value++);
        // Neither this text file nor the folder named like a preset may be listed; either would
        // upset the count below.
        PresetTest::writeText (root().getChildFile ("User/Notes.txt"), "not a preset");
        PresetTest::writeText (root().getChildFile ("User/Folder.kel/readme"), "not a preset");

        list.rebuildPresetList();
        // The 19 factory presets and the 21 files of the table.
        EXPECT_EQ (list.presetEntries.size(), std::size (PresetTest::factoryPresets) + std::size (cases));

        const auto groups = list.groupPresetList();
        // Starts again at 1, so this loop has to walk the table in the same order as the one that
        // wrote the files.
        value = 1.0f;
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.path);
            const auto* entry = find (c.reference);
            ASSERT_NE (entry, nullptr);
            // The flat list shows the whole reference, except that a loose preset in the root
            // loses its "./".
            EXPECT_EQ (entry->displayName, c.folder.isEmpty() ? c.leaf : c.reference);

            const auto& shelf = c.folder.isEmpty() ? groups.loose : groups.groups.at (c.folder);
            const auto inGroup = std::find_if (shelf.begin(), shelf.end(),
                                               [&] (const PresetEntry& e) { return e.name == c.reference; });
            ASSERT_NE (inGroup, shelf.end());
            EXPECT_EQ (inGroup->displayName, c.leaf);

            // Goes from the reference back to the file. For "User/Both" and "User/Both.KEL" this
            // must give two different files.
            const auto file = manager->findPresetFile (c.reference);
            EXPECT_EQ (file, root().getChildFile (c.path));
            // After this reset, a load that fails or does nothing leaves 0, which matches no row
            // of the table.
            TestUtils::setReal (processor, "tubeMix", 0.0f);
            manager->loadPresetFile (file);
            EXPECT_FLOAT_EQ (TestUtils::real (processor, "tubeMix"), value++);
        }

        // Where a non-ASCII letter sorts depends on the C library's locale;
        // the ASCII leaves have a fixed order.
        auto userLeaves = namesOf (groups.groups.at ("User"), true);
        // Drops leaves that begin with a character outside ASCII. The empty check comes first so
        // that the first character is read only where there is one.
        userLeaves.erase (std::remove_if (userLeaves.begin(), userLeaves.end(),
                                          [] (const juce::String& leaf) { return ! leaf.isEmpty() && leaf[0] > 127; }),
                          userLeaves.end());
        // Letter case is ignored and digits count as numbers, so "take 3" stands between "Take 2"
        // and "Take 10". The leading space of " Leading" does not move it to the front: it sorts
        // among the names beginning with L.
        EXPECT_EQ (userLeaves, (std::vector<juce::String> { "Back\\slash", "Both", "Both.KEL", "Inner", "Kick", "Lead...Soft",
                                                            " Leading", "Mix: Bright", "Mixed.Kel", "Old.kelvin.KEL",
                                                            "Take 2", "take 3", "Take 10", "Trailing ", "Twice.kel.kel" }));
        // "Kick" from the inner folder joined this group, and the default still comes first.
        EXPECT_EQ (namesOf (groups.groups.at ("Factory"), true).front(), "Default");
        // The folder's exact name decides: anything below "Factory" is a factory preset, at any
        // depth.
        EXPECT_TRUE (find ("Factory/Drums/Kick")->isFactory);
        EXPECT_FALSE (find ("user/Lower")->isFactory);
    }

    // Rows of one group that would read alike show the path below the
    // group's folder, at any depth; leaves that differ in letter case already
    // read apart. The menu's order is one total order: every listed
    // reference is found where menuLess places it, so a reference that is no
    // longer listed is placed by the same rule.
    TEST_F (PresetListTest, RowsThatReadAlikeAndTheMenuOrder)
    {
        // The paths give User two pairs with the same leaf, one of them two folders down, and a
        // pair that differs only in letter case. Factory gets a "Kick" of its own, to show that
        // rows are compared within their group only.
        for (const auto* path : { "User/Kick.kel", "User/kick.kel", "User/A/Snare.kel", "User/B/Snare.kel", "User/A/X/Hat.kel",
                                  "User/B/X/Hat.kel", "Factory/Drums/Kick.kel", "bass/Sub.kel", "Loose.kel", "Alone.kel" })
            writePreset (root().getChildFile (path), 1.0f);
        list.rebuildPresetList();

        const auto groups = list.groupPresetList();
        // Rows are ordered by their leaf, not by the longer text shown: "A/Snare" comes after
        // "kick" because Snare sorts after Kick. The path shown settles the order only between
        // equal leaves.
        EXPECT_EQ (namesOf (groups.groups.at ("User"), true),
                   (std::vector<juce::String> { "A/X/Hat", "B/X/Hat", "Kick", "kick", "A/Snare", "B/Snare" }));
        const auto factoryRows = namesOf (groups.groups.at ("Factory"), true);
        EXPECT_EQ (std::count (factoryRows.begin(), factoryRows.end(), "Kick"), 1) << "the only Kick of its group: its leaf alone";

        std::vector<juce::String> order, sectionFolders;
        // Joins the sections into one sequence, which is the order the search below relies on.
        for (const auto& section : list.menuSections())
        {
            sectionFolders.push_back (section.folder);
            for (const auto& entry : section.entries)
                order.push_back (entry.name);
        }
        // Factory leads, the other folders follow without regard to letter case, so "bass" comes
        // before "User", and the loose presets come last under an empty folder name.
        EXPECT_EQ (sectionFolders, (std::vector<juce::String> { "Factory", "bass", "User", "" }));
        EXPECT_EQ (order.front(), "Factory/Default");
        // Grouping neither loses an entry nor lists one twice.
        EXPECT_EQ (order.size(), list.presetEntries.size());
        for (size_t i = 0; i < order.size(); ++i)
        {
            // lower_bound gives the first position whose entry is not less than the one sought. If
            // two neighbours such as "User/Kick" and "User/kick" were held equal, the second would
            // be found at the place of the first. Finding each at its own index therefore shows
            // that no two references tie.
            EXPECT_EQ (std::lower_bound (order.begin(), order.end(), order[i], PresetList::menuLess) - order.begin(), (long) i) << order[i];
            // A strict order never puts an element before itself; the standard algorithms depend
            // on that.
            EXPECT_FALSE (PresetList::menuLess (order[i], order[i])) << order[i];
        }
    }

    // A file named only ".kel" lying directly in the root lists with an
    // empty reference, which stays loose.
    TEST_F (PresetListTest, BareExtensionInTheRootIsALooseEmptyName)
    {
        PresetTest::writeText (root().getChildFile (".kel"), "x");
        list.rebuildPresetList();

        ASSERT_FALSE (list.presetEntries.empty());
        // The reference is "./" with nothing after it, and only the name shown is empty. It sorts
        // ahead of every "Factory/" entry.
        EXPECT_EQ (list.presetEntries.front().name, "./");
        EXPECT_EQ (namesOf (list.groupPresetList().loose, true), std::vector<juce::String> { "" });
        // Even this shortest reference leads back to its file.
        EXPECT_EQ (manager->findPresetFile ("./"), root().getChildFile (".kel"));
    }

    // The current root hides the same reference in an older root; letter
    // case keeps references apart; a legacy-only preset loads from its root.
    TEST_F (PresetListTest, LegacyRootsAndDuplicates)
    {
        // Two older roots besides the current one, for the user and for the whole machine. The
        // values 1 to 7 written below tell which file a reference ends up at.
        const auto userLegacy = sandbox.legacyRoot (sandbox.user);
        const auto commonLegacy = sandbox.legacyRoot (sandbox.common);
        writePreset (root().getChildFile ("User/Shared.kel"), 1.0f);
        writePreset (userLegacy.getChildFile ("User/Shared.kel"), 2.0f);
        writePreset (commonLegacy.getChildFile ("User/Shared.kel"), 3.0f);
        writePreset (userLegacy.getChildFile ("User/shared.kel"), 4.0f);
        writePreset (commonLegacy.getChildFile ("User/Only Common.KEL"), 5.0f);
        writePreset (userLegacy.getChildFile ("Old Loose.kel"), 6.0f);
        // Has the same reference as a preset in the current root, so it must add no second entry.
        writePreset (userLegacy.getChildFile ("Factory/Default.kel"), 7.0f);

        list.rebuildPresetList();
        // Compares exact spelling, so "User/Shared" and "User/shared" are counted apart.
        const auto count = [this] (const juce::String& name)
        {
            return std::count_if (list.presetEntries.begin(), list.presetEntries.end(),
                                  [&] (const PresetEntry& e) { return e.name == name; });
        };
        EXPECT_EQ (count ("User/Shared"), 1);
        EXPECT_EQ (count ("User/shared"), 1);
        EXPECT_EQ (count ("User/Only Common.KEL"), 1);
        EXPECT_EQ (count ("./Old Loose"), 1);
        EXPECT_EQ (count ("Factory/Default"), 1);
        // Seven files were written but only four references are new: two of the three
        // "User/Shared" files are hidden, and so is the older "Factory/Default".
        EXPECT_EQ (list.presetEntries.size(), std::size (PresetTest::factoryPresets) + 4);

        // "User/Shared" has to give 1, the value in the current root, and not the 2 or 3 of the
        // older ones. The other three exist only in an older root.
        const std::pair<const char*, float> loads[] = {
            { "User/Shared", 1.0f }, { "User/shared", 4.0f }, { "User/Only Common.KEL", 5.0f }, { "./Old Loose", 6.0f },
        };
        for (const auto& [reference, value] : loads)
        {
            TestUtils::setReal (processor, "tubeMix", 0.0f);
            manager->loadPresetFile (manager->findPresetFile (reference));
            EXPECT_FLOAT_EQ (TestUtils::real (processor, "tubeMix"), value) << reference;
        }
    }

    // No preset file anywhere, or no root at all: an empty list that still
    // groups into the one "Default" row.
    TEST_F (PresetListTest, EmptyOrMissingLibrary)
    {
        // The second pass goes on from what the first left behind: first the only folder with
        // presets is removed, then the root itself.
        for (const auto removeRoot : { false, true })
        {
            SCOPED_TRACE (removeRoot ? "no root" : "empty root");
            if (removeRoot)
                root().deleteRecursively();
            else
                root().getChildFile ("Factory").deleteRecursively();

            list.rebuildPresetList();
            // A scan that finds nothing still counts as done, so an empty list can be told from
            // one that was never built.
            EXPECT_TRUE (list.presetListBuilt);
            EXPECT_TRUE (list.presetEntries.empty());

            const auto groups = list.groupPresetList();
            EXPECT_TRUE (groups.groups.empty());
            // The one row comes from the grouping, not from the scan: presetEntries stays empty
            // while the menu still has something to offer.
            ASSERT_EQ (groups.loose.size(), 1u);
            EXPECT_EQ (groups.loose[0].name, "Default");
            EXPECT_EQ (groups.loose[0].displayName, "Default");
            EXPECT_TRUE (groups.loose[0].isFactory);
            EXPECT_EQ (PresetList::findDefaultPresetEntry (list.presetEntries), "Default");
        }
    }

    // Without a preset manager nothing is scanned and the list keeps what it
    // had.
    TEST (PresetListWithoutManager, LeavesTheListAlone)
    {
        PresetList list (nullptr);
        // An entry put in by hand shows whether the rebuild clears the list before it finds that
        // there is no manager.
        list.presetEntries = entriesNamed ({ "User/Kept" });
        list.rebuildPresetList();
        EXPECT_FALSE (list.presetListBuilt);
        EXPECT_EQ (namesOf (list.presetEntries), std::vector<juce::String> { "User/Kept" });
        EXPECT_EQ (PresetList::presetScanRoot (nullptr), juce::File());
    }

    // A folder link back up the tree is not followed again; a link to a
    // folder elsewhere is.
    TEST_F (PresetListTest, LinkedFoldersAndCyclesTerminate)
    {
        // Lies beside the preset root and not below it, so the scan can reach it only through the
        // link made further down.
        const auto outside = sandbox.base.getChildFile ("elsewhere");
        writePreset (outside.getChildFile ("Away.kel"), 1.0f);
        writePreset (root().getChildFile ("User/Sub/Here.kel"), 2.0f);
        // The file the call is made on is the target, and the argument is where the link is
        // placed. This one leads from inside User back to User, the next from User to the whole
        // root.
        ASSERT_TRUE (root().getChildFile ("User").createSymbolicLink (root().getChildFile ("User/Sub/Loop"), true));
        ASSERT_TRUE (root().createSymbolicLink (root().getChildFile ("User/Up"), true));
        ASSERT_TRUE (outside.createSymbolicLink (root().getChildFile ("User/Linked"), true));

        list.rebuildPresetList();
        std::vector<juce::String> user;
        for (const auto& e : list.presetEntries)
            if (e.name.startsWith ("User/"))
                user.push_back (e.name);
        // A preset reached through a link is listed under the link's path, not the path of the
        // folder it leads to.
        EXPECT_EQ (user, (std::vector<juce::String> { "User/Linked/Away", "User/Sub/Here" }));
        // Following "Up" would list the factory presets a second time below "User/Up", and this
        // count would catch it.
        EXPECT_EQ (list.presetEntries.size(), std::size (PresetTest::factoryPresets) + 2);
    }

    // Tries the comparison on pairs, mostly in both directions, and then the sorting inside the
    // groups. Where both directions give false, as for "Same" and "same", the two count as equal,
    // which a strict weak ordering allows.
    TEST (PresetOrders, NaturalOrderAndGroupOrder)
    {
        struct Case
        {
            PresetEntry a, b;
            bool defaultFirst;
            bool less;
        };
        // Reference and shown name are given apart because an entry in a group shows only its
        // leaf, while the default is recognised by its whole reference.
        const auto e = [] (const char* name, const char* shown) { return PresetEntry { name, shown, false }; };
        const Case cases[] = {
            { e ("User/Take 2", "Take 2"), e ("User/Take 10", "Take 10"), false, true },
            { e ("User/Take 10", "Take 10"), e ("User/Take 2", "Take 2"), false, false },
            { e ("User/alpha", "alpha"), e ("User/Beta", "Beta"), false, true },            // letter case ignored
            { e ("User/Beta", "Beta"), e ("User/alpha", "alpha"), false, false },
            { e ("User/Same", "Same"), e ("User/same", "same"), false, false },             // held equal
            { e ("User/same", "same"), e ("User/Same", "Same"), false, false },
            { e ("Factory/Default", "Default"), e ("Factory/Bass", "Bass"), true, true },   // the default first
            { e ("Factory/Bass", "Bass"), e ("Factory/Default", "Default"), true, false },
            { e ("factory/DEFAULT", "DEFAULT"), e ("factory/Bass", "Bass"), true, true },   // in any letter case
            { e ("Factory/Default", "Default"), e ("Factory/Bass", "Bass"), false, false }, // only when asked
            { e ("User/Default", "Default"), e ("User/Bass", "Bass"), true, false },        // only that reference
            { e ("Factory/Default", "Default"), e ("factory/default", "default"), true, false },
        };
        for (const auto& c : cases)
            EXPECT_EQ (presetEntryLess (c.a, c.b, c.defaultFirst), c.less)
                << c.a.name << " < " << c.b.name << " (default first: " << c.defaultFirst << ")";

        // The flat list sorts whole references; the group of "factory" in
        // lower case still puts its default first.
        PresetList list (nullptr);
        list.presetEntries = entriesNamed ({ "User/Take 10", "factory/Zed", "User/take 2", "factory/default", "Loose 10",
                                             "Loose 9", "Other/Default" });
        // The entries were set by hand, out of order and without a rebuild, so the order inside
        // the groups is the work of groupPresetList itself.
        const auto groups = list.groupPresetList();
        EXPECT_EQ (namesOf (groups.groups.at ("factory"), true), (std::vector<juce::String> { "default", "Zed" }));
        EXPECT_EQ (namesOf (groups.groups.at ("User"), true), (std::vector<juce::String> { "take 2", "Take 10" }));
        EXPECT_EQ (namesOf (groups.groups.at ("Other"), true), std::vector<juce::String> { "Default" });
        // Names without a slash land among the loose presets, and there too 9 comes before 10,
        // although the entries were given the other way round.
        EXPECT_EQ (namesOf (groups.loose), (std::vector<juce::String> { "Loose 9", "Loose 10" }));
    }

    // The folder is the part before the first slash and the leaf the part after the last. A
    // reference splits only if both are non-empty and the folder is not ".", which marks a preset
    // loose in the root.
    TEST (PresetReferences, SplitPresetPath)
    {
        struct Case
        {
            const char* reference;
            bool splits;
            const char* folder;
            const char* leaf;
        };
        const Case cases[] = {
            { "Factory/Default", true, "Factory", "Default" },
            { "Factory/Drums/Kick", true, "Factory", "Kick" },   // inner folders dropped
            { "User/a/b/c", true, "User", "c" },
            { "Default", false, "", "" },
            { "", false, "", "" },
            { "/Default", false, "", "" },
            { "User/", false, "", "" },
            { "User/Sub/", false, "", "" },                      // empty leaf after a second folder
            { "/", false, "", "" },
            { "User//x", true, "User", "x" },
            { "./Warm", false, "", "" },                         // loose in the root
        };
        for (const auto& c : cases)
        {
            // Filled beforehand, so a split that succeeds without writing its results is noticed.
            juce::String folder = "stale", leaf = "stale";
            EXPECT_EQ (PresetList::splitPresetPath (c.reference, folder, leaf), c.splits) << c.reference;
            // For a reference that does not split, only the return value is checked; callers
            // should not rely on what the two strings then hold.
            if (c.splits)
            {
                EXPECT_EQ (folder, c.folder) << c.reference;
                EXPECT_EQ (leaf, c.leaf) << c.reference;
            }
        }
    }

    // Covers the choice from a preferred match down to an empty list. Only a whole reference
    // counts as the default: "User/Default" is returned for being first, not for its leaf. Of two
    // spellings that both match, the earlier entry is taken.
    TEST (PresetReferences, FindDefaultPresetEntry)
    {
        struct Case
        {
            std::vector<PresetEntry> entries;
            const char* expected;
        };
        // The empty list still yields a name, the same "Default" that the grouping shows as its
        // single row.
        const Case cases[] = {
            { entriesNamed ({ "User/A", "Factory/Default", "Default" }), "Factory/Default" },
            { entriesNamed ({ "User/A", "factory/default" }), "factory/default" },   // as the entry spells it
            { entriesNamed ({ "User/A", "DEFAULT", "default" }), "DEFAULT" },
            { entriesNamed ({ "User/Default", "User/A" }), "User/Default" },        // no default: the first entry
            { entriesNamed ({}), "Default" },
        };
        for (const auto& c : cases)
            EXPECT_EQ (PresetList::findDefaultPresetEntry (c.entries), c.expected);
    }
}
