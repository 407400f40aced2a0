#include <gtest/gtest.h>

#include "editor/EditorLayout.h"
#include "editor/MorrowvaleQORAudioProcessorEditor.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/PresetManager.h"
#include "tests/support/RunTool.h"
#include "tests/support/StandInHostWindow.h"
#include "tests/support/UiTestUtils.h"
#include "ui/EmbeddedDialogHost.h"
#include "ui/PresetNameContent.h"

#include <memory>
#include <tuple>

// Two windows of the plug-in in one process, as two tracks of a host hold
// them, each embedded in a stand-in host window. The first is sent away
// (hidden, taken off its peer, or hidden by its host without a word to the
// framework) with one of its menus, its save dialog or a knob's value field
// open; the other must then take typing and clicks as always, and the first,
// shown again, must start as a new window. Clicks and keys are real X events
// (xdotool), so they reach the framework the way a host's window passes them
// on. Needs an X server (scripts/with-xvfb.sh) and xdotool.
namespace
{
    using QorUiTest::runTool;

    enum class Left { presetMenu, stateMenu, saveDialog, valueField };
    enum class Away { hidden, offItsPeer, hostHidesItsWindow, hostHidesItsManagedWindow };

    const char* describe (Left left)
    {
        switch (left)
        {
            case Left::presetMenu: return "the preset menu";
            case Left::stateMenu:  return "the A/B state menu";
            case Left::saveDialog: return "the save dialog";
            case Left::valueField: return "a knob's value field";
        }
        return "";
    }

    const char* describe (Away away)
    {
        switch (away)
        {
            case Away::hidden:             return "hidden";
            case Away::offItsPeer:         return "taken off its peer";
            case Away::hostHidesItsWindow: return "hidden by its host";
            case Away::hostHidesItsManagedWindow: return "hidden by its host under a window manager";
        }
        return "";
    }

    // One track's plug-in: its processor, its window in a host window.
    struct Track
    {
        explicit Track (juce::Point<int> at)
            : origin (at), host (juce::Rectangle<int> (at.x, at.y, EditorLayout::windowWidth, EditorLayout::windowHeight))
        {
            open();
        }

        ~Track()
        {
            editor.reset();
            QorUiTest::pump (5);
        }

        void open()
        {
            editor = std::make_unique<MorrowvaleQORAudioProcessorEditor> (processor);
            attach();
        }

        void attach()
        {
            editor->setTopLeftPosition (0, 0);
            editor->addToDesktop (0, host.nativeHandle());
            editor->setVisible (true);
            EXPECT_TRUE (QorUiTest::pumpUntil ([this] { return editor->isShowing() && editor->getPeer() != nullptr; }))
                << "the window never showed";
            QorUiTest::pumpUntilIdle();
        }

        void sendAway (Away away)
        {
            switch (away)
            {
                case Away::hidden:             editor->setVisible (false); break;
                case Away::offItsPeer:         editor->removeFromDesktop(); break;
                case Away::hostHidesItsWindow: host.setShown (false); break;
                case Away::hostHidesItsManagedWindow: host.hideManaged(); break;
            }
        }

        void bringBack (Away away)
        {
            switch (away)
            {
                case Away::hidden:             editor->setVisible (true); break;
                case Away::offItsPeer:         attach(); break;
                case Away::hostHidesItsWindow: host.setShown (true); break;
                case Away::hostHidesItsManagedWindow: host.setMinimised (false); break;
            }
            QorUiTest::pumpUntilIdle();
        }

        // Clicks of a mouse button on a point of the window.
        void click (juce::Point<int> local, int button = 1, int clicks = 1)
        {
            // xdotool's --sync waits for the pointer to move: it must not be
            // there already.
            runTool ({ "xdotool", "mousemove", "0", "0" });
            runTool ({ "xdotool", "mousemove", "--sync", juce::String (origin.x + local.x), juce::String (origin.y + local.y) });
            QorUiTest::pumpUntilIdle();
            runTool ({ "xdotool", "click", "--repeat", juce::String (clicks), "--delay", "60", juce::String (button) });
            QorUiTest::pumpUntilIdle();
        }

        // Keys through the X server to the window that has the keyboard.
        static void type (const juce::String& text)
        {
            runTool ({ "xdotool", "type", "--delay", "30", text });
            QorUiTest::pumpUntilIdle();
        }

        static void press (const juce::String& key)
        {
            runTool ({ "xdotool", "key", key });
            QorUiTest::pumpUntilIdle();
        }

