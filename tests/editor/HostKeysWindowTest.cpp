#include "tests/editor/PresetFlowFixture.h"

#include "editor/EditorLayout.h"
#include "tests/support/RunTool.h"
#include "tests/support/StandInHostWindow.h"

// The window embedded in a host's window, as a Linux VST3 host embeds it, and
// driven by real X events (xdotool): once a click has given it the keyboard,
// the keys it has no use for must still reach the host (the space bar starts
// the host's transport), while its own shortcuts and the keys typed into its
// fields stay with it. Needs an X server (scripts/with-xvfb.sh) and xdotool.
namespace
{
    using QorUiTest::runTool;

    struct EmbeddedWindowFixture : PresetFlowFixture
    {
        static constexpr int left = 40, top = 40;
        std::unique_ptr<StandInHostWindow> host;

        // The editor added to the desktop as a child of the stand-in's X
        // window, the way JUCE's VST3 adapter attaches it to a host's window.
        bool openEmbedded()
        {
            auto& e = open();
            host = std::make_unique<StandInHostWindow> (juce::Rectangle<int> (left, top, e.getWidth(), e.getHeight()));
            if (! host->isOpen())
                return false;
            e.setTopLeftPosition (0, 0);
            e.addToDesktop (0, host->nativeHandle());
            e.setVisible (true);
            if (! QorUiTest::pumpUntil ([&] { return e.isShowing() && e.getPeer() != nullptr; }))
                return false;
            QorUiTest::pumpUntilIdle();
            // A key held while a busy machine keeps the test waiting must
            // not start repeating; the repeat test turns it on itself.
            host->setAutoRepeat (false);
            host->takeKeys();
            return true;
        }

        // A click on an empty spot gives the window the keyboard; from then
        // on the stand-in also sees what the X server reports to the window.
        bool clickToFocus()
        {
            click ({ 300, 340 });
            return QorUiTest::pumpUntil ([&]
            {
                return editor->hasKeyboardFocus (true) && host->watchFocusedWindow()
                    && host->watchedWindow() == editor->getPeer()->getNativeHandle();
            });
        }

        // What the X server reported to the window, as a toolkit reads it,
        // and what reached the host, waiting until the host has had as many.
        // Modifier keys alone are not handed on.
        struct Exchange
        {
            std::vector<StandInHostWindow::Key> reported, received;
        };

        Exchange exchange (const juce::String& keys)
        {
            host->takeKeys();
            host->takeWatchedKeys();
            juce::StringArray command { "xdotool", "key", "--delay", "30" };
            command.addTokens (keys, false);
            runTool (command);

            Exchange x;
            std::vector<StandInHostWindow::Key> given;
            auto collect = [&]
            {
                for (const auto& k : host->takeWatchedKeys())
                    if (! k.modifier)
                        given.push_back (k);
                for (const auto& k : host->takeKeys())
                    x.received.push_back (k);
                x.reported = StandInHostWindow::fromTheKeyboard (given);
            };
            QorUiTest::pumpUntil ([&] { collect(); return ! x.reported.empty() && x.received.size() >= x.reported.size(); });
            QorUiTest::pumpUntilIdle();
            collect();
            return x;
        }

        void TearDown() override
        {
            PresetFlowFixture::TearDown();   // the editor goes before the window it sits in
            host.reset();
        }

        void click (juce::Point<int> local, int clicks = 1)
        {
            // xdotool's --sync waits for the pointer to move: it must not be
            // there already.
            runTool ({ "xdotool", "mousemove", "0", "0" });
            runTool ({ "xdotool", "mousemove", "--sync", juce::String (left + local.x), juce::String (top + local.y) });
            QorUiTest::pumpUntilIdle();
            runTool ({ "xdotool", "click", "--repeat", juce::String (clicks), "--delay", "60", "1" });
            QorUiTest::pumpUntilIdle();
        }

        // Keys by xdotool's names, through the X server to the focused window.
        std::vector<StandInHostWindow::Key> press (const juce::String& keys)
        {
            host->takeKeys();
            juce::StringArray command { "xdotool", "key", "--delay", "30" };
            command.addTokens (keys, false);   // one argument per key
            runTool (command);
            QorUiTest::pumpUntilIdle();
            return host->takeKeys();
        }
    };

    juce::String describe (const std::vector<StandInHostWindow::Key>& keys)
    {
        juce::StringArray text;
        for (const auto& k : keys)
            text.add (juce::String (k.press ? "press " : "release ") + juce::String (k.keycode) + " state 0x"
                      + juce::String::toHexString ((int) k.state) + (k.addressedHere ? "" : " (misaddressed)"));
        return text.joinIntoString (", ");
    }

