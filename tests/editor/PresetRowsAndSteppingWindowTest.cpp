#include "tests/editor/PresetMenuWindowFixture.h"

// What the preset menu's rows say and do, where "<" and ">" go, and what
// the display shows, read from a real window driven by clicks.
using namespace PresetMenuTest;

namespace
{
    struct PresetRows : PresetMenuWindow
    {
        juce::File root() const { return processor->presetManager->presetRoot; }

        // The rows of the menu opened with a click on the display (and closed
        // again), one text each as rowTexts gives them; a picture of the
        // window with the menu open goes to `picture` when one is given.
        std::vector<juce::String> menuRows (MorrowvaleQORAudioProcessorEditor& e, const juce::File& picture = {})
        {
            click (e, centreOf (e, e.presetDisplay));
            if (! QorUiTest::pumpUntil ([&] { return menuUp (e); }))
                return { "(no menu)" };
            if (picture != juce::File())
            {
                EXPECT_TRUE (QorUiTest::writePng (e.createComponentSnapshot (e.getLocalBounds(), true, 1.0f), picture));
            }
            std::vector<juce::String> texts;
            if (auto* content = openContent (e))
                texts = rowTexts (*content);
            e.closePresetMenu();
            EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; }));
            return texts;
        }

        // The references of the menu's preset rows, top to bottom.
        std::vector<juce::String> menuPresetKeys (MorrowvaleQORAudioProcessorEditor& e)
        {
            click (e, centreOf (e, e.presetDisplay));
            if (! QorUiTest::pumpUntil ([&] { return menuUp (e); }))
                return { "(no menu)" };
            std::vector<juce::String> keys;
            if (auto* content = openContent (e))
                for (const auto& row : content->getVisibleRows())
                    if (row.kind == Kind::preset)
                        keys.push_back (row.key);
            e.closePresetMenu();
            EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; }));
            return keys;
        }

        bool chooseKey (MorrowvaleQORAudioProcessorEditor& e, const juce::String& key)
        {
            return clickMenuRow (e, [&] (const KelDialog::PresetListItem& row) { return row.kind == Kind::preset && row.key == key; });
        }

        void press (MorrowvaleQORAudioProcessorEditor& e, int direction)
        {
            click (e, centreOf (e, direction > 0 ? e.nextPresetButton : e.prevPresetButton));
        }

        // The slot names `reference` whether or not a file is there, as a
        // slot does whose preset was deleted elsewhere.
        void nameActiveSlot (MorrowvaleQORAudioProcessorEditor& e, const juce::String& reference)
        {
            const auto slot = processor->activeSlot();
            processor->setSlotPresetName (slot, reference);
            e.slotMirror[(size_t) slot].name = reference;
            e.updatePresetDisplay();
        }
    };
}

