#include "tests/editor/PresetMenuWindowFixture.h"

// The " *" after the preset name says whether the settings differ from what
// loading the named preset would give now: also after that file was saved
// over from the other slot or from another instance, or edited on disk while
// the window was closed. Each case reads the processor's flag and the text
// the window shows.
using namespace PresetMenuTest;

namespace
{
    struct PresetMark : PresetMenuWindow
    {
        juce::File root() const { return processor->presetManager->presetRoot; }

        bool shows (MorrowvaleQORAudioProcessorEditor& e, const juce::String& text)
        {
            return QorUiTest::pumpUntil ([&] { return e.presetDisplay.getButtonText() == text; });
        }

        // Saves the window's active slot over an existing user preset, as a
        // person does: the save row, the name, "Overwrite".
        void saveOver (MorrowvaleQORAudioProcessorEditor& e, const juce::String& name)
        {
            ASSERT_TRUE (saveAs (e, name));
            ASSERT_EQ (questionText (e), "\"" + name + "\" already exists. Overwrite it?");
            ASSERT_TRUE (confirm (e));
        }

        // Takes the window off the desktop and deletes it, the processor kept.
        void closeWindow()
        {
            onDesktop.erase (std::remove (onDesktop.begin(), onDesktop.end(), editor.get()), onDesktop.end());
            editor->removeFromDesktop();
            editor.reset();
            QorUiTest::deliverQueued();
        }
    };
}

// Two tracks share User/Lead (TUBE 30); the second sets TUBE 70 and saves
// over Lead. The first still holds 30, which loading Lead no longer gives.
TEST_F (PresetMark, ASaveFromAnotherInstanceMarksEverySlotNamingThatPreset)
{
    ScopedPresetFiles files (root());
    files.writePreset ("User/Lead.kel", 30.0f);
    auto& first = *editor;
    first.folderOpenState["Factory"] = false;
    first.rebuildPresetList();
    ASSERT_TRUE (chooseRow (first, "Lead"));
    ASSERT_TRUE (shows (first, " Lead "));

    otherProcessor = std::make_unique<MorrowvaleQORAudioProcessor>();
    other = std::make_unique<MorrowvaleQORAudioProcessorEditor> (*otherProcessor);
    show (*other, { 40, 460 });
    auto& second = *other;
    second.folderOpenState["Factory"] = false;
    second.rebuildPresetList();
    ASSERT_TRUE (chooseRow (second, "Lead"));
    auto& tube = *otherProcessor->valueTreeState.getParameter (ParamIds::tubeMix);
    tube.setValueNotifyingHost (tube.convertTo0to1 (70.0f));
    saveOver (second, "Lead");
    ASSERT_NEAR (fileValue (root().getChildFile ("User/Lead.kel"), ParamIds::tubeMix), 70.0f, 1.0e-3f);

    EXPECT_TRUE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (first, " Lead * ")) << first.presetDisplay.getButtonText();
    EXPECT_FALSE (otherProcessor->slotDirty[0].load());
    EXPECT_TRUE (shows (second, " Lead "));

    // Loading Lead again gives 70: the mark goes.
    ASSERT_TRUE (chooseRow (first, "Lead"));
    EXPECT_NEAR (tubeMix(), 70.0f, 1.0e-3f);
    EXPECT_FALSE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (first, " Lead "));
}

// The same between the A and B slots of one window: B saves over the preset
// A names, so A, which still holds the old values, is marked.
TEST_F (PresetMark, ASaveFromTheOtherSlotMarksTheSlotNamingThatPreset)
{
    ScopedPresetFiles files (root());
    files.writePreset ("User/Lead.kel", 30.0f);
    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();
    ASSERT_TRUE (chooseRow (e, "Lead"));

    click (e, centreOf (e, e.slotBButton));
    ASSERT_EQ (processor->activeSlot(), 1);
    ASSERT_TRUE (chooseRow (e, "Lead"));
    setReal (ParamIds::tubeMix, 70.0f);
    saveOver (e, "Lead");

    EXPECT_TRUE (processor->slotDirty[0].load());
    EXPECT_FALSE (processor->slotDirty[1].load());
    EXPECT_TRUE (shows (e, " Lead "));

    click (e, centreOf (e, e.slotAButton));
    ASSERT_EQ (processor->activeSlot(), 0);
    EXPECT_NEAR (tubeMix(), 30.0f, 1.0e-3f);
    EXPECT_TRUE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (e, " Lead * ")) << e.presetDisplay.getButtonText();
}

