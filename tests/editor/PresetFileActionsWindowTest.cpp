#include "tests/editor/PresetMenuWindowFixture.h"
#include "tests/support/ReadOnlyFolder.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <functional>

// Save and delete act on the file the user named, and on no other: driven
// through the window's own menu rows, name dialog and questions. The delete
// cases change the folder while the question is open, because the claim is
// about the moment of the answer.
using namespace PresetMenuTest;

namespace
{
    struct PresetFileActions : PresetMenuWindow
    {
        juce::File root() const { return processor->presetManager->presetRoot; }
        juce::File kelvane() const { return root().getParentDirectory().getParentDirectory(); }

        static juce::String goneText (const juce::String& shown)
        {
            return "\"" + shown + "\" is no longer there. Nothing was deleted.";
        }

        static juce::String changedText (const juce::String& shown)
        {
            return "\"" + shown + "\" has changed since you were asked. Nothing was deleted.";
        }

        static juce::String deleteQuestion (const juce::String& shown)
        {
            return "Are you sure you want to permanently delete\n\"" + shown + "\"?";
        }

        // User/Warm (a user preset holding tubeMix 42) chosen from its row
        // and asked about; `change` acts while the question is open, and the
        // question is answered with DELETE.
        void answerDeleteOfWarmAfter (const std::function<void()>& change)
        {
            auto& e = *editor;
            e.folderOpenState["Factory"] = false;
            e.rebuildPresetList();
            ASSERT_TRUE (chooseRow (e, "Warm"));
            ASSERT_TRUE (chooseDeleteRow (e));
            EXPECT_EQ (questionText (e), deleteQuestion ("User/Warm"));
            change();
            ASSERT_TRUE (confirm (e));
        }

        // The active slot still holds User/Warm and its settings.
        void keptWarm()
        {
            EXPECT_EQ (processor->getSlotPresetName (0), "User/Warm");
            EXPECT_EQ (editor->presetDisplay.getButtonText(), " Warm ");
            EXPECT_NEAR (tubeMix(), 42.0f, 1.0e-3f);
        }

        // Each typed name writes `written` (below the preset root) without a
        // question while that file is not there, and leaves `existing` as it
        // was; the display and the slot name the written file. Typed again,
        // the question is about that same file, under the name the display shows.
        struct SaveCase { const char* typed; const char* written; const char* shown; };
        void savesBesideAnExistingPreset (const char* existingPath, std::initializer_list<SaveCase> cases)
        {
            ScopedPresetFiles files (root());
            const auto existing = files.writePreset (existingPath, 42.0f);
            const auto existingText = existing.loadFileAsString();
            auto& e = *editor;
            e.folderOpenState["Factory"] = false;

            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.typed);
                const auto written = root().getChildFile (c.written);
                files.made.push_back (written);

                setReal (ParamIds::tubeMix, 17.0f);
                ASSERT_TRUE (saveAs (e, c.typed));
                EXPECT_EQ (questionText (e), "");
                EXPECT_EQ (existing.loadFileAsString(), existingText);
                ASSERT_TRUE (written.existsAsFile());
                EXPECT_NEAR (fileValue (written, ParamIds::tubeMix), 17.0f, 1.0e-3f);
                EXPECT_EQ (e.presetDisplay.getButtonText(), " " + juce::String (c.shown) + " ");
                EXPECT_EQ (processor->presetManager->findPresetFile (processor->getSlotPresetName (0)), written);
                EXPECT_EQ (tickedRows (e), juce::StringArray { c.shown });

                setReal (ParamIds::tubeMix, 18.0f);
                ASSERT_TRUE (saveAs (e, c.typed));
                EXPECT_EQ (questionText (e), "\"" + juce::String (c.shown) + "\" already exists. Overwrite it?");
                ASSERT_TRUE (cancel (e));
                EXPECT_NEAR (fileValue (written, ParamIds::tubeMix), 17.0f, 1.0e-3f);
                EXPECT_EQ (existing.loadFileAsString(), existingText);
            }
        }
    };
}

