#include "tests/editor/PresetMenuSupport.h"

#include "engine/ParameterIds.h"

using namespace PresetMenuTest;

namespace
{
    struct PresetMenuFixture : EditorFixture
    {
        PresetManager& manager() { return *processor->presetManager; }
        juce::File root() { return manager().presetRoot; }
        float value (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

        // The file's tubeMix as the parameter holds it (snapped to its range).
        float expectedTubeMix (const juce::String& reference)
        {
            auto& p = param (ParamIds::tubeMix);
            return p.convertFrom0to1 (p.convertTo0to1 (fileValue (manager().findPresetFile (reference), ParamIds::tubeMix)));
        }

        // Records what reaches the host: every parameter change it is told of.
        struct HostRecorder : juce::AudioProcessorListener
        {
            void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float v) override { changes.push_back ({ index, v }); }
            void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
            std::vector<std::pair<int, float>> changes;
        };
    };

    const std::vector<juce::String> factoryLeaves {
        "Bass Huge Low End", "Bass Mr Crunchy", "Bass Presence", "Drums Big Rooms", "Drums Bigger Kick",
        "Drums Crunchy Rooms", "Drums Rounder Snare", "Drums Silky Overheads", "FX Old Radio", "Guitars Bright Push",
        "Guitars Warm Tone", "Loops Bigger Tone", "Loops Crunchy Presence", "Loops Warm It Up", "My Preset",
        "Vox Analog Crunch", "Vox Presence", "Vox Tube Saturation"
    };
}

// A fresh home holds the 19 factory presets: one FACTORY group with the
// default first and ticked, then the actions; the delete row is off for a
// factory preset. More than ten rows: the menu stops at ten.
TEST_F (PresetMenuFixture, FreshLibraryMenuRowsAndHeight)
{
    auto& e = open();
    ASSERT_EQ (e.presetEntries.size(), 19u);

    e.togglePresetMenu();
    auto* content = openContent (e);
    ASSERT_NE (content, nullptr);

    std::vector<juce::String> expected { "[FACTORY]", "Default (current)" };
    expected.insert (expected.end(), factoryLeaves.begin(), factoryLeaves.end());
    expected.insert (expected.end(), { "--", "save", "delete" });
    EXPECT_EQ (rowTexts (*content), expected);

    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 334, 288));
    EXPECT_EQ (e.presetCallout->getBounds(), juce::Rectangle<int> (e.prevPresetButton.getX(), e.presetDisplay.getBottom() + 6, 334, 288));
    for (auto* b : { &e.prevPresetButton, &e.presetDisplay, &e.nextPresetButton })
        EXPECT_TRUE ((bool) b->getProperties()["menuHoverLock"]);

    e.closePresetMenu();
    EXPECT_EQ (e.presetCallout.getComponent(), nullptr);
    for (auto* b : { &e.prevPresetButton, &e.presetDisplay, &e.nextPresetButton })
        EXPECT_FALSE ((bool) b->getProperties()["menuHoverLock"]);
}

// The menu's height counts the rows a user sees: a closed folder's presets
// do not count, and the state of a folder lasts from one menu to the next.
TEST_F (PresetMenuFixture, MenuHeightFollowsFoldedFoldersAndAnEmptyLibrary)
{
    {
        auto& e = open();
        e.togglePresetMenu();
        auto* content = openContent (e);
        ASSERT_NE (content, nullptr);
        clickRow (*content, 0);   // fold FACTORY
        EXPECT_EQ (content->getHeight(), 120);
        e.closePresetMenu();
        QorUiTest::deliverQueued();

        e.togglePresetMenu();   // not blocked: that close was not a toggle
        content = openContent (e);
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (rowTexts (*content), (std::vector<juce::String> { "[FACTORY]", "--", "save", "delete" }));
        EXPECT_EQ (content->getBounds().getHeight(), 120);
        EXPECT_EQ (e.presetCallout->getHeight(), 120);
        e.closePresetMenu();
    }

    // No preset file anywhere: one USER PRESETS header and the "Default" row.
    const auto aside = root().getSiblingFile ("Presets aside");
    ASSERT_TRUE (root().moveFileTo (aside));
    {
        auto& e = open();
        EXPECT_TRUE (e.presetEntries.empty());
        e.togglePresetMenu();
        auto* content = openContent (e);
        ASSERT_NE (content, nullptr);
        EXPECT_EQ (rowTexts (*content), (std::vector<juce::String> { "[USER PRESETS]", "Default", "--", "save", "delete" }));
        EXPECT_EQ (content->getHeight(), 148);

        // Stepping has nothing to go to; a load finds no file and changes nothing.
        const auto name = processor->getSlotPresetName (0);
        e.stepPreset (1);
        EXPECT_FALSE (e.loadPresetEntry ("User/Nothing"));
        EXPECT_EQ (processor->getSlotPresetName (0), name);
        EXPECT_EQ (e.presetDisplay.getButtonText(), " Default ");
        e.closePresetMenu();
        editor.reset();
    }
    ASSERT_TRUE (aside.moveFileTo (root()));
}