// Lead is edited on disk (TUBE 30 -> 55) while the window is closed: opening
// it shows the mark. Edited back, a project restore clears it again.
TEST_F (PresetMark, AnEditOnDiskShowsWhenTheWindowOpensAndOnARestore)
{
    ScopedPresetFiles files (root());
    files.writePreset ("User/Lead.kel", 30.0f);
    editor->folderOpenState["Factory"] = false;
    editor->rebuildPresetList();
    ASSERT_TRUE (chooseRow (*editor, "Lead"));
    ASSERT_FALSE (processor->slotDirty[0].load());
    juce::MemoryBlock project;
    processor->getStateInformation (project);

    closeWindow();
    files.writePreset ("User/Lead.kel", 55.0f);
    show (open(), { 40, 40 });
    EXPECT_TRUE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (*editor, " Lead * ")) << editor->presetDisplay.getButtonText();

    // The project saved while Lead held 30, restored with Lead at 55 and
    // then at 30 again.
    processor->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_TRUE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (*editor, " Lead * "));
    files.writePreset ("User/Lead.kel", 30.0f);
    processor->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_FALSE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (*editor, " Lead "));
}

// A project names Bass/Warm.KEL, which is gone, while Bass/Warm.kel (TUBE
// 42) is there: the slot names that file in its own spelling, is compared
// with it, and loads and deletes it.
TEST_F (PresetMark, ARestoredNameFoundOnlyInAnotherSpellingNamesThatFile)
{
    ScopedPresetFiles files (root());
    const auto warm = files.writePreset ("Bass/Warm.kel", 42.0f);
    files.writePreset ("Bass/Other.kel", 10.0f);
    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();
    ASSERT_TRUE (chooseRow (e, "Warm"));
    juce::MemoryBlock project;
    processor->getStateInformation (project);
    auto xml = juce::AudioProcessor::getXmlFromBinary (project.getData(), (int) project.getSize());
    ASSERT_NE (xml, nullptr);
    xml->getChildByName ("UI")->setAttribute ("presetA", "Bass/Warm.KEL");
    juce::AudioProcessor::copyXmlToBinary (*xml, project);

    ASSERT_TRUE (chooseRow (e, "Other"));
    processor->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_EQ (processor->getSlotPresetName (0), "Bass/Warm");
    EXPECT_TRUE (shows (e, " Warm "));
    EXPECT_FALSE (processor->slotDirty[0].load());
    setReal (ParamIds::tubeMix, 41.0f);
    EXPECT_TRUE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (e, " Warm * "));

    ASSERT_TRUE (chooseDeleteRow (e));
    EXPECT_EQ (questionText (e), "Are you sure you want to permanently delete\n\"Bass/Warm\"?");
    ASSERT_TRUE (confirm (e));
    EXPECT_FALSE (warm.exists());
}

// A slot at TUBE 40 names User/Blank, a preset without a usable row:
// loading it gives every default (TUBE 0), so the slot is marked.
TEST_F (PresetMark, APresetThatNamesNoParameterIsComparedWithTheDefaults)
{
    ScopedPresetFiles files (root());
    files.write ("User/Blank.kel", "<QORParamsV3_RESET filterOffSentinelsVersion=\"1\"><PARAM id=\"nothing\" value=\"3\"/></QORParamsV3_RESET>");
    setReal (ParamIds::tubeMix, 40.0f);
    processor->setSlotPresetName (0, "User/Blank");
    processor->captureBaseline (0);
    juce::MemoryBlock project;
    processor->getStateInformation (project);

    processor->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_TRUE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (*editor, " Blank * ")) << editor->presetDisplay.getButtonText();

    editor->rebuildPresetList();
    ASSERT_TRUE (chooseRow (*editor, "Blank"));
    EXPECT_NEAR (tubeMix(), 0.0f, 1.0e-3f);
    EXPECT_FALSE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (*editor, " Blank "));
}

