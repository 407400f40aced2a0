#include "tests/editor/PresetFlowFixture.h"
#include "tests/editor/PresetMenuSupport.h"
#include "tests/editor/WindowTestSupport.h"
#include "tests/ui/DialogTestSupport.h"

#include "state/PresetReference.h"

#include <thread>

// The " *" behind the preset's name in a real window: it says that the
// active slot's settings differ from the preset the slot names, and it shows
// exactly the processor's flag after every switch, copy, paste, reset and
// host edit (these need an X server: run them through scripts/with-xvfb.sh).

namespace
{
    using QorWindowTest::ShownEditor;
    using QorWindowTest::rightClick;

    struct DirtyMarkWindow : PresetFlowFixture
    {
        // What the display must read: the active slot's preset leaf, with
        // " *" exactly when the processor holds that slot dirty.
        juce::String processorsReading() const
        {
            const auto slot = processor->activeSlot();
            return " " + PresetReference::leafName (processor->getSlotPresetName (slot))
                   + (processor->slotDirty[(size_t) slot].load() ? " *" : "") + " ";
        }

        // The display comes to read `text`, and that is the processor's
        // reading too.
        void expectDisplay (const juce::String& text)
        {
            EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return display (*editor) == text; }))
                << "shows \"" << display (*editor) << "\", expected \"" << text << "\"";
            EXPECT_EQ (processorsReading(), text);
        }

        // A row of a slot's state menu, opened by a right click and chosen
        // by a click once it has faded in.
        void chooseFromStateMenu (BarButton& slotButton, juce::Button& (*row) (KelDialog::KelStateMenu&))
        {
            rightClick (slotButton);
            ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuFadedIn(); }));
            DialogTest::clickCentre (row (*stateMenu()));
            settle();
        }

        // B into A through B's state menu: "Copy B to A", or "Copy state"
        // and then "Paste state" in A's menu.
        void copyBIntoA (MorrowvaleQORAudioProcessorEditor& e, bool throughClipboard)
        {
            if (throughClipboard)
            {
                chooseFromStateMenu (e.slotBButton, copyRow);
                chooseFromStateMenu (e.slotAButton, pasteRow);
            }
            else
            {
                chooseFromStateMenu (e.slotBButton, headerRow);
            }
        }

        static juce::Button& resetRow (KelDialog::KelStateMenu& m) { return m.resetButton; }
        static juce::Button& headerRow (KelDialog::KelStateMenu& m) { return m.headerButton; }
        static juce::Button& copyRow (KelDialog::KelStateMenu& m) { return m.copyButton; }
        static juce::Button& pasteRow (KelDialog::KelStateMenu& m) { return m.pasteButton; }
    };
}

#define NEEDS_DISPLAY() \
    if (! QorUiTest::haveDisplay()) QOR_SKIP_WINDOW_TEST ("needs a display")

// A host edit made while the window was closed shows when it opens; moving
// back to the preset's value clears it; B, never touched, is clean.
TEST_F (DirtyMarkWindow, HostEditWithTheWindowClosedShowsWhenItOpens)
{
    NEEDS_DISPLAY();
    processor->prepareToPlay (48000.0, 512);
    setReal (ParamIds::tubeMix, 40.0f);

    auto& e = open();
    ShownEditor shown (e);
    expectDisplay (" Default * ");

    setReal (ParamIds::tubeMix, 0.0f);
    expectDisplay (" Default ");

    DialogTest::clickCentre (e.slotBButton);
    ASSERT_FALSE (processor->isStateA.load());
    expectDisplay (" Default ");
}

// A slot reset to the defaults and then copied, or pasted, into the active
// slot names the default preset and is tracked against it.
TEST_F (DirtyMarkWindow, ResetSlotCopiedOrPastedIntoTheActiveOneIsTracked)
{
    NEEDS_DISPLAY();
    writeUserPreset ("User/Bright", 70.0f);

    for (const bool paste : { false, true })
    {
        SCOPED_TRACE (paste ? "reset, copy state, paste state" : "reset, copy B to A");
        auto& e = open();
        ShownEditor shown (e);
        ASSERT_TRUE (e.loadPresetEntry ("User/Bright"));
        expectDisplay (" Bright ");

        chooseFromStateMenu (e.slotBButton, resetRow);
        copyBIntoA (e, paste);
        ASSERT_TRUE (processor->isStateA.load());
        EXPECT_NEAR (real (ParamIds::tubeMix), 0.0f, 0.01f);
        expectDisplay (" Default ");

        setReal (ParamIds::tubeMix, 40.0f);
        expectDisplay (" Default * ");
        setReal (ParamIds::tubeMix, 0.0f);
        expectDisplay (" Default ");
    }
}