// User/Drums/Kick and User/Kick are two presets: their rows tell them apart
// by the sub-folder, and a save from one that would overwrite the other
// names the file it overwrites. The save still goes where it went, and
// still proposes the leaf.
TEST_F (PresetRows, TwoPresetsOfOneNameAreToldApartInTheMenuAndTheOverwriteQuestion)
{
    ScopedPresetFiles files (root());
    files.writePreset ("User/Drums/Kick.kel", 11.0f);
    const auto userKick = files.writePreset ("User/Kick.kel", 12.0f);
    files.writePreset ("Mine/Kick.kel", 13.0f);
    files.writePreset ("Kick.kel", 14.0f);

    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();
    EXPECT_EQ (menuRows (e, QorUiTest::artefactDir ("preset-menu").getChildFile ("same-leaf-rows.png")), (std::vector<juce::String> { "[FACTORY]", "[MINE]", "Kick", "[USER PRESETS]", "Drums/Kick", "Kick",
                                                          "[USER PRESETS]", "Kick", "--", "save", "delete" }));

    setReal (ParamIds::tubeMix, 3.0f);
    ASSERT_TRUE (chooseRow (e, "Drums/Kick"));
    EXPECT_NEAR (tubeMix(), 11.0f, 1.0e-3f);
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Kick ");

    struct Case { const char* slotNames; juce::String question; };
    const Case cases[] = {
        { "User/Drums/Kick", "\"User/Kick\" already exists. Overwrite it?" },
        { "Mine/Kick", "\"User/Kick\" already exists. Overwrite it?" },
        { "./Kick", "\"User/Kick\" already exists. Overwrite it?" },
        { "User/Kick", "\"Kick\" already exists. Overwrite it?" },   // the preset on screen
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.slotNames);
        ASSERT_TRUE (chooseKey (e, c.slotNames));
        setReal (ParamIds::tubeMix, 90.0f);
        ASSERT_TRUE (saveAs (e, "Kick"));
        EXPECT_EQ (questionText (e), c.question);
        ASSERT_TRUE (cancel (e));
        EXPECT_NEAR (fileValue (userKick, ParamIds::tubeMix), 12.0f, 1.0e-3f);
    }

    // Answered: the file named in the question takes the settings, the
    // preset on screen before stays as it was.
    ASSERT_TRUE (chooseKey (e, "User/Drums/Kick"));
    setReal (ParamIds::tubeMix, 90.0f);
    ASSERT_TRUE (saveAs (e, "Kick"));
    ASSERT_EQ (questionText (e), "\"User/Kick\" already exists. Overwrite it?");
    ASSERT_TRUE (confirm (e));
    EXPECT_NEAR (fileValue (userKick, ParamIds::tubeMix), 90.0f, 1.0e-3f);
    EXPECT_NEAR (fileValue (root().getChildFile ("User/Drums/Kick.kel"), ParamIds::tubeMix), 11.0f, 1.0e-3f);
    EXPECT_EQ (processor->getSlotPresetName (0), "User/Kick");
}

// "<" and ">" walk the presets in the order the menu lists them, the
// factory default first and the presets lying directly in the preset folder
// last, both ways round.
TEST_F (PresetRows, SteppingWalksTheRowsInTheMenusOrder)
{
    ScopedPresetFiles files (root());
    files.writePreset ("User/Mid.kel", 21.0f);
    files.writePreset ("Ambient.kel", 22.0f);
    files.writePreset ("Zap.kel", 23.0f);

    auto& e = *editor;
    e.rebuildPresetList();
    const auto rows = menuPresetKeys (e);
    ASSERT_EQ (rows.size(), 22u);
    ASSERT_EQ (rows.front(), "Factory/Default");
    const std::vector<juce::String> tail { "User/Mid", "./Ambient", "./Zap" };
    ASSERT_EQ (std::vector<juce::String> (rows.end() - 3, rows.end()), tail);

    ASSERT_TRUE (chooseKey (e, rows.front()));
    std::vector<juce::String> forward, backward;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        press (e, 1);
        forward.push_back (processor->getSlotPresetName (0));
    }
    for (size_t i = 0; i < rows.size(); ++i)
    {
        press (e, -1);
        backward.push_back (processor->getSlotPresetName (0));
    }

    auto expectedForward = rows;
    std::rotate (expectedForward.begin(), expectedForward.begin() + 1, expectedForward.end());
    auto expectedBackward = rows;
    std::reverse (expectedBackward.begin(), expectedBackward.end());
    EXPECT_EQ (forward, expectedForward);
    EXPECT_EQ (backward, expectedBackward);

    // ">" from Zap: the factory default, with its values.
    ASSERT_TRUE (chooseKey (e, "./Zap"));
    press (e, 1);
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Default ");
}