// A name that ends in the extension twice (a dot after it or not) is a
// preset of its own, "Warm.kel", beside "Warm": never written over it
// unasked. The extension and a trailing dot ask about "Warm" itself.
TEST_F (PresetFileActions, SaveOfANameEndingInTheExtensionTwiceWritesTheFileItAskedAbout)
{
    savesBesideAnExistingPreset ("User/Warm.kel", { { "Warm.kel.kel.", "User/Warm.kel.kel", "Warm.kel.kel" },
                                                    { "Warm.kel.kel.kel", "User/Warm.kel.kel.kel", "Warm.kel.kel.kel" } });

    ScopedPresetFiles files (root());
    const auto warm = files.writePreset ("User/Warm.kel", 42.0f);
    const auto warmText = warm.loadFileAsString();
    ASSERT_TRUE (saveAs (*editor, "Warm.kel."));
    EXPECT_EQ (questionText (*editor), "\"User/Warm\" already exists. Overwrite it?");   // not the preset on screen
    ASSERT_TRUE (cancel (*editor));
    EXPECT_EQ (warm.loadFileAsString(), warmText);
}

// The extension in capitals inside the name: a preset of its own beside a
// user preset whose file carries the capital extension.
TEST_F (PresetFileActions, SaveOfANameWithTheExtensionInCapitalsInsideWritesTheFileItAskedAbout)
{
    savesBesideAnExistingPreset ("User/Warm.KEL", { { "Warm.KEL.kel.", "User/Warm.KEL.kel", "Warm.KEL.kel" } });
}

// A row of an older version's folder whose file goes away, before the
// question or while it is open: the user is told, and the look-alike in the
// current folder stays; the slot keeps its preset. A project naming it,
// reloaded once it is gone, names the look-alike in its own spelling
// instead, and is compared with it: nothing then asks about the gone file.
TEST_F (PresetFileActions, DeleteOfAnOldFoldersRowWhoseFileWentAwayDeletesNothing)
{
    ScopedPresetFiles current (root()), old (kelvane());
    const auto currentFile = current.writePreset ("Bass/Warm.kel", 42.0f);
    const auto currentText = currentFile.loadFileAsString();
    auto& e = *editor;
    e.folderOpenState["Factory"] = false;

    enum class Gone { beforeTheQuestion, whileAsked, beforeTheProjectReloads };
    for (const auto gone : { Gone::beforeTheQuestion, Gone::whileAsked, Gone::beforeTheProjectReloads })
    {
        SCOPED_TRACE ((int) gone);
        const auto oldFile = old.writePreset ("Kelvane QOR/Presets/Bass/Warm.KEL", 77.0f);
        e.rebuildPresetList();
        setReal (ParamIds::tubeMix, 3.0f);
        ASSERT_TRUE (chooseRow (e, "Warm.KEL"));
        ASSERT_NEAR (tubeMix(), 77.0f, 1.0e-3f);

        if (gone == Gone::beforeTheProjectReloads)
        {
            juce::MemoryBlock project;
            processor->getStateInformation (project);
            ASSERT_TRUE (chooseRow (e, "Warm"));
            ASSERT_TRUE (oldFile.deleteFile());
            processor->setStateInformation (project.getData(), (int) project.getSize());
            EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetDisplay.getButtonText() == " Warm * "; }));
            EXPECT_EQ (processor->getSlotPresetName (0), "Bass/Warm");
            EXPECT_NEAR (tubeMix(), 77.0f, 1.0e-3f);
            EXPECT_EQ (currentFile.loadFileAsString(), currentText);
            continue;
        }
        if (gone == Gone::beforeTheQuestion)
        {
            ASSERT_TRUE (oldFile.deleteFile());
        }
        ASSERT_TRUE (chooseDeleteRow (e));
        if (gone == Gone::whileAsked)
        {
            EXPECT_EQ (questionText (e), deleteQuestion ("Bass/Warm.KEL"));
            ASSERT_TRUE (oldFile.deleteFile());
            ASSERT_TRUE (confirm (e));
        }
        EXPECT_EQ (questionText (e), goneText ("Bass/Warm.KEL"));
        ASSERT_TRUE (confirm (e));

        EXPECT_EQ (currentFile.loadFileAsString(), currentText);
        EXPECT_EQ (processor->getSlotPresetName (0), "Bass/Warm.KEL");
        EXPECT_NEAR (tubeMix(), 77.0f, 1.0e-3f);
    }
}