// "<" and ">" walk the presets as the menu lists them (the factory default
// first) with wrap-around, load the preset's values and show its name clean;
// a name not in the list steps from where it sorted. A name in another
// letter case is another preset, unless the file system opens the listed
// one under it.
TEST_F (PresetMenuFixture, SteppingWalksTheLibraryWithWrapAround)
{
    auto& e = open();
    struct Step { juce::String from; int direction; juce::String to; };
    const auto caseSensitive = juce::File::areFileNamesCaseSensitive();
    const Step steps[] = {
        { "Factory/Default", 1, "Factory/Bass Huge Low End" },
        { "Factory/Default", -1, "Factory/Vox Tube Saturation" },            // first to last
        { "Factory/Vox Tube Saturation", 1, "Factory/Default" },             // last to first
        { "Factory/Bass Huge Low End", -1, "Factory/Default" },
        { "Factory/Bass Presence", 1, "Factory/Drums Big Rooms" },
        { "factory/DEFAULT", 1, caseSensitive ? "Factory/Default" : "Factory/Bass Huge Low End" },   // a folder of its own, after Factory
        { "User/Not There", 1, "Factory/Default" },                          // not listed: after the factory folder
        { "User/Not There", -1, "Factory/Vox Tube Saturation" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.from + (step.direction > 0 ? " >" : " <"));
        e.slotMirror[0].name = step.from;
        setReal (ParamIds::tubeMix, 3.0f);
        e.stepPreset (step.direction);

        EXPECT_EQ (e.slotMirror[0].name, step.to);
        EXPECT_EQ (processor->getSlotPresetName (0), step.to);
        EXPECT_NEAR (value (ParamIds::tubeMix), expectedTubeMix (step.to), 1.0e-3f);
        EXPECT_EQ (e.presetDisplay.getButtonText(), " " + step.to.fromFirstOccurrenceOf ("/", false, false) + " ");
        EXPECT_TRUE (e.slotMirror[0].hasBaseline.load());
        EXPECT_FALSE (e.slotMirror[0].dirty.load());
    }
}

// A load replaces the " *" mark with the clean name, flashes the display
// once, captures the baseline and holds off the mirror's dirty tracking for
// the load's own parameter changes; a later change marks it again.
TEST_F (PresetMenuFixture, LoadCleansTheDisplayAndFlashesIt)
{
    auto& e = open();
    setReal (ParamIds::tubeMix, 77.0f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetDisplay.getButtonText() == " Default * "; }));

    const auto loadedAt = juce::Time::getMillisecondCounter();
    e.loadPresetEntry ("Factory/Guitars Warm Tone");
    const auto ignoring = e.isIgnoringDirtyChanges();
    // The hold lasts 80 ms; a busy machine may have let it pass already.
    if (juce::Time::getMillisecondCounter() - loadedAt < 80)
    {
        EXPECT_TRUE (ignoring);
    }
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Guitars Warm Tone ");
    EXPECT_TRUE (e.presetFlashOverlay.isVisible());
    EXPECT_EQ (e.presetFlashOverlay.getBounds(), e.presetDisplay.getBounds());
    EXPECT_FALSE (processor->slotDirty[0].load());

    // The flash fades away after one cycle.
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return ! e.presetFlashOverlay.isVisible(); }));
    settle();
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Guitars Warm Tone ");

    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return ! e.isIgnoringDirtyChanges(); }));
    setReal (ParamIds::tubeMix, 12.0f);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetDisplay.getButtonText() == " Guitars Warm Tone * "; }));
}