// A slot whose preset was deleted (from its other slot's menu here) still
// names it: "<" and ">" step from where that name sorted in the menu, as
// from a listed preset, in any section and in a folder that has gone.
TEST_F (PresetRows, SteppingFromAPresetNoLongerListedStartsWhereItSorted)
{
    ScopedPresetFiles files (root());
    files.writePreset ("User/Alpha.kel", 31.0f);
    files.writePreset ("User/Mid.kel", 32.0f);
    files.writePreset ("User/Warm.kel", 33.0f);
    files.writePreset ("User/Zed.kel", 34.0f);
    files.writePreset ("Ambient.kel", 35.0f);
    files.writePreset ("Zap.kel", 36.0f);

    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();

    // B names Warm; A deletes it and loads the default; back in B, ">".
    click (e, centreOf (e, e.slotBButton));
    ASSERT_EQ (processor->activeSlot(), 1);
    ASSERT_TRUE (chooseKey (e, "User/Warm"));
    click (e, centreOf (e, e.slotAButton));
    ASSERT_EQ (processor->activeSlot(), 0);
    ASSERT_TRUE (chooseKey (e, "User/Warm"));
    ASSERT_TRUE (chooseDeleteRow (e));
    ASSERT_TRUE (confirm (e));
    ASSERT_FALSE (root().getChildFile ("User/Warm.kel").exists());
    ASSERT_EQ (processor->getSlotPresetName (0), "Factory/Default");
    click (e, centreOf (e, e.slotBButton));
    ASSERT_EQ (processor->activeSlot(), 1);
    ASSERT_EQ (processor->getSlotPresetName (1), "User/Warm");
    press (e, 1);
    EXPECT_EQ (processor->getSlotPresetName (1), "User/Zed");
    EXPECT_NEAR (tubeMix(), 34.0f, 1.0e-3f);

    struct Case { const char* names; int direction; const char* to; };
    const Case cases[] = {
        { "User/Warm", -1, "User/Mid" },
        { "User/Aardvark", 1, "User/Alpha" },
        { "User/Aardvark", -1, "Factory/Vox Tube Saturation" },   // across into the section before
        { "./Beta", 1, "./Zap" },
        { "./Beta", -1, "./Ambient" },
        { "./Zzz", 1, "Factory/Default" },                        // past the last row: the first
        { "Gone/Thing", 1, "User/Alpha" },                        // a folder that has gone sorts as a section
        { "Gone/Thing", -1, "Factory/Vox Tube Saturation" },
        { "Factory/Gone", 1, "Factory/Guitars Bright Push" },
        { "Factory/Gone", -1, "Factory/FX Old Radio" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.names) + (c.direction > 0 ? " >" : " <"));
        nameActiveSlot (e, c.names);
        press (e, c.direction);
        EXPECT_EQ (processor->getSlotPresetName (1), c.to);
    }
}

// A file whose name starts with "~" (from another program or an older
// version) is listed, loads from its row and from ">", is kept by a project
// and is deleted from its own menu. Typed into Save, such a name is still
// refused, with the reason that holds.
TEST_F (PresetRows, APresetWhoseNameStartsWithATildeLoadsAndIsRefusedAsATypedName)
{
    ScopedPresetFiles files (root());
    const auto init = files.writePreset ("User/~Init.kel", 44.0f);
    files.writePreset ("User/Alpha.kel", 45.0f);

    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();

    setReal (ParamIds::tubeMix, 3.0f);
    ASSERT_TRUE (chooseRow (e, "~Init"));
    EXPECT_NEAR (tubeMix(), 44.0f, 1.0e-3f);
    EXPECT_EQ (processor->getSlotPresetName (0), "User/~Init");
    EXPECT_EQ (e.presetDisplay.getButtonText(), " ~Init ");

    // From the row next to it, a step lands on it.
    const auto rows = menuPresetKeys (e);
    const auto at = std::find (rows.begin(), rows.end(), "User/~Init");
    ASSERT_NE (at, rows.end());
    const auto fromBefore = at != rows.begin();
    ASSERT_TRUE (chooseKey (e, fromBefore ? *(at - 1) : *(at + 1)));
    setReal (ParamIds::tubeMix, 3.0f);
    press (e, fromBefore ? 1 : -1);
    EXPECT_EQ (processor->getSlotPresetName (0), "User/~Init");
    EXPECT_NEAR (tubeMix(), 44.0f, 1.0e-3f);

    juce::MemoryBlock project;
    processor->getStateInformation (project);
    processor->setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_EQ (processor->getSlotPresetName (0), "User/~Init");
    EXPECT_FALSE (processor->slotDirty[0].load());

    for (const auto* typed : { "~Init", "~New", " ~" })
    {
        SCOPED_TRACE (typed);
        ASSERT_TRUE (saveAs (e, typed));
        EXPECT_EQ (openQuestion (e) != nullptr ? openQuestion (e)->titleLabel.getText() : juce::String(), "Invalid Name");
        EXPECT_EQ (questionText (e), "A preset name cannot start with \"~\". Remove it or choose another name.");
        ASSERT_TRUE (confirm (e));
    }
    EXPECT_FALSE (root().getChildFile ("User/~New.kel").exists());
    EXPECT_NEAR (fileValue (init, ParamIds::tubeMix), 44.0f, 1.0e-3f);

    ASSERT_TRUE (chooseDeleteRow (e));
    EXPECT_EQ (questionText (e), "Are you sure you want to permanently delete\n\"User/~Init\"?");
    ASSERT_TRUE (confirm (e));
    EXPECT_FALSE (init.exists());
}