        // The host's window takes the keyboard from ours, as Ardour's does
        // around every click in the window it embeds; what the window was
        // sent on losing it is handled while the host has it.
        void hostTakesTheKeyboard()
        {
            // A focus request of the window's own still on its way to the
            // server may land after the host's: the host then asks again,
            // as Ardour's window does with every click.
            for (int tries = 0; tries < 5 && editor->hasKeyboardFocus (true); ++tries)
            {
                host.takeKeyboardFocus();
                QorUiTest::pumpUntil ([this] { return ! editor->hasKeyboardFocus (true); }, 2000);
            }
            EXPECT_FALSE (editor->hasKeyboardFocus (true)) << "the window kept the keyboard";
            EXPECT_TRUE (QorUiTest::deliverQueued());
        }

        void takeTheKeyboard()
        {
            runTool ({ "xdotool", "windowfocus", "--sync",
                       juce::String ((juce::int64) (juce::pointer_sized_uint) editor->getPeer()->getNativeHandle()) });
            QorUiTest::pumpUntilIdle();
        }

        // A click on an empty spot: the window takes the keyboard, as a
        // user's click gives it.
        void clickEmptySpot()
        {
            click ({ 300, 340 });
            EXPECT_TRUE (QorUiTest::pumpUntil ([this] { return editor->hasKeyboardFocus (true); }))
                << "the window never took the keyboard focus";
        }

        KelDialog::PresetNameContent* nameDialog() const
        {
            auto* dialogHost = dynamic_cast<KelDialog::EmbeddedDialogHost*> (editor->activeDialogHost.getComponent());
            return dialogHost == nullptr ? nullptr : dynamic_cast<KelDialog::PresetNameContent*> (dialogHost->getContent());
        }

        bool anyValueFieldOpen() const
        {
            for (auto* knob : { &editor->inputGainKnob, &editor->toneTiltKnob, &editor->outputGainKnob, &editor->tubeMixKnob,
                                &editor->tapeMixKnob, &editor->outLowCutKnob, &editor->globalMixKnob, &editor->outHighCutKnob })
                if (knob->isInlineEditing())
                    return true;
            return false;
        }

        bool anythingOpen() const
        {
            return editor->presetCallout != nullptr || editor->stateMenuCallout != nullptr || editor->isDialogOpen()
                   || anyValueFieldOpen();
        }

        void leaveOpen (Left left)
        {
            auto& e = *editor;
            switch (left)
            {
                case Left::presetMenu:
                    click (e.presetDisplay.getBounds().getCentre());
                    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout != nullptr && e.presetCallout->isShowing(); }));
                    break;
                case Left::stateMenu:
                    click (e.slotAButton.getBounds().getCentre(), 3);
                    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.stateMenuCallout != nullptr && e.stateMenuCallout->isShowing(); }));
                    break;
                case Left::saveDialog:
                    e.savePresetAs();
                    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return nameDialog() != nullptr && nameDialog()->textEditor.hasKeyboardFocus (false); }));
                    type ("abc");
                    break;
                case Left::valueField:
                {
                    click (e.inputGainKnob.getBounds().getCentre(), 1, 2);
                    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.inputGainKnob.isInlineEditing(); }));
                    type ("12");
                    break;
                }
            }
        }

        float bypass() { return processor.valueTreeState.getParameter (ParamIds::bypassOn)->getValue(); }

        float inputGain()
        {
            auto* p = processor.valueTreeState.getParameter (ParamIds::inputGain);
            return p->convertFrom0to1 (p->getValue());
        }

        // The window works as a new one does: its save dialog takes the
        // name typed, Escape answers it, and BYP takes a click.
        void takesTypingAndClicks (const char* which)
        {
            SCOPED_TRACE (which);
            clickEmptySpot();
            editor->savePresetAs();
            ASSERT_TRUE (QorUiTest::pumpUntil ([this] { return nameDialog() != nullptr && nameDialog()->textEditor.hasKeyboardFocus (false); }))
                << "the name field never took the keyboard";
            type ("Warm");
            EXPECT_EQ (nameDialog()->textEditor.getText(), "Warm");
            press ("Escape");
            EXPECT_TRUE (QorUiTest::pumpUntil ([this] { return ! editor->isDialogOpen(); })) << "Escape did not answer the dialog";

            const auto wanted = bypass() > 0.5f ? 0.0f : 1.0f;
            click (editor->bypassButton.getBounds().getCentre());
            EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return std::abs (bypass() - wanted) < 0.01f; }))
                << "BYP did not take the click";
        }

        juce::Point<int> origin;
        MorrowvaleQORAudioProcessor processor;
        StandInHostWindow host;
        std::unique_ptr<MorrowvaleQORAudioProcessorEditor> editor;
    };
}