    // Every key event the server reported to the window reached the host,
    // in order, with its keycode and state, addressed to the host's window.
    ::testing::AssertionResult asReported (const std::vector<StandInHostWindow::Key>& reported,
                                           const std::vector<StandInHostWindow::Key>& received)
    {
        auto same = ! reported.empty() && received.size() == reported.size();
        for (size_t i = 0; same && i < received.size(); ++i)
            same = received[i].sameKeyAs (reported[i]) && received[i].addressedHere;
        if (same)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the window was given: " << describe (reported)
                                             << "\nthe host received: " << describe (received);
    }

    // One key's press and release, as the host receives them.
    ::testing::AssertionResult passedOn (const std::vector<StandInHostWindow::Key>& received,
                                         unsigned int keycode, unsigned int state)
    {
        if (received.size() != 2)
            return ::testing::AssertionFailure() << received.size() << " key events reached the host, not a press and a release";
        for (size_t i = 0; i < 2; ++i)
        {
            const auto& k = received[i];
            if (k.press != (i == 0) || k.keycode != keycode || k.state != state || ! k.addressedHere)
                return ::testing::AssertionFailure() << "event " << i << ": press " << k.press << ", keycode " << k.keycode
                                                     << " (want " << keycode << "), state " << k.state << " (want " << state
                                                     << "), addressed to the host's window " << k.addressedHere;
        }
        return ::testing::AssertionSuccess();
    }
}

#define NEEDS_X_AND_XDOTOOL()                                              \
    if (! QorUiTest::haveDisplay()) QOR_SKIP_WINDOW_TEST ("needs a display"); \
    if (! runTool ({ "xdotool", "version" })) QOR_SKIP_WINDOW_TEST ("needs xdotool")

// After a click in the window: its shortcuts act and stay with it; every other
// key reaches the host with its own keycode and modifiers, press and release.
TEST_F (EmbeddedWindowFixture, KeysTheWindowDoesNotUseReachTheHost)
{
    NEEDS_X_AND_XDOTOOL();
    ASSERT_TRUE (openEmbedded());
    auto& e = *editor;
    ASSERT_TRUE (clickToFocus());

    const auto space = host->keycodeOf ("space");
    const auto leftArrow = host->keycodeOf ("Left");

    EXPECT_TRUE (processor->isStateA.load());
    EXPECT_TRUE (press ("a").empty());
    EXPECT_FALSE (processor->isStateA.load()) << "A switches the slot";

    EXPECT_TRUE (press ("g").empty());
    EXPECT_TRUE (e.advancedPanelShown) << "G shows the advanced panel";

    EXPECT_TRUE (passedOn (press ("space"), space, 0));
    // Control goes with the press; xdotool lets go of it before the space
    // bar, so the release comes without it, as the server reports it.
    const auto withControl = exchange ("ctrl+space");
    EXPECT_TRUE (asReported (withControl.reported, withControl.received));
    ASSERT_FALSE (withControl.received.empty());
    EXPECT_EQ (withControl.received[0].keycode, space);
    EXPECT_EQ (withControl.received[0].state, StandInHostWindow::controlMask());
    EXPECT_TRUE (passedOn (press ("Left"), leftArrow, 0)) << "an arrow without Shift is no shortcut";
    EXPECT_TRUE (press ("shift+Left").empty()) << "Shift+Left steps to the previous preset";

    // With the shortcuts off their letters are the host's; G stays the window's.
    processor->uiShortcutsEnabled = false;
    EXPECT_TRUE (passedOn (press ("a"), host->keycodeOf ("a"), 0));
    EXPECT_FALSE (processor->isStateA.load()) << "the slot stays";
    EXPECT_TRUE (press ("g").empty());
    EXPECT_FALSE (e.advancedPanelShown);
}

// Whatever is typed into a field stays in the window, also the keys the field
// itself has no use for: the knob's inline entry and the save dialog's name.
TEST_F (EmbeddedWindowFixture, KeysTypedIntoAFieldStayInTheWindow)
{
    NEEDS_X_AND_XDOTOOL();
    ASSERT_TRUE (openEmbedded());
    auto& e = *editor;
    const auto typing = "1 2 space a F5 ctrl+space Left KP_Add";

    click (EditorLayout::tubeMixKnob.rect().getCentre(), 2);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.tubeMixKnob.isInlineEditing(); }));
    EXPECT_TRUE (press (typing).empty());
    EXPECT_TRUE (e.tubeMixKnob.isInlineEditing());
    EXPECT_TRUE (processor->isStateA.load()) << "A went into the field";
    EXPECT_TRUE (press ("Escape").empty());

    e.savePresetAs();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return nameDialog() != nullptr && nameDialog()->textEditor.hasKeyboardFocus (false); }));
    EXPECT_TRUE (press (typing).empty());
    EXPECT_EQ (nameDialog()->textEditor.getText(), "12 +a");
    EXPECT_TRUE (press ("Escape").empty());
    EXPECT_EQ (e.openDialogCount.load(), 0);
}