// A 64-character name is shortened in the display; the " *" after it is not,
// so a changed preset never looks clean. Pictures of both go to the
// artefacts.
TEST_F (PresetRows, ALongNameIsShortenedAndTheMarkStaysWhole)
{
    const juce::String name ("Sixty Four Characters Of Preset Name For The Display To Shorten!");
    ASSERT_EQ (name.length(), 64);
    ScopedPresetFiles files (root());
    files.writePreset ("User/" + name + ".kel", 50.0f);

    auto& e = *editor;
    e.folderOpenState["Factory"] = false;
    e.rebuildPresetList();
    ASSERT_TRUE (chooseRow (e, name));
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return still (e) && e.presetDisplay.getButtonText() == " " + name + " "; }));
    e.presetDisplay.animateHoverTo (0.0f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetDisplay.hoverAmount <= 0.0f; }));
    const auto clean = QorUiTest::paintComponent (e.presetDisplay);

    setReal (ParamIds::tubeMix, 51.0f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetDisplay.getButtonText() == " " + name + " * "; }));
    const auto modified = QorUiTest::paintComponent (e.presetDisplay);

    const auto dir = QorUiTest::artefactDir ("preset-display");
    EXPECT_TRUE (QorUiTest::writePng (clean, dir.getChildFile ("long-name-clean.png")));
    EXPECT_TRUE (QorUiTest::writePng (modified, dir.getChildFile ("long-name-modified.png")));

    // The columns holding ink (text lighter than the display's fill), and
    // the width of the last run of them after a gap as wide as a space.
    const auto lastInkRun = [] (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        const auto fill = pixels.getPixelColour (2, 2).getBrightness();
        std::vector<bool> ink ((size_t) image.getWidth(), false);
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (pixels.getPixelColour (x, y).getBrightness() > fill + 0.25f)
                    ink[(size_t) x] = true;
        int end = image.getWidth() - 1;
        while (end >= 0 && ! ink[(size_t) end])
            --end;
        int start = end;
        for (int gap = 0; start > 0 && gap < 3; --start)
            gap = ink[(size_t) start - 1] ? 0 : gap + 1;
        return end - start - 2;
    };

    // The mark alone, drawn by the same display.
    const auto text = e.presetDisplay.getButtonText();
    e.presetDisplay.setButtonText (" * ");
    const auto markWidth = lastInkRun (QorUiTest::paintComponent (e.presetDisplay));
    e.presetDisplay.setButtonText (text);

    EXPECT_GT (markWidth, 2);
    EXPECT_NEAR (lastInkRun (modified), markWidth, 1) << "the modified display ends with the whole mark";
    EXPECT_GT (lastInkRun (clean), markWidth + 2) << "the clean display ends with its shortened name";
}

