#include "tests/editor/PresetFlowFixture.h"
#include "tests/editor/PresetMenuSupport.h"
#include "tests/ui/DialogTestSupport.h"

// The preset save and delete flows, headless: the dialogs are answered the
// way their buttons answer them.

namespace
{
    const juce::String invalidNameText ("That preset name is not valid on macOS/Windows. "
                                        "Remove reserved characters or trailing dots/spaces.");

    bool listed (const MorrowvaleQORAudioProcessorEditor& e, const juce::String& reference)
    {
        return std::any_of (e.presetEntries.begin(), e.presetEntries.end(),
                            [&] (const PresetEntry& entry) { return entry.name == reference; });
    }
}

// Type a name, get a preset: the file in the user folder, the slot named after
// it without the changed mark, the list and the menu's delete row knowing it.
// Saving the same name again asks first; cancel there keeps the old file.
TEST_F (PresetFlowFixture, SavesUnderTheTypedNameAndAsksBeforeOverwriting)
{
    auto& e = open();
    setReal (ParamIds::tubeMix, 55.0f);
    settle();
    ASSERT_EQ (display (e), " Default * ");

    e.savePresetAs();
    ASSERT_NE (nameDialog(), nullptr);
    EXPECT_EQ (nameDialog()->titleLabel.getText(), "Save Preset");
    EXPECT_EQ (nameDialog()->messageLabel.getText(), "Enter a name for the new preset");
    EXPECT_EQ (nameDialog()->textEditor.getText(), "My Preset");   // a factory preset proposes no name of its own
    saveAs ("Warm");

    EXPECT_TRUE (userFile ("Warm").existsAsFile());
    EXPECT_EQ (e.openDialogCount.load(), 0);
    EXPECT_EQ (processor->getSlotPresetName (0), "User/Warm");
    EXPECT_EQ (display (e), " Warm ");
    EXPECT_TRUE (listed (e, "User/Warm"));

    // The menu's delete row now acts: it asks about the new preset.
    e.togglePresetMenu();
    auto* box = e.presetCallout.getComponent();
    ASSERT_NE (box, nullptr);
    auto* menu = dynamic_cast<KelDialog::PresetCalloutContent*> (box->getChildComponent (0));
    ASSERT_NE (menu, nullptr);
    const auto& rows = menu->getVisibleRows();
    const auto deleteRow = std::find_if (rows.begin(), rows.end(), [] (const auto& row) { return row.kind == KelDialog::PresetListItemKind::deleteAction; });
    ASSERT_NE (deleteRow, rows.end());
    menu->listBoxItemClicked ((int) (deleteRow - rows.begin()), DialogTest::anyMouseEvent());
    ASSERT_NE (question(), nullptr);
    EXPECT_EQ (question()->messageLabel.getText(), "Are you sure you want to permanently delete\n\"User/Warm\"?");
    press (question()->cancelButton);
    settle();

    // Again under the same name: the proposed name is the preset's own.
    const auto firstSave = userFile ("Warm").loadFileAsString();
    // The save holds the window's dirty marks back for a moment; a user's
    // next move comes later than that.
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return ! e.isIgnoringDirtyChanges(); }));
    setReal (ParamIds::tubeMix, 20.0f);
    e.savePresetAs();
    ASSERT_NE (nameDialog(), nullptr);
    EXPECT_EQ (nameDialog()->textEditor.getText(), "Warm");
    saveAs ("  Warm ");
    ASSERT_NE (question(), nullptr);
    EXPECT_EQ (question()->titleLabel.getText(), "Overwrite Preset");
    EXPECT_EQ (question()->messageLabel.getText(), "\"Warm\" already exists. Overwrite it?");
    EXPECT_EQ (question()->confirmButton.getButtonText(), "OVERWRITE");
    EXPECT_EQ (e.openDialogCount.load(), 1);   // the name dialog went once the question was up

    press (question()->cancelButton);
    settle();
    EXPECT_EQ (e.openDialogCount.load(), 0);
    EXPECT_EQ (userFile ("Warm").loadFileAsString(), firstSave);
    EXPECT_EQ (display (e), " Warm * ");

    e.savePresetAs();
    saveAs ("Warm");
    ASSERT_NE (question(), nullptr);
    press (question()->confirmButton);
    EXPECT_NE (userFile ("Warm").loadFileAsString(), firstSave);
    EXPECT_EQ (display (e), " Warm ");
    EXPECT_EQ (e.openDialogCount.load(), 0);
}