// Another file renamed onto the asked path while the question is open, byte
// for byte the same: not the file asked about, so it stays, and the user is told.
TEST_F (PresetFileActions, DeleteOfAFileReplacedWhileAskedDeletesNothing)
{
    ScopedPresetFiles files (root());
    const auto warm = files.writePreset ("User/Warm.kel", 42.0f);
    answerDeleteOfWarmAfter ([&]
    {
        const auto alike = files.write ("User/Other.kel", warm.loadFileAsString());
        ASSERT_EQ (std::rename (alike.getFullPathName().toRawUTF8(), warm.getFullPathName().toRawUTF8()), 0);
    });
    EXPECT_EQ (questionText (*editor), changedText ("User/Warm"));
    ASSERT_TRUE (confirm (*editor));

    EXPECT_TRUE (warm.existsAsFile());
    keptWarm();
}

// A folder put in the file's place while the question is open: nothing is
// deleted, the user is told, and the slot does not move to the default.
TEST_F (PresetFileActions, DeleteOfAFileTurnedIntoAFolderWhileAskedDeletesNothing)
{
    ScopedPresetFiles files (root());
    const auto warm = files.writePreset ("User/Warm.kel", 42.0f);
    answerDeleteOfWarmAfter ([&]
    {
        ASSERT_TRUE (warm.deleteFile());
        ASSERT_TRUE (warm.createDirectory());
    });
    EXPECT_EQ (questionText (*editor), changedText ("User/Warm"));
    ASSERT_TRUE (confirm (*editor));

    EXPECT_TRUE (warm.isDirectory());
    keptWarm();
}

// Both slots hold the same user preset and A deletes it: a delete from B
// tells the user the preset is gone, and B keeps its preset and settings,
// marked, as no file gives them now.
TEST_F (PresetFileActions, DeleteFromTheOtherSlotOfAPresetAlreadyDeletedTellsTheUser)
{
    ScopedPresetFiles files (root());
    const auto warm = files.writePreset ("User/Warm.kel", 42.0f);
    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();
    ASSERT_TRUE (chooseRow (e, "Warm"));
    click (e, centreOf (e, e.slotBButton));
    ASSERT_FALSE (processor->isStateA.load());
    ASSERT_TRUE (chooseRow (e, "Warm"));
    click (e, centreOf (e, e.slotAButton));
    ASSERT_TRUE (processor->isStateA.load());

    ASSERT_TRUE (chooseDeleteRow (e));
    EXPECT_EQ (questionText (e), deleteQuestion ("User/Warm"));
    ASSERT_TRUE (confirm (e));
    EXPECT_FALSE (warm.exists());
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");

    click (e, centreOf (e, e.slotBButton));
    ASSERT_FALSE (processor->isStateA.load());
    ASSERT_NEAR (tubeMix(), 42.0f, 1.0e-3f);
    ASSERT_TRUE (chooseDeleteRow (e));
    EXPECT_EQ (questionText (e), goneText ("User/Warm"));
    ASSERT_TRUE (confirm (e));

    EXPECT_EQ (processor->getSlotPresetName (1), "User/Warm");
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Warm * ");
    EXPECT_NEAR (tubeMix(), 42.0f, 1.0e-3f);
}