using HiddenWindowCase = std::tuple<Away, Left>;

class HiddenWindow : public ::testing::TestWithParam<HiddenWindowCase>
{
};

TEST_P (HiddenWindow, LeavesNothingOpenThatTakesAnotherWindowsKeysOrClicks)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");
    if (! runTool ({ "xdotool", "version" }))
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    const auto [away, left] = GetParam();
    Track first ({ 40, 40 }), second ({ 40, 460 });
    ASSERT_TRUE (first.host.isOpen() && second.host.isOpen());
    const auto userPresets = first.processor.presetManager->presetRoot.getChildFile ("User");

    first.clickEmptySpot();
    first.leaveOpen (left);
    if (HasFatalFailure())
        return;

    // The window manager hands the keyboard to the other window at once, as
    // one does when the window that had it goes.
    first.sendAway (away);
    second.takeTheKeyboard();
    EXPECT_TRUE (QorUiTest::pumpUntil ([&]
    {
        return juce::Component::getNumCurrentlyModalComponents() == 0 && ! first.editor->hasKeyboardFocus (true)
               && ! first.anythingOpen();
    })) << "something of the window sent away is still open, modal or focused";

    second.takesTypingAndClicks ("the other window");

    // Shown again: nothing left over, and the save dialog answered as its
    // cancel (nothing was saved).
    first.bringBack (away);
    EXPECT_FALSE (first.anythingOpen());
    EXPECT_FALSE (userPresets.getChildFile ("abc.kel").exists());
    if (left == Left::valueField)
    {
        EXPECT_EQ (first.inputGain(), 0.0f) << "the value typed was taken";
        EXPECT_EQ (first.editor->inputGainKnob.getOverlayAlpha(), 0.0f) << "the knob still shows its value";
    }
    first.takesTypingAndClicks ("the window shown again");
}

// A menu open in a window on the screen waits for that window only: the keys
// typed in another window go to that window's field, and none of them works
// as a shortcut of the first ("a" switches its slot, "m" its transformer).
TEST (TwoWindows, AMenuOpenInOneLeavesTheOthersKeysToIt)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");
    if (! runTool ({ "xdotool", "version" }))
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    Track first ({ 40, 40 }), second ({ 40, 460 });
    ASSERT_TRUE (first.host.isOpen() && second.host.isOpen());
    const auto trafo = first.processor.valueTreeState.getParameter (ParamIds::trafoOn)->getValue();

    for (auto left : { Left::presetMenu, Left::stateMenu })
    {
        SCOPED_TRACE (describe (left));
        first.clickEmptySpot();
        first.leaveOpen (left);
        if (HasFatalFailure())
            return;

        second.takeTheKeyboard();
        second.editor->savePresetAs();
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return second.nameDialog() != nullptr && second.nameDialog()->textEditor.hasKeyboardFocus (false); }))
            << "the other window's field never took the keyboard";
        Track::type ("Warm");
        EXPECT_EQ (second.nameDialog()->textEditor.getText(), "Warm");
        Track::press ("Escape");
        EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return ! second.editor->isDialogOpen(); }));

        EXPECT_TRUE (first.processor.isStateA.load());
        EXPECT_EQ (first.processor.valueTreeState.getParameter (ParamIds::trafoOn)->getValue(), trafo);
        EXPECT_TRUE (first.anythingOpen()) << "the first window's menu closed without a click";
        first.editor->closePresetMenu();
        first.editor->closeStateMenu();
        EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() == 0; }));
    }
}

namespace
{
    std::string caseName (const ::testing::TestParamInfo<HiddenWindowCase>& info)
    {
        const auto name = juce::String (describe (std::get<1> (info.param))) + " open, window " + describe (std::get<0> (info.param));
        return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ").replaceCharacter (' ', '_').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P (EachWayAndEachThingOpen, HiddenWindow,
                          ::testing::Combine (::testing::Values (Away::hidden, Away::offItsPeer, Away::hostHidesItsWindow,
                                                                 Away::hostHidesItsManagedWindow),
                                              ::testing::Values (Left::presetMenu, Left::stateMenu, Left::saveDialog, Left::valueField)),
                          caseName);

// A host that moves the system's keyboard between its own window and ours
// (Ardour does around a click) makes the framework lose and regain it: on
// regaining it hands it to what had it when it left, here the window
// itself, even though the save dialog's field has taken it since. The
// window's peer is told of the loss and the gain as its X events would.
// The typing must still land in the field.
TEST (WindowFocus, TheSaveDialogsFieldKeepsTheTypingWhenTheKeyboardComesBack)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");
    if (! runTool ({ "xdotool", "version" }))
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    Track track ({ 40, 40 });
    ASSERT_TRUE (track.host.isOpen());
    auto& e = *track.editor;
    track.clickEmptySpot();
    ASSERT_TRUE (e.hasKeyboardFocus (false));