// A project of an older version names a preset by its bare name ("Warm"
// for User/Warm, "Mid" for a preset lying directly in the preset folder).
// The slot keeps that name; "<" and ">" step from the row that name loads,
// not from where the bare text would sort.
TEST_F (PresetRows, SteppingFromABareNameStartsAtTheRowItNames)
{
    ScopedPresetFiles files (root());
    files.writePreset ("User/Alpha.kel", 61.0f);
    files.writePreset ("User/Warm.kel", 62.0f);
    files.writePreset ("User/Zed.kel", 63.0f);
    files.writePreset ("Ambient.kel", 64.0f);
    files.writePreset ("Mid.kel", 65.0f);
    files.writePreset ("Zap.kel", 66.0f);

    auto& e = *editor;
    e.rebuildPresetList();

    struct Case { const char* names; int direction; const char* to; };
    const Case cases[] = {
        { "Warm", 1, "User/Zed" },
        { "Warm", -1, "User/Alpha" },
        { "Mid", 1, "./Zap" },
        { "Mid", -1, "./Ambient" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.names) + (c.direction > 0 ? " >" : " <"));
        // As a restore hands the name over.
        processor->setSlotMeta (0, c.names, false, false, {});
        e.syncSlotFromProcessor (0);
        ASSERT_EQ (processor->getSlotPresetName (0), c.names);
        press (e, c.direction);
        EXPECT_EQ (processor->getSlotPresetName (0), c.to);
    }

    // The default reference with its file gone from disk sorts first: ">"
    // goes to the first row left, "<" wraps to the last.
    const FileTakenAway noDefault (root().getChildFile ("Factory/Default.kel"));
    ASSERT_TRUE (noDefault.removed);
    e.rebuildPresetList();
    const auto rows = menuPresetKeys (e);
    for (const auto direction : { 1, -1 })
    {
        nameActiveSlot (e, "Factory/Default");
        press (e, direction);
        EXPECT_EQ (processor->getSlotPresetName (0), direction > 0 ? rows.front() : rows.back());
    }
}

// Every length a name may have, in narrow, wide and double-width glyphs:
// the modified display ends with the mark as the mark alone draws it, the
// clean one never does.
TEST_F (PresetRows, TheMarkStaysWholeAtEveryNameLength)
{
    auto& e = *editor;
    e.presetDisplay.animateHoverTo (0.0f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetDisplay.hoverAmount <= 0.0f; }));

    // The ink of each column of the last run of inked columns (a gap as wide
    // as a space ends it).
    const auto lastInk = [] (const juce::Image& image)
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        const auto fill = pixels.getPixelColour (2, 2).getBrightness();
        std::vector<float> ink ((size_t) image.getWidth(), 0.0f);
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                ink[(size_t) x] += std::max (0.0f, pixels.getPixelColour (x, y).getBrightness() - fill);
        int end = image.getWidth() - 1;
        while (end >= 0 && ink[(size_t) end] < 0.5f)
            --end;
        int start = end;
        for (int gap = 0; start > 0 && gap < 3; --start)
            gap = ink[(size_t) start - 1] < 0.5f ? gap + 1 : 0;
        return std::vector<float> (ink.begin() + start + 3, ink.begin() + end + 1);
    };
    const auto sameInk = [] (const std::vector<float>& a, const std::vector<float>& b)
    {
        if (std::abs ((int) a.size() - (int) b.size()) > 1)
            return false;
        float sumA = 0.0f, sumB = 0.0f;
        for (auto v : a) sumA += v;
        for (auto v : b) sumB += v;
        // The glyph falls on another sub-pixel position in either picture.
        return std::abs (sumA - sumB) <= 0.25f * std::max (sumA, sumB);
    };

    const auto show = [&] (const juce::String& leaf, bool dirty)
    {
        auto& mirror = e.slotMirror[(size_t) processor->activeSlot()];
        mirror.name = "User/" + leaf;
        mirror.dirty.store (dirty);
        e.updatePresetDisplay();
        return QorUiTest::paintComponent (e.presetDisplay);
    };

    const auto text = e.presetDisplay.getButtonText();
    e.presetDisplay.setButtonText (" * ");
    const auto mark = lastInk (QorUiTest::paintComponent (e.presetDisplay));
    e.presetDisplay.setButtonText (text);
    ASSERT_GT (mark.size(), 2u);

    for (const auto* glyph : { "e", "W", "\xef\xbc\xb7", "\xe3\x81\x82" })   // e, W, fullwidth W, hiragana a
    {
        for (int length = 1; length <= 64; ++length)
        {
            juce::String leaf;
            for (int i = 0; i < length; ++i)
                leaf += juce::String::fromUTF8 (glyph);
            SCOPED_TRACE (leaf);
            const auto clean = show (leaf, false);
            const auto modified = show (leaf, true);
            EXPECT_TRUE (sameInk (lastInk (modified), mark)) << "the modified display ends with the whole mark";
            EXPECT_FALSE (sameInk (lastInk (clean), mark)) << "the clean display ends as a modified one";
        }
    }
}