// A deadline that was never set, or set long ago, never reads as pending,
// however far the millisecond counter has run since (past its half range, a
// plain signed comparison would take it for the future and hold off the
// dirty mark until the next load).
TEST_F (PresetMenuFixture, StaleIgnoreDeadlinesNeverHoldOffTheDirtyMark)
{
    auto& e = open();
    const auto now = juce::Time::getMillisecondCounter();
    for (const auto stale : { now - 0x80000010u, now + 0x7ffffff0u, now - 1u })
    {
        e.dirtyIgnoreUntil.store (stale);
        EXPECT_FALSE (e.isIgnoringDirtyChanges()) << stale;
    }

    e.dirtyIgnoreUntil.store (now - 0x80000010u);
    const auto heldAt = juce::Time::getMillisecondCounter();
    e.ignoreDirtyChangesFor (80);
    const auto ignoring = e.isIgnoringDirtyChanges();
    if (juce::Time::getMillisecondCounter() - heldAt < 80)
    {
        EXPECT_TRUE (ignoring);
    }
}

// A preset never changes bypass: loading while bypassed leaves it on, for a
// file that holds bypass off and for one that names no parameter at all
// (which resets the rest to defaults), and the host hears nothing of bypass.
TEST_F (PresetMenuFixture, LoadingWhileBypassedKeepsBypassAndTellsTheHostNothing)
{
    ScopedPresetFiles files (root());
    files.writePreset ("User/Bypass Off.kel", 40.0f);
    files.write ("User/Empty State.kel", "<QORParamsV3_RESET filterOffSentinelsVersion=\"1\"/>");

    auto& e = open();
    e.rebuildPresetList();
    const auto bypassIndex = param (ParamIds::bypassOn).getParameterIndex();

    for (const juce::String reference : { "User/Bypass Off", "User/Empty State", "Factory/Drums Big Rooms" })
    {
        SCOPED_TRACE (reference);
        setReal (ParamIds::bypassOn, 1.0f);
        setReal (ParamIds::tubeMix, 91.0f);
        HostRecorder host;
        processor->addListener (&host);

        e.loadPresetEntry (reference);
        processor->removeListener (&host);

        EXPECT_EQ (e.slotMirror[0].name, reference);
        EXPECT_NE (value (ParamIds::tubeMix), 91.0f);   // the preset did load
        EXPECT_GT (value (ParamIds::bypassOn), 0.5f);
        for (const auto& [index, v] : host.changes)
            EXPECT_NE (index, bypassIndex) << "bypass sent to the host as " << v;
    }
}

// A file that names no parameter (blank, or only values that are not
// numbers), written without the sentinel property as an older version's
// blank state is: the live state stays current after loading it, so a
// preset saved from it, and the project's slots, say so as every saved
// state does.
TEST_F (PresetMenuFixture, PresetNamingNoParameterKeepsTheLiveStateCurrent)
{
    ScopedPresetFiles files (root());
    files.write ("User/Blank.kel", "<QORParamsV3_RESET/>");
    files.write ("User/All Nan.kel", "<QORParamsV3_RESET><PARAM id=\"tubeMix\" value=\"nan\"/></QORParamsV3_RESET>");

    auto& e = open();
    for (const juce::String reference : { "User/Blank", "User/All Nan" })
    {
        SCOPED_TRACE (reference);
        e.rebuildPresetList();
        ASSERT_TRUE (e.loadPresetEntry (reference));
        EXPECT_EQ ((int) processor->valueTreeState.state.getProperty ("filterOffSentinelsVersion", -1), 1);

        juce::String saved, path;
        ASSERT_TRUE (manager().saveUserPreset ("Saved After " + reference.fromFirstOccurrenceOf ("/", false, false), saved, path).wasOk());
        files.made.push_back (juce::File (path));
        const auto xml = juce::parseXML (juce::File (path));
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getStringAttribute ("filterOffSentinelsVersion"), "1");
    }
}