// B was copied from a preset whose file has gone since: copied or pasted
// into A, it names the default preset (the one it named is gone), and it is
// compared with that one, not with the preset that is gone.
TEST_F (DirtyMarkWindow, SlotWhosePresetIsGoneCopiedOrPastedIsComparedWithTheDefault)
{
    NEEDS_DISPLAY();
    for (const bool paste : { false, true })
    {
        SCOPED_TRACE (paste ? "copy state, paste state" : "copy B to A");
        writeUserPreset ("User/Bright", 70.0f);
        auto& e = open();
        ShownEditor shown (e);
        ASSERT_TRUE (e.loadPresetEntry ("User/Bright"));
        chooseFromStateMenu (e.slotAButton, headerRow);
        ASSERT_TRUE (e.loadPresetEntry ("Factory/Default"));
        ASSERT_TRUE (userFile ("Bright").deleteFile());

        copyBIntoA (e, paste);
        ASSERT_TRUE (processor->isStateA.load());
        EXPECT_NEAR (real (ParamIds::tubeMix), 70.0f, 0.01f);
        expectDisplay (" Default * ");

        setReal (ParamIds::tubeMix, 0.0f);   // Default's own value
        expectDisplay (" Default ");
    }
}

// A holds Warm (TUBE 18) and is copied; then TUBE 90 is saved over Warm.
// The copy, pasted into either slot, holds what Warm no longer gives: it is
// marked, and is clean again at Warm's new value.
TEST_F (DirtyMarkWindow, APasteIsComparedWithTheNamedPresetAsItIsNow)
{
    NEEDS_DISPLAY();
    for (const int pastedInto : { 1, 0 })
    {
        SCOPED_TRACE (pastedInto == 1 ? "pasted into B" : "pasted into A, the active slot");
        writeUserPreset ("User/Warm", 18.0f);
        auto& e = open();
        ShownEditor shown (e);
        ASSERT_TRUE (e.loadPresetEntry ("User/Warm"));
        chooseFromStateMenu (e.slotAButton, copyRow);

        setReal (ParamIds::tubeMix, 90.0f);
        e.savePresetAs();
        saveAs ("Warm");
        ASSERT_NE (question(), nullptr);
        ASSERT_EQ (question()->messageLabel.getText(), "\"Warm\" already exists. Overwrite it?");
        press (question()->confirmButton);
        ASSERT_NEAR (PresetMenuTest::fileValue (userFile ("Warm"), ParamIds::tubeMix), 90.0f, 1.0e-3f);
        expectDisplay (" Warm ");

        chooseFromStateMenu (pastedInto == 1 ? e.slotBButton : e.slotAButton, pasteRow);
        EXPECT_TRUE (processor->slotDirty[(size_t) pastedInto].load());
        if (pastedInto == 1)
            DialogTest::clickCentre (e.slotBButton);
        ASSERT_EQ (processor->activeSlot(), pastedInto);
        EXPECT_NEAR (real (ParamIds::tubeMix), 18.0f, 0.01f);
        expectDisplay (" Warm * ");

        setReal (ParamIds::tubeMix, 90.0f);
        expectDisplay (" Warm ");
        if (pastedInto == 1)
            DialogTest::clickCentre (e.slotAButton);
    }
}

// The window was open before the host's first preparation, which filled B
// with A's edited settings: switching to B shows B as changed at once.
TEST_F (DirtyMarkWindow, SwitchToASlotFilledAtTheFirstPreparation)
{
    NEEDS_DISPLAY();
    auto& e = open();
    ShownEditor shown (e);
    setReal (ParamIds::tubeMix, 40.0f);
    expectDisplay (" Default * ");

    processor->prepareToPlay (48000.0, 512);
    DialogTest::clickCentre (e.slotBButton);
    ASSERT_FALSE (processor->isStateA.load());
    EXPECT_EQ (display (e), " Default * ");   // straight away, not after some later change
    expectDisplay (" Default * ");
}

// Host automation right after a switch, while the window still holds its
// mark steady, reaches the display once that hold is over.
TEST_F (DirtyMarkWindow, AutomationRightAfterASwitchReachesTheDisplay)
{
    NEEDS_DISPLAY();
    processor->prepareToPlay (48000.0, 512);
    auto& e = open();
    ShownEditor shown (e);
    expectDisplay (" Default ");

    DialogTest::clickCentre (e.slotBButton);
    ASSERT_FALSE (processor->isStateA.load());
    std::thread ([&] { setReal (ParamIds::tubeMix, 40.0f); }).join();   // the host's automation thread
    EXPECT_TRUE (processor->slotDirty[1].load());
    expectDisplay (" Default * ");
}