// A host that passes keys on to its embedded window may hand a key it got
// from the window straight back, while the key is still held: the press and
// release it sends are not sent on again, and do not stand in for the real
// release, which follows once.
TEST_F (EmbeddedWindowFixture, AKeyComingBackFromTheHostIsNotSentAgain)
{
    NEEDS_X_AND_XDOTOOL();
    ASSERT_TRUE (openEmbedded());
    auto& e = *editor;
    click ({ 300, 340 });
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }));
    const auto space = host->keycodeOf ("space");

    host->takeKeys();
    runTool ({ "xdotool", "keydown", "space" });
    QorUiTest::pumpUntilIdle();
    const auto down = host->takeKeys();
    ASSERT_EQ (down.size(), 1u);
    EXPECT_TRUE (down[0].press);
    EXPECT_EQ (down[0].keycode, space);

    host->sendKey (e.getPeer()->getNativeHandle(), "space");
    QorUiTest::pumpUntilIdle();
    EXPECT_TRUE (host->takeKeys().empty());

    runTool ({ "xdotool", "keyup", "space" });
    QorUiTest::pumpUntilIdle();
    const auto up = host->takeKeys();
    ASSERT_EQ (up.size(), 1u);
    EXPECT_FALSE (up[0].press);
    EXPECT_EQ (up[0].keycode, space);

    EXPECT_TRUE (passedOn (press ("space"), space, 0)) << "the next press goes on again";
}

// The keypad keys a host binds (Ardour: keypad Enter adds a marker), a
// character on the Shift level, one on AltGr's, one of a layout whose
// characters have keysyms of their own, with NumLock off and on: each reaches
// the host exactly as the X server reported it to the window, keycode and
// state (modifiers, locks, layout group) alike. Modifier keys alone stay.
TEST_F (EmbeddedWindowFixture, EveryKeyReachesTheHostAsTheServerReportedIt)
{
    NEEDS_X_AND_XDOTOOL();
    ASSERT_TRUE (openEmbedded());
    ASSERT_TRUE (clickToFocus());

    struct Case
    {
        const char* layout;
        const char* keys;
        bool numLock;
    };
    // The keypad's keys by their names without NumLock (KP_Insert is the
    // key of keypad 0, KP_Delete that of keypad .): for the others xdotool
    // toggles NumLock itself.
    const Case cases[] {
        { "us", "KP_Enter KP_Insert KP_Add KP_Multiply KP_Delete shift+1 F5 ctrl+KP_Enter Escape", false },
        { "us", "Num_Lock KP_Enter KP_Insert KP_Add KP_Multiply KP_Delete Num_Lock", true },
        { "de", "ISO_Level3_Shift+q shift+2 odiaeresis", false },
        { "ru", "Cyrillic_ef Cyrillic_EF", false },
    };

    // The layout is the whole X server's.
    struct LayoutBack
    {
        ~LayoutBack() { runTool ({ "setxkbmap", "us" }); }
    } layoutBack;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.layout) + ": " + c.keys);
        ASSERT_TRUE (runTool ({ "setxkbmap", c.layout }));
        QorUiTest::pumpUntilIdle();
        const auto x = exchange (c.keys);
        EXPECT_TRUE (asReported (x.reported, x.received));
        for (const auto& k : x.reported)
            EXPECT_EQ ((k.state & host->numLockMask()) != 0, c.numLock) << "NumLock as the case has it";
    }

    // Keypad Enter was the keypad's own key, not Return.
    const auto x = exchange ("KP_Enter");
    ASSERT_FALSE (x.received.empty());
    EXPECT_EQ (x.received[0].keycode, host->keycodeOf ("KP_Enter"));
    EXPECT_NE (x.received[0].keycode, host->keycodeOf ("Return"));

    // A modifier key alone stays with the window; the host reads the
    // modifiers from the state of the keys they go with.
    EXPECT_TRUE (press ("shift").empty());
}