// Both slots of two windows name User/Warm (TUBE 30); window 1 deletes it
// from A, which then holds the default preset. The other three slots keep
// the name of a preset whose settings no file gives now: each is marked,
// also at TUBE 30 again, until it takes a preset again or one of that name
// is saved anew.
TEST_F (PresetMark, ADeleteMarksEverySlotStillNamingThatPreset)
{
    ScopedPresetFiles files (root());
    const auto warm = files.writePreset ("User/Warm.kel", 30.0f);
    files.writePreset ("User/Lead.kel", 10.0f);
    const auto bothSlotsNameWarm = [this] (MorrowvaleQORAudioProcessorEditor& e, MorrowvaleQORAudioProcessor& p)
    {
        e.folderOpenState["Factory"] = false;
        e.rebuildPresetList();
        ASSERT_TRUE (chooseRow (e, "Warm"));
        click (e, centreOf (e, e.slotBButton));
        ASSERT_EQ (p.activeSlot(), 1);
        ASSERT_TRUE (chooseRow (e, "Warm"));
        click (e, centreOf (e, e.slotAButton));
        ASSERT_EQ (p.activeSlot(), 0);
        ASSERT_TRUE (shows (e, " Warm "));
    };
    auto& first = *editor;
    bothSlotsNameWarm (first, *processor);
    otherProcessor = std::make_unique<MorrowvaleQORAudioProcessor>();
    other = std::make_unique<MorrowvaleQORAudioProcessorEditor> (*otherProcessor);
    show (*other, { 40, 460 });
    auto& second = *other;
    bothSlotsNameWarm (second, *otherProcessor);

    ASSERT_TRUE (chooseDeleteRow (first));
    ASSERT_TRUE (confirm (first));
    ASSERT_FALSE (warm.exists());
    EXPECT_TRUE (shows (first, " Default "));

    EXPECT_TRUE (processor->slotDirty[1].load());
    EXPECT_TRUE (otherProcessor->slotDirty[0].load());
    EXPECT_TRUE (otherProcessor->slotDirty[1].load());
    EXPECT_EQ (otherProcessor->getSlotPresetName (0), "User/Warm");
    EXPECT_TRUE (shows (second, " Warm * ")) << second.presetDisplay.getButtonText();
    click (first, centreOf (first, first.slotBButton));
    EXPECT_TRUE (shows (first, " Warm * ")) << first.presetDisplay.getButtonText();

    // Moved away and back to what Warm gave: still no file gives it.
    setReal (ParamIds::tubeMix, 50.0f);
    setReal (ParamIds::tubeMix, 30.0f);
    EXPECT_TRUE (processor->slotDirty[1].load());
    EXPECT_TRUE (shows (first, " Warm * "));

    // A preset taken again is compared with that one; so is Warm, saved anew
    // at TUBE 30 (from window 1's B), by window 2's B, which holds 30.
    ASSERT_TRUE (chooseRow (second, "Lead"));
    EXPECT_FALSE (otherProcessor->slotDirty[0].load());
    EXPECT_TRUE (shows (second, " Lead "));
    ASSERT_TRUE (saveAs (first, "Warm"));
    ASSERT_TRUE (warm.existsAsFile());
    EXPECT_FALSE (processor->slotDirty[1].load());
    EXPECT_FALSE (otherProcessor->slotDirty[1].load());
}

// User/Older names TUBE alone (a preset from before the output cut filters
// existed): only what it names counts. Chosen from the menu, it stays
// unmarked while the cut filters move, and so it reads after the window
// reopens; TUBE marks it.
TEST_F (PresetMark, APresetNamingSomeParametersIsComparedOnWhatItNames)
{
    ScopedPresetFiles files (root());
    files.writePreset ("User/Older.kel", 30.0f);
    editor->folderOpenState["Factory"] = false;
    editor->rebuildPresetList();
    ASSERT_TRUE (chooseRow (*editor, "Older"));
    setReal (ParamIds::outLowCutFreq, 120.0f);
    setReal (ParamIds::outHighCutFreq, 8000.0f);
    EXPECT_FALSE (processor->slotDirty[0].load());
    settle();
    EXPECT_EQ (editor->presetDisplay.getButtonText(), " Older ");

    closeWindow();
    show (open(), { 40, 40 });
    EXPECT_FALSE (processor->slotDirty[0].load());
    setReal (ParamIds::outLowCutFreq, 300.0f);
    EXPECT_FALSE (processor->slotDirty[0].load());
    settle();
    EXPECT_EQ (editor->presetDisplay.getButtonText(), " Older ");

    setReal (ParamIds::tubeMix, 40.0f);
    EXPECT_TRUE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (*editor, " Older * "));
}

// With the factory default gone from disk, deleting the preset on screen
// leaves its settings and names the first listed preset instead. The mark
// then compares with that preset, not with the deleted one.
TEST_F (PresetMark, ADeleteWithoutADefaultToLoadComparesWithThePresetNamedInstead)
{
    ScopedPresetFiles files (root());
    const FileTakenAway noDefault (root().getChildFile ("Factory/Default.kel"));
    ASSERT_TRUE (noDefault.removed);

    files.writePreset ("Aaa.kel", 10.0f);   // the first row of the list
    files.writePreset ("User/Warm.kel", 33.0f);

    auto& e = *editor;
    e.rebuildPresetList();
    ASSERT_TRUE (chooseRow (e, "Warm"));
    ASSERT_TRUE (chooseDeleteRow (e));
    ASSERT_TRUE (confirm (e));
    ASSERT_FALSE (root().getChildFile ("User/Warm.kel").exists());
    ASSERT_EQ (processor->getSlotPresetName (0), "./Aaa");
    ASSERT_NEAR (tubeMix(), 33.0f, 1.0e-3f);

    // Warm's settings under Aaa's name, then Warm's again after a move and
    // back; only Aaa's own value reads as clean.
    EXPECT_TRUE (shows (e, " Aaa * ")) << e.presetDisplay.getButtonText();
    setReal (ParamIds::tubeMix, 50.0f);
    setReal (ParamIds::tubeMix, 33.0f);
    EXPECT_TRUE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (e, " Aaa * ")) << e.presetDisplay.getButtonText();
    setReal (ParamIds::tubeMix, 10.0f);
    EXPECT_FALSE (processor->slotDirty[0].load());
    EXPECT_TRUE (shows (e, " Aaa ")) << e.presetDisplay.getButtonText();
}
