#include "tests/editor/PresetMenuWindowFixture.h"

using namespace PresetMenuTest;

// Open from a click, stay open, fold and unfold a folder, scroll, choose a
// preset; a picture of the open menu over the window goes to the artefacts.
TEST_F (PresetMenuWindow, OpenFoldScrollAndChoose)
{
    auto& e = *editor;
    click (e, centreOf (e, e.presetDisplay));
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }));
    QorUiTest::pump (400);   // past the callout's own focus check
    ASSERT_TRUE (menuUp (e));
    EXPECT_EQ (e.presetCallout->getBounds(), juce::Rectangle<int> (172, 55, 334, 288));
    EXPECT_FLOAT_EQ (e.presetDisplay.hoverAmount, 1.0f);

    auto shot = e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (QorUiTest::writePng (shot, QorUiTest::artefactDir ("preset-menu").getChildFile ("open-menu.png")));

    auto* content = openContent (e);
    ASSERT_NE (content, nullptr);
    auto& list = content->getListBox();
    auto rowCentre = [&] (int row) { return e.getLocalPoint (&list, list.getRowPosition (row, true).getCentre()); };

    // The FACTORY header folds its presets away and the box shrinks with it.
    click (e, rowCentre (0));
    EXPECT_EQ (e.presetCallout->getHeight(), 120);
    click (e, rowCentre (0));
    EXPECT_EQ (e.presetCallout->getHeight(), 288);
    ASSERT_TRUE (menuUp (e));

    // The wheel scrolls the list.
    auto* viewport = list.getViewport();
    const auto top = viewport->getViewPositionY();
    juce::MouseWheelDetails wheel { 0.0f, -0.5f, false, false, false };
    const auto at = rowCentre (4).toFloat();
    e.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), wheel);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return viewport->getViewPositionY() > top; }));

    // A click on a visible preset row loads it and closes the menu.
    const auto row = list.getRowContainingPosition (list.getWidth() / 2, list.getHeight() / 2);
    ASSERT_GE (row, 0);
    const auto chosen = content->getVisibleRows()[(size_t) row];
    ASSERT_EQ (chosen.kind, Kind::preset);
    click (e, rowCentre (row));
    EXPECT_EQ (processor->getSlotPresetName (0), chosen.key);
    EXPECT_EQ (e.presetDisplay.getButtonText(), " " + chosen.text + " ");
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; }));
}

// A click on the display while the menu is open closes it (the box hides on
// the press and the same press reaches the display); another click within
// 220 ms does not reopen it, one after does. A click elsewhere closes it
// without blocking.
TEST_F (PresetMenuWindow, ReopenBlockAndOutsideClick)
{
    auto& e = *editor;
    const auto display = centreOf (e, e.presetDisplay);

    click (e, display);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }));

    click (e, display);
    const auto closedAt = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; }));
    click (e, display);
    if (juce::Time::getMillisecondCounter() - closedAt < 200)
    {
        EXPECT_EQ (e.presetCallout.getComponent(), nullptr);
    }

    QorUiTest::pump (250);
    click (e, display);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }));

    // Outside: a bare part of the window, below the menu.
    const juce::Point<int> outside { 100, 360 };
    ASSERT_EQ (e.getComponentAt (outside), &e);
    click (e, outside);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; }));
    for (auto* b : { &e.prevPresetButton, &e.presetDisplay, &e.nextPresetButton })
        EXPECT_FALSE ((bool) b->getProperties()["menuHoverLock"]);

    click (e, display);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }));
}

// The first click in another window closes this window's menu, and that
// click still reaches the other window.
TEST_F (PresetMenuWindow, ClickInAnotherWindowClosesTheMenuAndStillActs)
{
    auto& e = *editor;
    otherProcessor = std::make_unique<MorrowvaleQORAudioProcessor>();
    other = std::make_unique<MorrowvaleQORAudioProcessorEditor> (*otherProcessor);
    show (*other, { 40, 460 });
    e.grabKeyboardFocus();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }));

    click (e, centreOf (e, e.presetDisplay));
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }));

    click (*other, centreOf (*other, other->presetDisplay));
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr && menuUp (*other); }));
    for (auto* b : { &e.prevPresetButton, &e.presetDisplay, &e.nextPresetButton })
        EXPECT_FALSE ((bool) b->getProperties()["menuHoverLock"]);

    // ">" in the first window steps there and closes the other's menu.
    click (e, centreOf (e, e.nextPresetButton));
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Bass Huge Low End");
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return other->presetCallout.getComponent() == nullptr; }));
}