// The name proposed for a save: the leaf of a user preset, also deep in a
// folder; the whole name of a loose preset; "My Preset" for a factory one.
TEST_F (PresetFlowFixture, ProposesTheActivePresetsOwnName)
{
    auto& e = open();
    const std::pair<const char*, const char*> cases[] = {
        { "User/Bass/Deep Sub", "Deep Sub" },
        { "Loose One", "Loose One" },
        { "Factory/Drums Big Rooms", "My Preset" },
        { "factory/Default", "My Preset" },
        { "", "My Preset" },
    };

    for (const auto& [active, proposed] : cases)
    {
        e.slotMirror[0].name = active;
        e.savePresetAs();
        ASSERT_NE (nameDialog(), nullptr) << active;
        EXPECT_EQ (nameDialog()->textEditor.getText(), proposed) << active;
        press (nameDialog()->cancelButton);
        EXPECT_EQ (e.openDialogCount.load(), 0);
    }
    EXPECT_TRUE (root().getChildFile ("User").findChildFiles (juce::File::findFiles, true, "*").isEmpty());
}

// A name that cleans to nothing never reaches the disk; the notice has a
// single button.
TEST_F (PresetFlowFixture, NameThatCleansToNothingIsRefused)
{
    auto& e = open();
    for (const auto* typed : { "<>?", " ... ", "CON", "" })
    {
        e.savePresetAs();
        saveAs (typed);
        ASSERT_NE (question(), nullptr) << typed;
        EXPECT_EQ (question()->titleLabel.getText(), "Invalid Name");
        EXPECT_EQ (question()->messageLabel.getText(), invalidNameText);
        EXPECT_FALSE (question()->cancelButton.isVisible());
        press (question()->confirmButton);
        EXPECT_EQ (e.openDialogCount.load(), 0);
    }
    EXPECT_TRUE (root().getChildFile ("User").findChildFiles (juce::File::findFiles, true, "*").isEmpty());
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
}

// Every way a save can fail has its own title and text; the store's own
// technical message is never shown, and the slot keeps its name and mark.
TEST_F (PresetFlowFixture, EverySaveFailureHasItsOwnNotice)
{
    auto& e = open();
    setReal (ParamIds::tapeMix, 30.0f);
    settle();
    ASSERT_EQ (display (e), " Default * ");

    struct Case { int code; const char* title; const char* message; };
    const Case cases[] = {
        { 1, "Invalid Name", nullptr },
        { 2, "Preset Folder Error", "The preset folder could not be created." },
        { 3, "No Write Access", "This preset location is not writable. Check folder permissions." },
        { 4, "Temporary File Error", "A temporary preset file could not be created." },
        { 5, "Write Error", "The preset data could not be written to disk." },
        { 6, "Commit Error", "The preset file could not replace the target file." },
        { 7, "Save Failed", "The preset could not be saved." },
    };

    for (const auto& c : cases)
    {
        e.storeUserPreset = [code = c.code] (const juce::String&, juce::String&) { return PresetResult { code, "technical detail" }; };
        e.savePresetAs();
        saveAs ("Warm");
        ASSERT_NE (question(), nullptr) << c.code;
        EXPECT_EQ (question()->titleLabel.getText(), c.title);
        EXPECT_EQ (question()->messageLabel.getText(), c.message != nullptr ? juce::String (c.message) : invalidNameText);
        EXPECT_EQ (question()->confirmButton.getButtonText(), "OK");
        EXPECT_FALSE (question()->cancelButton.isVisible());
        press (question()->confirmButton);

        EXPECT_EQ (e.openDialogCount.load(), 0);
        EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
        EXPECT_EQ (display (e), " Default * ");
    }

    // And one for real: a file where the user folder should be.
    e.storeUserPreset = nullptr;
    ASSERT_TRUE (root().getChildFile ("User").deleteRecursively());
    ASSERT_TRUE (root().getChildFile ("User").replaceWithText ("not a folder"));
    e.savePresetAs();
    saveAs ("Warm");
    ASSERT_NE (question(), nullptr);
    EXPECT_EQ (question()->titleLabel.getText(), "Preset Folder Error");
    press (question()->confirmButton);
    EXPECT_EQ (display (e), " Default * ");
}

