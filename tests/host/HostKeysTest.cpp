#include <gtest/gtest.h>

#include "editor/EditorLayout.h"
#include "tests/host/HostFixture.h"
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

    constexpr int left = 40, top = 40;

    void click (juce::Point<int> local, int clicks = 1)
    {
        runTool ({ "xdotool", "mousemove", "--sync", juce::String (left + local.x), juce::String (top + local.y) });
        QorUiTest::pump (60);
        runTool ({ "xdotool", "click", "--repeat", juce::String (clicks), "--delay", "60", "1" });
        QorUiTest::pump (350);
    }

    std::vector<StandInHostWindow::Key> press (StandInHostWindow& host, const juce::String& keys)
    {
        host.takeKeys();
        juce::StringArray command { "xdotool", "key", "--delay", "30" };
        command.addTokens (keys, false);   // one argument per key
        runTool (command);
        QorUiTest::pump (350);
        return host.takeKeys();
    }

    juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const char* name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        return nullptr;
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

    StandInHostWindow host ({ left, top, 752, 384 });
    ASSERT_TRUE (host.isOpen());
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0, host.nativeHandle());
        editor->setVisible (true);
        QorUiTest::pump (600);

        click ({ 300, 340 });   // an empty spot: the plug-in takes the keyboard
        tube->setValueNotifyingHost (0.9f);
        QorUiTest::pump (100);

        const auto a = press (host, "a");
        EXPECT_TRUE (a.empty()) << a.size() << " key events of A reached the host";
        EXPECT_FLOAT_EQ (tube->getValue(), tubeAtStart) << "A switches to slot B";

        const auto space = press (host, "space");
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
        std::vector<StandInHostWindow::Key> enter;
        QorUiTest::pumpUntil ([&]
        {
            for (const auto& k : host.takeKeys())
                enter.push_back (k);
            return enter.size() >= 2;
        });
        QorUiTest::pump (100);
        for (const auto& k : host.takeKeys())
            enter.push_back (k);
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

        // The knob's inline entry keeps everything typed into it.
        click (EditorLayout::tapeMixKnob.rect().getCentre(), 2);
        const auto typed = press (host, "5 space F5 Escape");
        EXPECT_TRUE (typed.empty()) << typed.size() << " key events typed into the knob reached the host";

        editor.reset();
        QorUiTest::pump (100);
    }
    plugin->releaseResources();
}