// The bar's own buttons drive the menu and stepping: ">" and "<" step from
// the current preset, a click on the display opens the menu and a second
// one closes it.
TEST_F (PresetMenuWindow, TheBarButtonsStepAndOpenTheMenu)
{
    auto& e = *editor;
    click (e, centreOf (e, e.nextPresetButton));
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Bass Huge Low End");
    click (e, centreOf (e, e.nextPresetButton));
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Bass Mr Crunchy");
    click (e, centreOf (e, e.prevPresetButton));
    click (e, centreOf (e, e.prevPresetButton));
    click (e, centreOf (e, e.prevPresetButton));
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Vox Tube Saturation");
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Vox Tube Saturation ");

    click (e, centreOf (e, e.presetDisplay));
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }));
    click (e, centreOf (e, e.presetDisplay));
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; }));
}

// A file name is not a path: a colon, dots inside, a backslash (an ordinary
// character on Linux) or white space at either end are part of the name.
// The row and ">" onto it load that very file over the live settings.
TEST_F (PresetMenuWindow, OddFileNamesLoadTheirOwnFileFromTheMenuAndByStepping)
{
    ScopedPresetFiles files (processor->presetManager->presetRoot);
    struct Case { const char* path; const char* row; float tubeMix; };
    const Case cases[] = {
        { "User/Mix: Bright.kel", "Mix: Bright", 21.0f },
        { "User/Lead...Soft.kel", "Lead...Soft", 22.0f },
        { "User/Back\\slash.kel", "Back\\slash", 23.0f },
        { "User/ Outer .kel", " Outer ", 24.0f },
    };
    for (const auto& c : cases)
        files.writePreset (c.path, c.tubeMix);

    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        setReal (ParamIds::tubeMix, 3.0f);
        if (! chooseRow (e, c.row))
        {
            ADD_FAILURE() << "no row " << c.row;
            continue;
        }
        EXPECT_NEAR (tubeMix(), c.tubeMix, 1.0e-3f);
        EXPECT_EQ (e.presetDisplay.getButtonText(), " " + juce::String (c.row) + " ");

        // ">" from the entry before it lands on it.
        const auto order = menuOrder (e);
        const auto at = std::find (order.begin(), order.end(), processor->getSlotPresetName (0));
        ASSERT_NE (at, order.end());
        ASSERT_NE (at, order.begin());
        e.loadPresetEntry (*(at - 1));
        setReal (ParamIds::tubeMix, 3.0f);
        click (e, centreOf (e, e.nextPresetButton));
        EXPECT_NEAR (tubeMix(), c.tubeMix, 1.0e-3f);
        EXPECT_EQ (e.presetDisplay.getButtonText(), " " + juce::String (c.row) + " ");
    }
}

// The same name loose in the root and in the user folder: each row loads
// its own file.
TEST_F (PresetMenuWindow, SameNameInTheRootAndTheUserFolderLoadsEachOwnFile)
{
    ScopedPresetFiles files (processor->presetManager->presetRoot);
    files.writePreset ("Warm.kel", 31.0f);
    files.writePreset ("User/Warm.kel", 32.0f);

    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();

    // The user folder's group comes first, the loose presets last.
    const std::pair<int, float> rows[] = { { 1, 31.0f }, { 0, 32.0f }, { 1, 31.0f } };
    for (const auto& [occurrence, value] : rows)
    {
        setReal (ParamIds::tubeMix, 3.0f);
        ASSERT_TRUE (chooseRow (e, "Warm", occurrence));
        EXPECT_NEAR (tubeMix(), value, 1.0e-3f) << occurrence;
    }
}