// The slot the name was asked for is the one saved and renamed, even when
// the host switched slots while the dialog was open.
TEST_F (PresetFlowFixture, SaveGoesToTheSlotItWasAskedFor)
{
    auto& e = open();
    setReal (ParamIds::tubeMix, 66.0f);
    e.savePresetAs();
    ASSERT_NE (nameDialog(), nullptr);

    e.switchToSlot (1);   // a click or shortcut waits for the dialog
    EXPECT_TRUE (processor->isStateA.load());

    processor->switchToSlotB();   // the host did it anyway
    e.changeListenerCallback (processor.get());
    saveAs ("Slot A Sound");

    EXPECT_TRUE (processor->isStateA.load());
    EXPECT_EQ (processor->getSlotPresetName (0), "User/Slot A Sound");
    EXPECT_EQ (processor->getSlotPresetName (1), "Factory/Default");
    EXPECT_NEAR (real (ParamIds::tubeMix), 66.0f, 0.01f);
    EXPECT_TRUE (userFile ("Slot A Sound").loadFileAsString().contains ("66"));
}

// Factory presets and an empty name get a notice; nothing is deleted.
TEST_F (PresetFlowFixture, RefusesToDeleteWithoutAUserPreset)
{
    auto& e = open();
    const auto factoryFiles = root().getChildFile ("Factory").findChildFiles (juce::File::findFiles, true, "*").size();
    ASSERT_GT (factoryFiles, 0);

    const std::pair<const char*, const char*> cases[] = {
        { "Factory/Default", "Factory presets cannot be deleted." },
        { "FACTORY/Bass Presence", "Factory presets cannot be deleted." },
        { "", "No preset selected. Select a preset to delete." },
    };
    for (const auto& [active, message] : cases)
    {
        e.slotMirror[0].name = active;
        e.deleteSelectedPreset();
        ASSERT_NE (question(), nullptr) << active;
        EXPECT_EQ (question()->titleLabel.getText(), "Delete Preset");
        EXPECT_EQ (question()->messageLabel.getText(), message);
        EXPECT_FALSE (question()->cancelButton.isVisible());
        press (question()->confirmButton);
        EXPECT_EQ (e.openDialogCount.load(), 0);
    }
    EXPECT_EQ (root().getChildFile ("Factory").findChildFiles (juce::File::findFiles, true, "*").size(), factoryFiles);
}

// Deleting the active user preset asks with its full reference, removes the
// file, and moves the slot to the default; cancel leaves everything alone.
// A loose preset in the root goes the same way.
TEST_F (PresetFlowFixture, DeletingAUserPresetMovesTheSlotToTheDefault)
{
    writeUserPreset ("User/Gone", 33.0f);
    writeUserPreset ("Loose", 44.0f);
    auto& e = open();

    for (const auto* reference : { "User/Gone", "Loose" })
    {
        e.loadPresetEntry (reference);
        ASSERT_EQ (processor->getSlotPresetName (0), reference);
        const auto file = root().getChildFile (juce::String (reference) + ".kel");

        e.deleteSelectedPreset();
        ASSERT_NE (question(), nullptr);
        EXPECT_EQ (question()->messageLabel.getText(),
                   "Are you sure you want to permanently delete\n\"" + juce::String (reference) + "\"?");
        EXPECT_EQ (question()->confirmButton.getButtonText(), "DELETE");
        press (question()->cancelButton);
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (processor->getSlotPresetName (0), reference);

        e.deleteSelectedPreset();
        press (question()->confirmButton);
        EXPECT_FALSE (file.existsAsFile()) << reference;
        EXPECT_FALSE (listed (e, reference));
        EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
        EXPECT_EQ (display (e), " Default ");
        EXPECT_NEAR (real (ParamIds::tubeMix), param (ParamIds::tubeMix).convertFrom0to1 (param (ParamIds::tubeMix).getDefaultValue()), 0.01f);
        EXPECT_EQ (e.openDialogCount.load(), 0);
    }
}