// A link in the older version's folder that leads into the current folder,
// to a preset file or to a folder of presets: the row is listed from the old
// folder, so neither the link nor the current preset it leads to is deleted.
TEST_F (PresetFileActions, DeleteOfARowReachedThroughALinkInAnOldFolderDeletesNothing)
{
    struct Case { const char* what; const char* linkPath; const char* leadsTo; const char* row; const char* reference; };
    const Case cases[] = {
        { "file link", "Kelvane QOR/Presets/Bass/Linked.kel", "Bass/Warm.kel", "Linked", "Bass/Linked" },
        { "folder link", "Kelvane QOR/Presets/Linked", "Bass", "Warm", "Linked/Warm" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ScopedPresetFiles current (root()), old (kelvane());
        const auto warm = current.writePreset ("Bass/Warm.kel", 42.0f);
        old.writePreset ("Kelvane QOR/Presets/Bass/Other.kel", 77.0f);
        const auto link = kelvane().getChildFile (c.linkPath);
        ASSERT_TRUE (root().getChildFile (c.leadsTo).createSymbolicLink (link, true));
        old.made.push_back (link);

        auto& e = *editor;
        e.folderOpenState["Factory"] = false;
        e.rebuildPresetList();
        setReal (ParamIds::tubeMix, 3.0f);
        ASSERT_TRUE (clickMenuRow (e, [&] (const KelDialog::PresetListItem& row) { return row.key == c.reference; }));
        ASSERT_NEAR (tubeMix(), 42.0f, 1.0e-3f);

        ASSERT_TRUE (chooseDeleteRow (e));
        EXPECT_EQ (questionText (e), deleteQuestion (c.reference));
        ASSERT_TRUE (confirm (e));
        EXPECT_EQ (questionText (e), "Only your own presets in the preset folder can be deleted.");
        ASSERT_TRUE (confirm (e));

        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_TRUE (warm.existsAsFile());
        EXPECT_EQ (processor->getSlotPresetName (0), c.reference);
    }
}

// The host restores a project while the question is open, and the slot now
// holds another preset: the preset asked about is deleted, and the restored
// slot keeps its preset and settings.
TEST_F (PresetFileActions, DeleteAnsweredAfterAHostRestoreLeavesTheRestoredSlotAlone)
{
    ScopedPresetFiles files (root());
    const auto warm = files.writePreset ("User/Warm.kel", 42.0f);
    files.writePreset ("User/Cold.kel", 55.0f);
    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();
    ASSERT_TRUE (chooseRow (e, "Cold"));
    juce::MemoryBlock project;
    processor->getStateInformation (project);

    answerDeleteOfWarmAfter ([&]
    {
        processor->setStateInformation (project.getData(), (int) project.getSize());
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetDisplay.getButtonText() == " Cold "; }));
    });

    EXPECT_FALSE (warm.exists());
    EXPECT_EQ (processor->getSlotPresetName (0), "User/Cold");
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Cold ");
    EXPECT_NEAR (tubeMix(), 55.0f, 1.0e-3f);
}

// A row of an older version's folder whose file went away after the menu was
// listed: choosing it, or stepping onto it, loads nothing under its name, in
// particular not the look-alike in the current folder.
TEST_F (PresetFileActions, ARowWhoseFileWentAwayLoadsNoLookAlike)
{
    ScopedPresetFiles current (root()), old (kelvane());
    current.writePreset ("Bass/Warm.kel", 42.0f);
    current.writePreset ("Bass/Other.kel", 10.0f);
    const auto oldFile = old.writePreset ("Kelvane QOR/Presets/Bass/Warm.KEL", 77.0f);
    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();
    ASSERT_TRUE (chooseRow (e, "Other"));
    ASSERT_TRUE (oldFile.deleteFile());

    // The menu still lists the row (it was built before the file went); the
    // click on it is taken and closes the menu, and loads nothing.
    ASSERT_TRUE (chooseRow (e, "Warm.KEL"));
    EXPECT_EQ (processor->getSlotPresetName (0), "Bass/Other");
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Other ");
    EXPECT_NEAR (tubeMix(), 10.0f, 1.0e-3f);

    // ">" from "Bass/Warm" passes over the entry after it, whose file is
    // gone, and loads the one after that.
    const auto order = menuOrder (e);
    const auto gone = std::find (order.begin(), order.end(), "Bass/Warm.KEL");
    ASSERT_TRUE (gone != order.begin() && gone != order.end());
    ASSERT_EQ (*std::prev (gone), "Bass/Warm");
    const auto next = std::next (gone) != order.end() ? *std::next (gone) : order.front();
    const auto nextFile = processor->presetManager->findPresetFile (next);
    ASSERT_TRUE (nextFile.existsAsFile()) << next;

    ASSERT_TRUE (chooseRow (e, "Warm"));
    ASSERT_EQ (processor->getSlotPresetName (0), "Bass/Warm");
    ASSERT_NEAR (tubeMix(), 42.0f, 1.0e-3f);
    click (e, centreOf (e, e.nextPresetButton));
    EXPECT_EQ (processor->getSlotPresetName (0), next);
    EXPECT_EQ (e.presetDisplay.getButtonText(), " " + next.fromLastOccurrenceOf ("/", false, false) + " ");
    EXPECT_NEAR (tubeMix(), fileValue (nextFile, ParamIds::tubeMix), 1.0e-3f);
}