    auto* peer = e.getPeer();
    peer->handleFocusLoss();
    e.savePresetAs();
    ASSERT_NE (track.nameDialog(), nullptr);
    auto& field = track.nameDialog()->textEditor;
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return field.hasKeyboardFocus (false); }));

    peer->handleFocusGain();
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return field.hasKeyboardFocus (false); })) << "the field lost the keyboard to the window";
    Track::type ("abc");
    EXPECT_TRUE (field.getText().contains ("abc")) << field.getText();
}

// A host that takes the keyboard to its own window around every click in
// ours and gives it back (Ardour): a double click on a knob still opens its
// field, the field stays open while the host has the keyboard, and takes
// the typing once the keyboard is back; Return commits, Escape restores.
TEST (WindowFocus, AKnobsFieldOpensAndKeepsTheTypingWhileTheHostTakesTheKeyboardAround)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");
    if (! runTool ({ "xdotool", "version" }))
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    Track track ({ 40, 40 });
    ASSERT_TRUE (track.host.isOpen());
    auto& e = *track.editor;
    auto& knob = e.inputGainKnob;
    track.clickEmptySpot();

    struct Releases : juce::MouseListener
    {
        void mouseUp (const juce::MouseEvent&) override { ++count; }
        int count = 0;
    } releases;
    knob.addMouseListener (&releases, false);
    struct Remove
    {
        ~Remove() { knob.removeMouseListener (&releases); }
        juce::Component& knob;
        juce::MouseListener& releases;
    } remove { knob, releases };

    struct Case
    {
        const char* typed;
        const char* key;
        float wanted;
    };
    for (const auto& c : { Case { "12", "Return", 12.0f }, Case { "5", "Escape", 12.0f } })
    {
        SCOPED_TRACE (juce::String (c.typed) + " and " + c.key);
        // The double click, with the host's window taking the keyboard and
        // giving it back between its clicks.
        const auto at = track.origin + knob.getBounds().getCentre();
        runTool ({ "xdotool", "mousemove", "0", "0" });
        runTool ({ "xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y) });
        QorUiTest::pumpUntilIdle();
        // Quickly, inside the double-click time: once the window has taken
        // the first click (and the keyboard with it).
        const auto upsBefore = releases.count;
        runTool ({ "xdotool", "click", "1" });
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return releases.count > upsBefore && e.hasKeyboardFocus (true); }));
        track.host.takeKeyboardFocus();
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return ! e.hasKeyboardFocus (true); }));
        runTool ({ "xdotool", "windowfocus", "--sync",
                   juce::String ((juce::int64) (juce::pointer_sized_uint) e.getPeer()->getNativeHandle()) });
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }));
        runTool ({ "xdotool", "click", "1" });
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return knob.isInlineEditing(); })) << "the field never opened";

        // Once more with the field open.
        track.hostTakesTheKeyboard();
        EXPECT_TRUE (knob.isInlineEditing()) << "the field closed when the host took the keyboard";
        track.takeTheKeyboard();
        ASSERT_NE (knob.getInlineLabel(), nullptr);
        auto* field = knob.getInlineLabel()->getCurrentTextEditor();
        ASSERT_NE (field, nullptr);
        EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return field->hasKeyboardFocus (false); })) << "the field never got the keyboard back";

        Track::type (c.typed);
        Track::press (c.key);
        EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return ! knob.isInlineEditing(); }));
        EXPECT_EQ (track.inputGain(), c.wanted);
    }

    // A click elsewhere in the window still closes the field unanswered.
    track.click (knob.getBounds().getCentre(), 1, 2);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return knob.isInlineEditing(); }));
    Track::type ("3");
    track.click ({ 300, 340 });
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return ! knob.isInlineEditing(); }));
    EXPECT_EQ (track.inputGain(), 12.0f);
}