// The question is about one preset: switching slots while it is open does
// nothing, and whatever the slots show by the answer, exactly the preset asked
// about goes and the other slot's preset stays.
TEST_F (PresetFlowFixture, DeleteRemovesThePresetItAskedAbout)
{
    writeUserPreset ("User/Keep A", 11.0f);
    writeUserPreset ("User/Gone B", 22.0f);
    auto& e = open();
    e.loadPresetEntry ("User/Keep A");
    e.switchToSlot (1);
    e.loadPresetEntry ("User/Gone B");
    ASSERT_FALSE (processor->isStateA.load());

    e.deleteSelectedPreset();
    ASSERT_NE (question(), nullptr);
    e.switchToSlot (0);
    EXPECT_FALSE (processor->isStateA.load());
    EXPECT_EQ (display (e), " Gone B ");

    processor->switchToSlotA();   // the host switches anyway
    e.changeListenerCallback (processor.get());
    ASSERT_EQ (display (e), " Keep A ");
    press (question()->confirmButton);

    EXPECT_TRUE (userFile ("Keep A").existsAsFile());
    EXPECT_FALSE (userFile ("Gone B").existsAsFile());
    EXPECT_EQ (processor->getSlotPresetName (0), "User/Keep A");
    EXPECT_EQ (processor->getSlotPresetName (1), "Factory/Default");
}

// Only a file that really lies in the preset folder goes. A link that leads
// out of it, a preset found in an old version's folder, or a file the system
// will not delete: the slot keeps its preset and the user is told.
TEST_F (PresetFlowFixture, DeleteThatDoesNotHappenIsNotReportedAsDone)
{
    const auto outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere.kel");
    const auto legacy = root().getParentDirectory().getParentDirectory().getChildFile ("Kelvane QOR").getChildFile ("Presets");
    auto& e = open();

    writeUserPreset ("User/Local", 12.0f);
    ASSERT_TRUE (root().getChildFile ("User/Local.kel").copyFileTo (outside));
    ASSERT_TRUE (outside.createSymbolicLink (root().getChildFile ("User/Link.kel"), true));
    ASSERT_TRUE (legacy.getChildFile ("User").createDirectory());
    ASSERT_TRUE (root().getChildFile ("User/Local.kel").copyFileTo (legacy.getChildFile ("User/Old.kel")));

    struct Case { const char* reference; bool failOnDisk; const char* message; juce::File kept; };
    const Case cases[] = {
        { "User/Link", false, "Only your own presets in the preset folder can be deleted.", outside },
        { "User/Old", false, "Only your own presets in the preset folder can be deleted.", legacy.getChildFile ("User/Old.kel") },
        { "User/Local", true, "The preset file could not be deleted. Check folder permissions.", userFile ("Local") },
    };

    for (const auto& c : cases)
    {
        e.rebuildPresetList();
        e.loadPresetEntry (c.reference);
        ASSERT_EQ (processor->getSlotPresetName (0), c.reference);
        const auto tubeMix = real (ParamIds::tubeMix);
        e.removePresetFile = c.failOnDisk ? std::function<bool (const juce::File&)> ([] (const juce::File&) { return false; }) : nullptr;

        e.deleteSelectedPreset();
        press (question()->confirmButton);
        ASSERT_NE (question(), nullptr) << c.reference;
        EXPECT_EQ (question()->titleLabel.getText(), "Delete Preset");
        EXPECT_EQ (question()->messageLabel.getText(), c.message);
        EXPECT_FALSE (question()->cancelButton.isVisible());
        press (question()->confirmButton);

        EXPECT_TRUE (c.kept.existsAsFile()) << c.reference;
        EXPECT_EQ (processor->getSlotPresetName (0), c.reference);
        EXPECT_EQ (real (ParamIds::tubeMix), tubeMix);
        EXPECT_TRUE (listed (e, c.reference));
    }
    EXPECT_TRUE (root().getChildFile ("User/Link.kel").isSymbolicLink());
}

