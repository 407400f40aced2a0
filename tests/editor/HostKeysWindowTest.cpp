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
            QorUiTest::pumpUntil ([&] { return e.isShowing() && e.getPeer() != nullptr; }, 2000);
            QorUiTest::pump (200);
            host->takeKeys();
            return true;
        }

        void TearDown() override
        {
            PresetFlowFixture::TearDown();   // the editor goes before the window it sits in
            host.reset();
        }

        void click (juce::Point<int> local, int clicks = 1)
        {
            runTool ({ "xdotool", "mousemove", "--sync", juce::String (left + local.x), juce::String (top + local.y) });
            QorUiTest::pump (40);
            runTool ({ "xdotool", "click", "--repeat", juce::String (clicks), "--delay", "60", "1" });
            QorUiTest::pump (250);
        }

        // Keys by xdotool's names, through the X server to the focused window.
        std::vector<StandInHostWindow::Key> press (const juce::String& keys)
        {
            host->takeKeys();
            juce::StringArray command { "xdotool", "key", "--delay", "30" };
            command.addTokens (keys, false);   // one argument per key
            runTool (command);
            QorUiTest::pump (250);
            return host->takeKeys();
        }
    };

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
    click ({ 300, 340 });   // an empty spot
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }, 1000));

    const auto space = host->keycodeOf ("space");
    const auto leftArrow = host->keycodeOf ("Left");

    EXPECT_TRUE (processor->isStateA.load());
    EXPECT_TRUE (press ("a").empty());
    EXPECT_FALSE (processor->isStateA.load()) << "A switches the slot";

    EXPECT_TRUE (press ("g").empty());
    EXPECT_TRUE (e.advancedPanelShown) << "G shows the advanced panel";

    EXPECT_TRUE (passedOn (press ("space"), space, 0));
    EXPECT_TRUE (passedOn (press ("ctrl+space"), space, StandInHostWindow::controlMask()));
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
    const auto typing = "1 2 space a F5 ctrl+space Left";

    click (EditorLayout::tubeMixKnob.rect().getCentre(), 2);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.tubeMixKnob.isInlineEditing(); }, 1000));
    EXPECT_TRUE (press (typing).empty());
    EXPECT_TRUE (e.tubeMixKnob.isInlineEditing());
    EXPECT_TRUE (processor->isStateA.load()) << "A went into the field";
    EXPECT_TRUE (press ("Escape").empty());

    e.savePresetAs();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return nameDialog() != nullptr && nameDialog()->textEditor.hasKeyboardFocus (false); }, 1000));
    EXPECT_TRUE (press (typing).empty());
    EXPECT_EQ (nameDialog()->textEditor.getText(), "12 a");
    EXPECT_TRUE (press ("Escape").empty());
    EXPECT_EQ (e.openDialogCount.load(), 0);
}

// A host that passes keys on to its embedded window may hand a key it got
// from the window straight back: while the key is held it is not sent again,
// or the two would bounce it between them; its release follows once.
TEST_F (EmbeddedWindowFixture, AKeyComingBackFromTheHostIsNotSentAgain)
{
    NEEDS_X_AND_XDOTOOL();
    ASSERT_TRUE (openEmbedded());
    auto& e = *editor;
    click ({ 300, 340 });
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }, 1000));
    const auto space = host->keycodeOf ("space");

    host->takeKeys();
    runTool ({ "xdotool", "keydown", "space" });
    QorUiTest::pump (250);
    const auto down = host->takeKeys();
    ASSERT_EQ (down.size(), 1u);
    EXPECT_TRUE (down[0].press);
    EXPECT_EQ (down[0].keycode, space);

    host->sendKey (e.getPeer()->getNativeHandle(), "space");
    QorUiTest::pump (250);
    EXPECT_TRUE (host->takeKeys().empty());

    runTool ({ "xdotool", "keyup", "space" });
    QorUiTest::pump (250);
    const auto up = host->takeKeys();
    ASSERT_EQ (up.size(), 1u);
    EXPECT_FALSE (up[0].press);
    EXPECT_EQ (up[0].keycode, space);

    EXPECT_TRUE (passedOn (press ("space"), space, 0)) << "the next press goes on again";
}
