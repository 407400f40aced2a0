#include "tests/editor/EditorFixture.h"
#include "tests/editor/WindowTestSupport.h"

#include "editor/EditorLayout.h"

// Dragging TUBE in the window with real X pointer and key events: Shift
// pressed or released mid-drag changes only the rate from there on, whether
// the framework drags by distance (no key) or by mouse speed (Ctrl or Alt
// held), and letting go of Ctrl mid-drag carries on from where the knob is.
namespace
{
    bool run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command, 0))
            return false;
        return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
    }

    struct Pointer
    {
        juce::Point<int> at;

        void moveBy (int dy)
        {
            at.y += dy;
            run ({ "xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y) });
            QorUiTest::pumpUntilIdle();
        }

        static void xdotool (const char* action, const char* what)
        {
            run ({ "xdotool", action, what });
            QorUiTest::pumpUntilIdle();
        }
    };

    struct Case
    {
        const char* name;
        const char* held;       // held from just after the press; nullptr: none
        bool shiftFromStart;    // Shift held before the first move, released later
        const char* change;     // what happens before the 1-pixel move
    };
}

TEST_F (EditorFixture, KnobKeepsItsValueWhenShiftOrCtrlChangesMidDrag)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display (scripts/with-xvfb.sh)");
    if (! run ({ "xdotool", "version" }))
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    auto& e = open();
    QorWindowTest::OnDesktop shown (e);
    auto& knob = e.tubeMixKnob;
    const auto centre = e.getScreenPosition() + EditorLayout::tubeMixKnob.rect().getCentre();

    // Alt is pressed after the click: Alt and a click returns the knob to
    // its default.
    const Case cases[] {
        { "plain, Shift pressed", nullptr, false, "shift down" },
        { "plain, Shift released", nullptr, true, "shift up" },
        { "Ctrl, Shift pressed", "ctrl", false, "shift down" },
        { "Ctrl, Shift released", "ctrl", true, "shift up" },
        { "Alt, Shift pressed", "alt", false, "shift down" },
        { "Alt, Shift released", "alt", true, "shift up" },
        { "Ctrl released after Shift", "ctrl", true, "ctrl up" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setReal (ParamIds::tubeMix, 50.0f);
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return std::abs (knob.getValue() - 50.0) < 1.0e-3; })) << knob.getValue();

        Pointer pointer { centre };
        pointer.moveBy (0);
        Pointer::xdotool ("mousedown", "1");
        if (c.held != nullptr)
            Pointer::xdotool ("keydown", c.held);
        if (c.shiftFromStart)
            Pointer::xdotool ("keydown", "shift");

        pointer.moveBy (-30);
        const double moved = knob.getValue();
        if (c.held == nullptr)
            EXPECT_NEAR (moved, 50.0 + 30.0 * 100.0 / (c.shiftFromStart ? 4000.0 : 500.0), 0.01);
        else
            EXPECT_GT (moved, 50.0);  // by speed: some way up

        const juce::String change (c.change);
        Pointer::xdotool (change.endsWith ("down") ? "keydown" : "keyup", change.upToFirstOccurrenceOf (" ", false, false).toRawUTF8());
        pointer.moveBy (-1);

        // One pixel is at most 1/500 of the range.
        EXPECT_NEAR (knob.getValue(), moved, 0.25);

        pointer.moveBy (-10);
        EXPECT_GE (knob.getValue(), moved);

        for (auto* key : { "shift", "ctrl", "alt" })
            Pointer::xdotool ("keyup", key);
        Pointer::xdotool ("mouseup", "1");
    }
}