// A preset of an older version's folder beside a look-alike in the current
// folder (the extension in capitals, a space before it): each row loads its
// own file and carries the tick. A delete never touches the old folder's
// file, and acts on the current file only while it is the file it was when
// the question was asked, whatever the folder holds by the answer.
TEST_F (PresetMenuWindow, LookAlikeRowsOfAnOlderVersionsFolderActOnTheirOwnFile)
{
    const auto root = processor->presetManager->presetRoot;
    const auto kelvane = root.getParentDirectory().getParentDirectory();
    const juce::String refused ("Only your own presets in the preset folder can be deleted.");
    struct Case { const char* oldPath; const char* oldRow; };
    const Case cases[] = { { "Bass/Warm.KEL", "Warm.KEL" }, { "Bass/Warm .kel", "Warm " } };

    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.oldPath);
        ScopedPresetFiles current (root), old (kelvane);
        const auto currentFile = current.writePreset ("Bass/Warm.kel", 42.0f);
        const auto oldFile = old.writePreset ("Kelvane QOR/Presets/" + juce::String (c.oldPath), 77.0f);
        const auto currentText = currentFile.loadFileAsString(), oldText = oldFile.loadFileAsString();
        e.rebuildPresetList();

        const std::pair<juce::String, float> rows[] = { { "Warm", 42.0f }, { c.oldRow, 77.0f }, { "Warm", 42.0f }, { c.oldRow, 77.0f } };
        for (const auto& [row, value] : rows)
        {
            setReal (ParamIds::tubeMix, 3.0f);
            ASSERT_TRUE (chooseRow (e, row)) << row;
            EXPECT_NEAR (tubeMix(), value, 1.0e-3f) << row;
            EXPECT_EQ (e.presetDisplay.getButtonText(), " " + row + " ");
            EXPECT_EQ (tickedRows (e), juce::StringArray { row });
        }

        // The old folder's row, active: asked about, refused, nothing gone.
        ASSERT_TRUE (chooseDeleteRow (e));
        ASSERT_NE (openQuestion (e), nullptr);
        EXPECT_EQ (openQuestion (e)->messageLabel.getText(),
                   "Are you sure you want to permanently delete\n\"Bass/" + juce::String (c.oldRow) + "\"?");
        ASSERT_TRUE (confirm (e));
        ASSERT_NE (openQuestion (e), nullptr);
        EXPECT_EQ (openQuestion (e)->messageLabel.getText(), refused);
        ASSERT_TRUE (confirm (e));
        EXPECT_EQ (currentFile.loadFileAsString(), currentText);
        EXPECT_EQ (oldFile.loadFileAsString(), oldText);
        EXPECT_NEAR (tubeMix(), 77.0f, 1.0e-3f);

        // The current row, asked about; by the answer its file has become a
        // link to the old folder's file: not the file asked about, so the
        // user is told, and the old file stays.
        ASSERT_TRUE (chooseRow (e, "Warm"));
        ASSERT_TRUE (chooseDeleteRow (e));
        ASSERT_NE (openQuestion (e), nullptr);
        ASSERT_TRUE (currentFile.deleteFile());
        ASSERT_TRUE (oldFile.createSymbolicLink (currentFile, true));
        ASSERT_TRUE (confirm (e));
        ASSERT_NE (openQuestion (e), nullptr);
        EXPECT_EQ (openQuestion (e)->messageLabel.getText(), "\"Bass/Warm\" has changed since you were asked. Nothing was deleted.");
        ASSERT_TRUE (confirm (e));
        EXPECT_EQ (oldFile.loadFileAsString(), oldText);
        ASSERT_TRUE (currentFile.deleteFile());
        ASSERT_TRUE (currentFile.replaceWithText (currentText));

        // Asked about again; by the answer its file is gone: the user is
        // told, and nothing else goes.
        e.rebuildPresetList();
        ASSERT_TRUE (chooseRow (e, "Warm"));
        ASSERT_TRUE (chooseDeleteRow (e));
        ASSERT_NE (openQuestion (e), nullptr);
        ASSERT_TRUE (currentFile.deleteFile());
        ASSERT_TRUE (confirm (e));
        ASSERT_NE (openQuestion (e), nullptr);
        EXPECT_EQ (openQuestion (e)->messageLabel.getText(), "\"Bass/Warm\" is no longer there. Nothing was deleted.");
        ASSERT_TRUE (confirm (e));
        EXPECT_EQ (oldFile.loadFileAsString(), oldText);
        ASSERT_TRUE (currentFile.replaceWithText (currentText));

        // Asked and answered: the current file goes, the old one stays with its row.
        e.rebuildPresetList();
        ASSERT_TRUE (chooseRow (e, "Warm"));
        ASSERT_TRUE (chooseDeleteRow (e));
        ASSERT_TRUE (confirm (e));
        EXPECT_FALSE (currentFile.exists());
        EXPECT_EQ (oldFile.loadFileAsString(), oldText);
        e.rebuildPresetList();
        setReal (ParamIds::tubeMix, 3.0f);
        ASSERT_TRUE (chooseRow (e, c.oldRow));
        EXPECT_NEAR (tubeMix(), 77.0f, 1.0e-3f);
        EXPECT_FALSE (chooseRow (e, "Warm"));
    }
}