// The same name loose in the root and in the user folder: deleting after
// choosing one row removes exactly that row's file; the other stays byte
// for byte, with its row. The file is the one current when the question is
// asked, whatever appears by the answer.
TEST_F (PresetFlowFixture, DeleteRemovesTheFileOfTheChosenRowOnly)
{
    struct Case { const char* gone; const char* kept; int occurrence; };
    const Case cases[] = {
        { "Warm.kel", "User/Warm.kel", 1 },   // the loose row, listed after the user folder
        { "User/Warm.kel", "Warm.kel", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.gone);
        clearLibrary();
        writeUserPreset ("Warm", 41.0f);
        writeUserPreset ("User/Warm", 42.0f);
        const auto gone = root().getChildFile (c.gone);
        const auto kept = root().getChildFile (c.kept);
        juce::MemoryBlock keptBytes;
        ASSERT_TRUE (kept.loadFileAsData (keptBytes));

        auto& e = open();
        e.togglePresetMenu();
        auto* content = PresetMenuTest::openContent (e);
        ASSERT_NE (content, nullptr);
        int row = -1;
        auto occurrence = c.occurrence;
        const auto& rows = content->getVisibleRows();
        for (size_t i = 0; i < rows.size() && row < 0; ++i)
            if (rows[i].kind == PresetMenuTest::Kind::preset && rows[i].text == "Warm" && occurrence-- == 0)
                row = (int) i;
        ASSERT_GE (row, 0);
        PresetMenuTest::clickRow (*content, row);
        EXPECT_NEAR (real (ParamIds::tubeMix), c.occurrence == 1 ? 41.0f : 42.0f, 1.0e-3f);

        e.deleteSelectedPreset();
        ASSERT_NE (question(), nullptr);
        EXPECT_EQ (question()->messageLabel.getText(),
                   "Are you sure you want to permanently delete\n\"" + juce::String (c.occurrence == 1 ? "Warm" : "User/Warm") + "\"?");
        press (question()->confirmButton);

        EXPECT_FALSE (gone.existsAsFile());
        juce::MemoryBlock nowBytes;
        ASSERT_TRUE (kept.loadFileAsData (nowBytes));
        EXPECT_EQ (nowBytes, keptBytes);
        EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
        e.rebuildPresetList();
        EXPECT_EQ (std::count_if (e.presetEntries.begin(), e.presetEntries.end(),
                                  [] (const PresetEntry& entry) { return entry.name.endsWith ("Warm"); }), 1);
    }
}

// A name with dots inside is a file name in the user folder like any other:
// it saves, lists and loads under that name.
TEST_F (PresetFlowFixture, NameWithDotsInsideSaves)
{
    auto& e = open();
    setReal (ParamIds::tubeMix, 27.0f);
    e.savePresetAs();
    saveAs ("Vol..2");

    EXPECT_EQ (question(), nullptr) << (question() != nullptr ? question()->messageLabel.getText() : juce::String());
    EXPECT_TRUE (userFile ("Vol..2").existsAsFile());
    EXPECT_EQ (processor->getSlotPresetName (0), "User/Vol..2");
    EXPECT_EQ (display (e), " Vol..2 ");
    EXPECT_TRUE (listed (e, "User/Vol..2"));
}