// A host that passes every key it gets on to its embedded window hands each
// key the window gave it straight back: a key that comes as a sent event is
// never handed on again, so one tap reaches the host once, however late the
// host hands it back.
TEST_F (EmbeddedWindowFixture, AHostHandingEveryKeyBackGetsOneTapOnce)
{
    NEEDS_X_AND_XDOTOOL();
    ASSERT_TRUE (openEmbedded());
    ASSERT_TRUE (clickToFocus());
    host->handBackKeysTo (host->watchedWindow(), 60);

    for (const auto* key : { "space", "KP_Enter" })
    {
        SCOPED_TRACE (key);
        const auto handedBackBefore = host->keysHandedBack();
        auto x = exchange (key);
        // Ten rounds' time: a loop would have brought it back again by then.
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return host->keysHandedBack() >= handedBackBefore + 2; }));
        QorUiTest::pump (600);
        for (const auto& k : host->takeKeys())
            x.received.push_back (k);
        EXPECT_TRUE (asReported (x.reported, x.received));
    }
}

// A key held down repeats at the host as it would in the host's own window:
// every repeat the server reports goes on, and the release follows once.
TEST_F (EmbeddedWindowFixture, AHeldKeyRepeatsAtTheHostAndIsReleasedOnce)
{
    NEEDS_X_AND_XDOTOOL();
    ASSERT_TRUE (openEmbedded());
    ASSERT_TRUE (clickToFocus());
    host->setAutoRepeat (true, 100, 40);
    const auto right = host->keycodeOf ("Right");

    std::vector<StandInHostWindow::Key> reported, received;
    auto collect = [&]
    {
        for (const auto& k : host->takeWatchedKeys())
            if (! k.sent)
                reported.push_back (k);
        for (const auto& k : host->takeKeys())
            received.push_back (k);
    };
    auto presses = [] (const std::vector<StandInHostWindow::Key>& keys)
    {
        return std::count_if (keys.begin(), keys.end(), [] (const auto& k) { return k.press; });
    };

    host->takeKeys();
    host->takeWatchedKeys();
    runTool ({ "xdotool", "keydown", "Right" });
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { collect(); return presses (reported) >= 4; })) << "the key repeats";
    runTool ({ "xdotool", "keyup", "Right" });
    host->setAutoRepeat (false);
    QorUiTest::pumpUntil ([&] { collect(); return ! received.empty() && ! received.back().press; });
    QorUiTest::pumpUntilIdle();
    collect();

    EXPECT_EQ (presses (received), presses (reported)) << describe (received);
    ASSERT_FALSE (received.empty());
    EXPECT_FALSE (received.back().press) << "the host sees the key come up";
    for (size_t i = 0; i < received.size(); ++i)
    {
        EXPECT_EQ (received[i].keycode, right);
        EXPECT_EQ (received[i].state, 0u);
        EXPECT_TRUE (received[i].addressedHere);
        if (! received[i].press)
        {
            EXPECT_TRUE (i > 0 && received[i - 1].press) << "a release follows a press: " << describe (received);
        }
    }
}

// A key handed on while held whose release can no longer reach the window
// (the window closes, or another window takes the keyboard) is released at
// the host then: the host never sees a key stuck down.
TEST_F (EmbeddedWindowFixture, AKeyHeldWhenTheWindowLetsGoOfTheKeyboardIsReleasedAtTheHost)
{
    NEEDS_X_AND_XDOTOOL();

    for (const bool closeTheWindow : { true, false })
    {
        SCOPED_TRACE (closeTheWindow ? "the window closes" : "another window takes the keyboard");
        ASSERT_TRUE (openEmbedded());
        ASSERT_TRUE (clickToFocus());
        const auto space = host->keycodeOf ("space");
        StandInHostWindow elsewhere ({ 900, 500, 200, 100 });

        runTool ({ "xdotool", "keydown", "space" });
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return ! host->takeKeys().empty(); }));

        if (closeTheWindow)
            editor.reset();
        else
            runTool ({ "xdotool", "windowfocus", "--sync", juce::String ((juce::pointer_sized_uint) elsewhere.nativeHandle()) });

        std::vector<StandInHostWindow::Key> received;
        QorUiTest::pumpUntil ([&]
        {
            for (const auto& k : host->takeKeys())
                received.push_back (k);
            return ! received.empty();
        });
        ASSERT_EQ (received.size(), 1u) << describe (received);
        EXPECT_FALSE (received[0].press);
        EXPECT_EQ (received[0].keycode, space);
        EXPECT_EQ (received[0].state, 0u);

        runTool ({ "xdotool", "keyup", "space" });
        QorUiTest::pumpUntilIdle();
    }
}
