#pragma once

#include "tests/support/UiTestUtils.h"

#include <optional>

// A real window (needs a display) with a text field that holds the keyboard
// focus, driven through the window's own mouse and key handling, as the
// operating system would drive it.
struct MouseTestWindow : juce::Component
{
    juce::TextEditor field;

    MouseTestWindow()
    {
        setSize (200, 120);
        field.setBounds (10, 10, 180, 30);
        addAndMakeVisible (field);
    }

    ~MouseTestWindow() override { removeFromDesktop(); }

    // Shows the window and puts the focus in the field (or in 'focus').
    bool open (juce::Component* focus = nullptr)
    {
        addToDesktop (0);
        setVisible (true);
        QorUiTest::pumpUntil ([&] { return isShowing(); });
        if (focus == nullptr)
            focus = &field;
        focus->grabKeyboardFocus();
        return QorUiTest::pumpUntil ([&] { return focus->hasKeyboardFocus (false); });
    }

    // The X pointer goes there too: the framework asks the server where the
    // mouse is when it decides whether a button is under it.
    void move (juce::Point<float> at, juce::ModifierKeys mods = {})
    {
        juce::Desktop::setMousePosition (localPointToGlobal (at.roundToInt()));
        getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, mods, 1.0f, 0.0f, juce::Time::currentTimeMillis());
    }

    // A press and release of one mouse button, with an optional drag to
    // 'dragTo' in between.
    void press (juce::Point<float> at, juce::ModifierKeys::Flags button, std::optional<juce::Point<float>> dragTo = {})
    {
        move (at);
        move (at, juce::ModifierKeys (button));
        if (dragTo)
            move (*dragTo, juce::ModifierKeys (button));
        move (dragTo.value_or (at));
        QorUiTest::pump (20);
    }
};