// A listed preset that does not read, or whose file is gone, is not shown as
// loaded: the settings, the name, the baseline and the dirty mark stay.
TEST_F (PresetMenuFixture, DamagedOrMissingPresetFiles)
{
    ScopedPresetFiles files (root());
    files.write ("User/Broken.kel", "<QORParamsV3_RESET><PARAM id=\"tubeMix\" val");
    files.write ("User/Not Xml.kel", "this is not a preset file");

    auto& e = open();
    e.rebuildPresetList();
    e.loadPresetEntry ("Factory/Vox Presence");
    QorUiTest::pumpUntil ([&] { return ! e.isIgnoringDirtyChanges(); });
    setReal (ParamIds::tubeMix, 66.0f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetDisplay.getButtonText() == " Vox Presence * "; }));
    const auto baseline = e.slotMirror[0].baselines;

    // A file deleted since the list was built changes nothing either.
    for (const juce::String reference : { "User/Broken", "User/Not Xml", "User/Gone Since" })
    {
        SCOPED_TRACE (reference);
        e.loadPresetEntry (reference);
        settle();
        EXPECT_EQ (e.slotMirror[0].name, "Factory/Vox Presence");
        EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Vox Presence");
        EXPECT_FLOAT_EQ (value (ParamIds::tubeMix), 66.0f);
        EXPECT_EQ (e.slotMirror[0].baselines, baseline);
        EXPECT_TRUE (processor->slotDirty[0].load());
        EXPECT_EQ (e.presetDisplay.getButtonText(), " Vox Presence * ");
    }
}

// User presets in nested folders, the same leaf twice (told apart by the
// sub-folder), odd names, an upper-case extension and a preset loose in the
// root: their groups, order and rows, and a chosen row loads the very file
// it lists.
TEST_F (PresetMenuFixture, UserLibraryGroupsAndLoadsFromTheMenu)
{
    ScopedPresetFiles files (root());
    files.writePreset ("User/Warm.kel", 11.0f);
    files.writePreset ("User/Deep/Warm.kel", 12.0f);
    files.writePreset ("User/Loud.KEL", 13.0f);
    files.writePreset ("bass/Sub 10.kel", 14.0f);
    files.writePreset ("bass/Sub 2.kel", 15.0f);
    files.writePreset ("Mixes/Drums/Kick & Snare (v2).kel", 16.0f);
    files.writePreset ("Odd  Name #1.kel", 17.0f);

    auto& e = open();
    e.folderOpenState["Factory"] = false;
    e.togglePresetMenu();
    auto* content = openContent (e);
    ASSERT_NE (content, nullptr);

    const auto rows = rowTexts (*content);
    const std::vector<juce::String> expected { "[FACTORY]", "[BASS]", "Sub 2", "Sub 10", "[MIXES]", "Kick & Snare (v2)",
                                               "[USER PRESETS]", "Loud.KEL", "Deep/Warm", "Warm", "[USER PRESETS]", "Odd  Name #1",
                                               "--", "save", "delete" };
    EXPECT_EQ (rows, expected);
    EXPECT_EQ (content->getHeight(), 288);

    const auto row = rowOf (*content, "User/Loud.KEL");
    ASSERT_GE (row, 0);
    clickRow (*content, row);
    EXPECT_EQ (processor->getSlotPresetName (0), "User/Loud.KEL");
    EXPECT_NEAR (value (ParamIds::tubeMix), 13.0f, 1.0e-3f);
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Loud.KEL ");
    EXPECT_EQ (e.presetCallout.getComponent(), nullptr);

    // With a user preset active the delete row is on; the tick is on it.
    QorUiTest::deliverQueued();
    e.togglePresetMenu();
    content = openContent (e);
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (rowTexts (*content)[7], "Loud.KEL (current)");
    clickRow (*content, rowOf (*content, "User/Deep/Warm"));
    EXPECT_NEAR (value (ParamIds::tubeMix), 12.0f, 1.0e-3f);
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Warm ");
}

// Open, close, and a third toggle within 220 ms does nothing; after it, the
// menu opens. Only a toggle blocks: a close from a row does not.
TEST_F (PresetMenuFixture, ToggleBlocksReopeningFor220Ms)
{
    auto& e = open();
    e.togglePresetMenu();
    ASSERT_NE (e.presetCallout.getComponent(), nullptr);
    e.togglePresetMenu();
    EXPECT_EQ (e.presetCallout.getComponent(), nullptr);
    const auto closedAt = juce::Time::getMillisecondCounter();
    e.togglePresetMenu();
    if (juce::Time::getMillisecondCounter() - closedAt < 200)
    {
        EXPECT_EQ (e.presetCallout.getComponent(), nullptr);
    }

    QorUiTest::pump (240);
    e.togglePresetMenu();
    EXPECT_NE (e.presetCallout.getComponent(), nullptr);
}