// The user folder is a link to a folder elsewhere (a synced one): a preset
// in it is the user's own and goes, from where the link leads. A folder of
// the preset folder that links into an older version's folder is that
// version's: its preset stays.
TEST_F (PresetFileActions, DeleteInALinkedUserFolderRemovesThePreset)
{
    const auto user = root().getChildFile ("User");
    const auto synced = kelvane().getChildFile ("Synced User");
    ASSERT_TRUE (user.moveFileTo (synced));
    const juce::ScopeGuard restoreUserFolder { [&]
    {
        user.deleteFile();
        synced.moveFileTo (user);
    } };
    ASSERT_TRUE (synced.createSymbolicLink (user, true));

    ScopedPresetFiles files (root());
    const auto warm = files.writePreset ("User/Warm.kel", 42.0f);
    ASSERT_TRUE (synced.getChildFile ("Warm.kel").existsAsFile());
    answerDeleteOfWarmAfter ([] {});

    EXPECT_EQ (questionText (*editor), "");
    EXPECT_FALSE (synced.getChildFile ("Warm.kel").exists());
    EXPECT_TRUE (user.isSymbolicLink());
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
    EXPECT_EQ (editor->presetDisplay.getButtonText(), " Default ");

    ScopedPresetFiles old (kelvane());
    const auto deep = old.writePreset ("Kelvane QOR/Presets/Bass/Deep.kel", 66.0f);
    const auto link = root().getChildFile ("Linked Old");
    ASSERT_TRUE (deep.getParentDirectory().createSymbolicLink (link, true));
    files.made.push_back (link);
    auto& e = *editor;
    e.rebuildPresetList();
    ASSERT_TRUE (clickMenuRow (e, [] (const KelDialog::PresetListItem& row) { return row.key == "Linked Old/Deep"; }));
    ASSERT_NEAR (tubeMix(), 66.0f, 1.0e-3f);
    ASSERT_TRUE (chooseDeleteRow (e));
    ASSERT_TRUE (confirm (e));
    EXPECT_EQ (questionText (e), "Only your own presets in the preset folder can be deleted.");
    ASSERT_TRUE (confirm (e));
    EXPECT_TRUE (deep.existsAsFile());
    EXPECT_EQ (processor->getSlotPresetName (0), "Linked Old/Deep");
}

// The user folder takes no new file (a read-only mount, a folder without
// write permission): saving over a preset there, or a new one, says so, as
// every refused write does, and leaves the folder as it was. The slot keeps
// its preset and its mark.
TEST_F (PresetFileActions, SaveIntoAReadOnlyUserFolderSaysNoWriteAccess)
{
    ScopedPresetFiles files (root());
    const auto warm = files.writePreset ("User/Warm.kel", 42.0f);
    const auto warmText = warm.loadFileAsString();
    const auto user = root().getChildFile ("User");
    const ReadOnlyFolder readOnly (user);
    if (! readOnly.made())
        GTEST_SKIP() << ReadOnlyFolder::whyNot();

    auto& e = *editor;
    setReal (ParamIds::tubeMix, 17.0f);
    struct Case { const char* typed; bool exists; };
    for (const auto& c : { Case { "Warm", true }, Case { "Fresh", false } })
    {
        SCOPED_TRACE (c.typed);
        ASSERT_TRUE (saveAs (e, c.typed));
        if (c.exists)
        {
            // The slot names Default, so the question names the file with its folder.
            ASSERT_EQ (questionText (e), "\"User/Warm\" already exists. Overwrite it?");
            ASSERT_TRUE (confirm (e));
        }
        auto* notice = openQuestion (e);
        ASSERT_NE (notice, nullptr);
        EXPECT_EQ (notice->titleLabel.getText(), "No Write Access");
        EXPECT_EQ (notice->messageLabel.getText(), "This preset location is not writable. Check folder permissions.");
        ASSERT_TRUE (confirm (e));

        EXPECT_EQ (warm.loadFileAsString(), warmText);
        EXPECT_EQ (user.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);
        EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
        EXPECT_EQ (e.presetDisplay.getButtonText(), " Default * ");
    }
}
