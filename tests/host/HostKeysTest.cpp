#include <gtest/gtest.h>

#include "editor/EditorLayout.h"
#include "tests/host/HostFixture.h"
#include "tests/host/HostScreen.h"
#include "tests/support/RunTool.h"
#include "tests/support/StandInHostWindow.h"
#include "tests/support/UiTestUtils.h"

// The built Qor.vst3's window inside a host's window on Linux: JUCE's VST3
// hosting embeds the plug-in's view, and the host's editor sits in a plain X
// window standing in for a DAW's. Real X events (xdotool): once a click has
// given the plug-in the keyboard, a key it has no use for reaches the host's
// window; its shortcuts and its fields keep theirs. Needs an X server
// (scripts/with-xvfb.sh) and xdotool.
namespace
{
    using QorUiTest::runTool;
    using Key = StandInHostWindow::Key;

    constexpr int left = 40, top = 40;
    const juce::Rectangle<int> area { left, top, 752, 384 };

    // The pointer over a point of the window, and the window's picture once
    // it has answered the move.
    juce::Image pointAt (juce::Point<int> local)
    {
        runTool ({ "xdotool", "mousemove", "--sync", juce::String (left + local.x), juce::String (top + local.y) });
        return HostScreen::still (area);
    }

    void click (int clicks = 1)
    {
        runTool ({ "xdotool", "click", "--repeat", juce::String (clicks), "--delay", "60", "1" });
    }

    void press (const juce::String& keys)
    {
        juce::StringArray command { "xdotool", "key", "--delay", "30" };
        command.addTokens (keys, false);   // one argument per key
        runTool (command);
    }

    // The key events that reach the host's window: at least `expected` of
    // them, and whatever else has come once the plug-in has handled all that
    // the X server sent it (a key it passes on goes out while it handles it).
    std::vector<Key> keysReaching (StandInHostWindow& host, size_t expected)
    {
        std::vector<Key> keys;
        const auto take = [&]
        {
            for (const auto& k : host.takeKeys())
                keys.push_back (k);
        };
        QorUiTest::pumpUntil ([&]
        {
            take();
            return keys.size() >= expected;
        });
        HostScreen::drain();
        take();
        return keys;
    }

    juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const char* name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
    }

    // Equal as EXPECT_FLOAT_EQ counts it.
    bool floatEq (float a, float b)
    {
        return ::testing::internal::FloatingPoint<float> (a).AlmostEquals (::testing::internal::FloatingPoint<float> (b));
    }
}

TEST (HostKeys, UnusedKeysReachTheHostsWindowAndTypedOnesDoNot)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");
    if (! runTool ({ "xdotool", "version" }))
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    auto plugin = QorHost::load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);   // slot B takes the start-up settings
    auto* tube = byName (*plugin, "TUBE");
    ASSERT_NE (tube, nullptr);
    const auto tubeAtStart = tube->getValue();

    StandInHostWindow host (area);
    ASSERT_TRUE (host.isOpen());
    const auto hostWindow = (unsigned long) (juce::pointer_sized_uint) host.nativeHandle();
    const auto empty = HostScreen::still (area);
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0, host.nativeHandle());
        editor->setVisible (true);
        ASSERT_TRUE (HostScreen::changedFrom (area, empty).isValid()) << "the plug-in's window never showed";

        // A click on an empty spot: the plug-in's window takes the keyboard.
        pointAt ({ 300, 340 });
        click();
        ASSERT_TRUE (QorUiTest::pumpUntil ([&]
        {
            const auto focus = HostScreen::keyboardFocus();
            return focus > 1 && focus != hostWindow;
        })) << "the click never gave the plug-in's window the keyboard";
        const auto clicked = HostScreen::still (area);

        // The host hands the value to the plug-in on a timer of its own; the
        // window shows it once the plug-in has it.
        tube->setValueNotifyingHost (0.9f);
        ASSERT_TRUE (HostScreen::changedFrom (area, clicked).isValid()) << "the window never showed the host's value";

        host.takeKeys();
        press ("a");
        QorUiTest::pumpUntil ([&] { return floatEq (tube->getValue(), tubeAtStart); });
        const auto a = keysReaching (host, 0);
        EXPECT_TRUE (a.empty()) << a.size() << " key events of A reached the host";
        EXPECT_FLOAT_EQ (tube->getValue(), tubeAtStart) << "A switches to slot B";

        host.takeKeys();
        press ("space");
        const auto space = keysReaching (host, 2);
        ASSERT_EQ (space.size(), 2u) << "the space bar's press and release reach the host";
        EXPECT_TRUE (space[0].press);
        EXPECT_FALSE (space[1].press);
        EXPECT_EQ (space[0].keycode, host.keycodeOf ("space"));
        EXPECT_EQ (space[1].keycode, host.keycodeOf ("space"));
        EXPECT_TRUE (space[0].addressedHere);

        // Keypad Enter goes on as itself, as the X server reported it to the
        // plug-in's window, keycode and state: not as Return.
        ASSERT_TRUE (host.watchFocusedWindow()) << "the plug-in's window has the keyboard";
        host.takeWatchedKeys();
        host.takeKeys();
        runTool ({ "xdotool", "key", "KP_Enter" });
        const auto enter = keysReaching (host, 2);
        const auto reported = StandInHostWindow::fromTheKeyboard (host.takeWatchedKeys());
        ASSERT_EQ (reported.size(), 2u);
        EXPECT_EQ (reported[0].keycode, host.keycodeOf ("KP_Enter"));
        ASSERT_EQ (enter.size(), 2u) << "keypad Enter's press and release reach the host";
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_TRUE (enter[i].sameKeyAs (reported[i])) << "event " << i << ": keycode " << enter[i].keycode << " state "
                                                           << enter[i].state << ", reported keycode " << reported[i].keycode
                                                           << " state " << reported[i].state;
            EXPECT_TRUE (enter[i].addressedHere);
        }

        // The knob's inline entry keeps everything typed into it: a double
        // click opens it, and Escape, the last key, closes it again.
        const auto knob = pointAt (EditorLayout::tapeMixKnob.rect().getCentre());
        click (2);
        const auto entry = HostScreen::changedFrom (area, knob);
        ASSERT_TRUE (entry.isValid()) << "the knob's inline entry never opened";
        host.takeKeys();
        press ("5 space F5 Escape");
        EXPECT_TRUE (HostScreen::changedFrom (area, entry).isValid()) << "the inline entry never closed";
        const auto typed = keysReaching (host, 0);
        EXPECT_TRUE (typed.empty()) << typed.size() << " key events typed into the knob reached the host";

        editor.reset();
        QorUiTest::deliverQueued();
    }
    plugin->releaseResources();
}