// The menu's callbacks may outlive the box, the content and the window. A
// box that dismissed itself takes no late choice; a window that has gone
// is left alone.
TEST_F (PresetMenuFixture, LateMenuCallbacksDoNothing)
{
    auto& e = open();
    e.togglePresetMenu();
    juce::Component::SafePointer<Content> content (openContent (e));
    ASSERT_NE (content.getComponent(), nullptr);

    // As an outside click or Escape does: hidden now, deleted a message later.
    e.presetCallout->exitModalState (0);
    e.presetCallout->setVisible (false);
    clickRow (*content, rowOf (*content, "Factory/FX Old Radio"));
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; }));

    // The window closes while its menu is still on its way out.
    e.togglePresetMenu();
    content = openContent (e);
    ASSERT_NE (content.getComponent(), nullptr);
    juce::Component::SafePointer<juce::CallOutBox> box (e.presetCallout.getComponent());
    editor.reset();
    if (content != nullptr)
        clickRow (*content, rowOf (*content, "Factory/FX Old Radio"));
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return box.getComponent() == nullptr; }));
}

// Stepping passes over presets that do not load, one or several in a row,
// in either direction, without writing anything for them. When no entry at
// all loads, a press goes once around the list and stops, changing nothing.
TEST_F (PresetMenuFixture, SteppingPassesOverPresetsThatDoNotLoad)
{
    // Damages factory files for the test and puts their bytes back after.
    struct DamagedFiles
    {
        void damage (const juce::File& file)
        {
            juce::MemoryBlock bytes;
            ASSERT_TRUE (file.loadFileAsData (bytes));
            kept.push_back ({ file, bytes });
            ASSERT_TRUE (file.replaceWithText ("<QORParamsV3_RESET><PARAM id=\"tubeMix\" val"));
        }
        ~DamagedFiles()
        {
            for (const auto& [file, bytes] : kept)
                file.replaceWithData (bytes.getData(), bytes.getSize());
        }
        std::vector<std::pair<juce::File, juce::MemoryBlock>> kept;
    };

    struct Case { std::vector<const char*> damaged; int direction; const char* to; };
    const Case cases[] = {
        { { "Bass Huge Low End" }, 1, "Factory/Bass Mr Crunchy" },
        { { "Bass Huge Low End", "Bass Mr Crunchy" }, 1, "Factory/Bass Presence" },
        { { "Vox Tube Saturation", "Vox Presence" }, -1, "Factory/Vox Analog Crunch" },
    };

    auto& e = open();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.to);
        DamagedFiles damaged;
        for (const auto* leaf : c.damaged)
            damaged.damage (root().getChildFile ("Factory").getChildFile (juce::String (leaf) + ".kel"));

        e.loadPresetEntry ("Factory/Default");
        for (int press = 0; press < 2; ++press)   // every press makes progress
        {
            setReal (ParamIds::tubeMix, 3.0f);
            e.stepPreset (c.direction);
            EXPECT_EQ (processor->getSlotPresetName (0), c.to);
            EXPECT_NEAR (value (ParamIds::tubeMix), expectedTubeMix (c.to), 1.0e-3f);
            e.loadPresetEntry ("Factory/Default");
        }
    }

    // Every entry damaged.
    DamagedFiles damaged;
    for (const auto& entry : e.presetEntries)
        damaged.damage (manager().findPresetFile (entry.name));
    juce::StringArray before;
    for (const auto& [file, bytes] : damaged.kept)
        before.add (file.loadFileAsString());

    setReal (ParamIds::tubeMix, 3.0f);
    const auto name = processor->getSlotPresetName (0);
    for (const auto direction : { 1, -1 })
    {
        e.stepPreset (direction);
        EXPECT_EQ (processor->getSlotPresetName (0), name);
        EXPECT_FLOAT_EQ (value (ParamIds::tubeMix), 3.0f);
    }
    for (size_t i = 0; i < damaged.kept.size(); ++i)
        EXPECT_EQ (damaged.kept[i].first.loadFileAsString(), before[(int) i]);
}