// A window the user minimises keeps its save dialog with the name typed so
// far; its menus and a knob's field close (each would take the next click of
// every window to close it), the field leaving the value as it was.
// Meanwhile the other window works as always.
TEST (MinimisedWindow, KeepsItsDialogWithTheTypedName)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");
    if (! runTool ({ "xdotool", "version" }))
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    Track first ({ 40, 40 }), second ({ 40, 460 });
    ASSERT_TRUE (first.host.isOpen() && second.host.isOpen());
    const auto userPresets = first.processor.presetManager->presetRoot.getChildFile ("User");

    for (auto left : { Left::presetMenu, Left::stateMenu, Left::saveDialog, Left::valueField })
    {
        SCOPED_TRACE (describe (left));
        first.clickEmptySpot();
        first.leaveOpen (left);
        if (::testing::Test::HasFatalFailure())
            return;

        first.host.setMinimised (true);
        second.takeTheKeyboard();
        const auto keeps = left == Left::saveDialog;
        if (! keeps)
            EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return juce::Component::getNumCurrentlyModalComponents() == 0
                                                            && ! first.anythingOpen(); }))
                << "the minimised window's " << describe (left) << " stayed open";
        second.takesTypingAndClicks ("the other window");

        first.host.setMinimised (false);
        first.takeTheKeyboard();
        if (! keeps)
        {
            EXPECT_FALSE (first.anythingOpen());
            EXPECT_EQ (first.inputGain(), 0.0f);
            continue;
        }

        EXPECT_TRUE (first.anythingOpen()) << "the minimised window's " << describe (left) << " was closed";
        {
            ASSERT_NE (first.nameDialog(), nullptr);
            auto& field = first.nameDialog()->textEditor;
            EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return field.hasKeyboardFocus (false); }));
            Track::type ("d");
            EXPECT_EQ (field.getText(), "abcd");
            Track::press ("Return");
            EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return userPresets.getChildFile ("abcd.kel").exists(); }))
                << "the typed name was not saved";
        }
    }
}

// Whether the host shows the window is learnt from the X server's events,
// through a connection whose errors come back to their requests: nothing of
// the window, its checks or its keys handed to the host ever sets Xlib's
// process-wide error handler, which in a plug-in is the host's.
TEST (WindowCheck, NeverSetsTheProcessWideErrorHandler)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");
    if (! runTool ({ "xdotool", "version" }))
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    Track track ({ 40, 40 }), second ({ 40, 460 });
    ASSERT_TRUE (track.host.isOpen() && second.host.isOpen());
    const auto handler = StandInHostWindow::currentErrorHandler();
    const auto changes = StandInHostWindow::errorHandlerChanges();

    track.clickEmptySpot();
    Track::press ("space");   // handed on to the host's window
    track.leaveOpen (Left::saveDialog);
    track.host.setMinimised (true);
    second.takeTheKeyboard();
    track.host.setMinimised (false);
    EXPECT_TRUE (track.editor->isDialogOpen());
    track.sendAway (Away::hostHidesItsWindow);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return ! track.anythingOpen(); }));
    track.bringBack (Away::hostHidesItsWindow);
    track.takesTypingAndClicks ("the window shown again");

    EXPECT_EQ (StandInHostWindow::errorHandlerChanges(), changes);
    EXPECT_EQ (StandInHostWindow::currentErrorHandler(), handler);
}

// A host that takes the keyboard to its own window around every click
// (Ardour) leaves the X server sending the keys to ours while the framework
// counts the window as without the keyboard: a key then reaches the window
// itself, not the field the user is typing into. The key is the open
// field's: the save dialog's name, a knob's value.
TEST (WindowFocus, KeysReachingTheWindowGoToItsOpenField)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");
    if (! runTool ({ "xdotool", "version" }))
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    Track track ({ 40, 40 });
    ASSERT_TRUE (track.host.isOpen());
    const auto userPresets = track.processor.presetManager->presetRoot.getChildFile ("User");

    for (auto left : { Left::saveDialog, Left::valueField })
    {
        SCOPED_TRACE (describe (left));
        track.clickEmptySpot();
        track.leaveOpen (left);   // "abc", or "12" into the input knob's field
        if (::testing::Test::HasFatalFailure())
            return;

        // The framework loses the keyboard, the X server keeps sending the
        // keys to the window.
        track.editor->getPeer()->handleFocusLoss();
        ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr);
        Track::type ("3");
        Track::press ("Return");

        if (left == Left::saveDialog)
            EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return userPresets.getChildFile ("abc3.kel").exists(); }))
                << "the typed name was not saved";
        else
            EXPECT_EQ (track.inputGain(), 24.0f) << "123 dB, cut to the range";
        EXPECT_FALSE (track.anythingOpen());
    }
}
