#pragma once

#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"

// The window on a real desktop (these need an X server: run them through
// scripts/with-xvfb.sh).
namespace QorWindowTest
{
    struct OnDesktop
    {
        explicit OnDesktop (juce::Component& c) : component (c)
        {
            component.setTopLeftPosition (40, 40);
            component.addToDesktop (0);
            component.setVisible (true);
            showing = QorUiTest::pumpUntil ([&] { return component.isShowing(); });
            EXPECT_TRUE (showing) << "the window never showed";
            QorUiTest::pumpUntilIdle();
        }
        ~OnDesktop() { component.removeFromDesktop(); }
        juce::Component& component;
        bool showing = false;
    };

    // The window on the desktop, in front and holding the system's keyboard
    // focus, as a user's click on it would leave it; taken off the desktop
    // at the end unless it is gone by then. A window that never shows or
    // never takes the focus fails the test.
    struct ShownEditor
    {
        explicit ShownEditor (juce::Component& c) : window (c)
        {
            window.setTopLeftPosition (40, 40);
            window.addToDesktop (0);
            window.setVisible (true);
            showing = QorUiTest::pumpUntil ([&] { return window.isShowing() && window.getPeer() != nullptr; });
            EXPECT_TRUE (showing) << "the window never showed";
            if (! showing)
                return;
            window.toFront (true);
            window.getPeer()->grabFocus();
            focused = QorUiTest::pumpUntil ([&] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); });
            EXPECT_TRUE (focused) << "the window never took the keyboard focus";
        }
        ~ShownEditor()
        {
            if (alive != nullptr)
                alive->removeFromDesktop();
        }
        juce::Component& window;
        juce::Component::SafePointer<juce::Component> alive { &window };
        bool showing = false, focused = false;
    };

    // A right click on the middle of a component, through its window's peer.
    inline void rightClick (juce::Component& target)
    {
        auto* peer = target.getPeer();
        const auto pos = peer->getComponent().getLocalPoint (&target, target.getLocalBounds().getCentre()).toFloat();
        const auto time = juce::Time::currentTimeMillis();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        peer->handleMouseEvent (mouse, pos, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (mouse, pos, {}, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time + 20);
    }

    // A left click through the window's peer, as the system delivers it.
    inline void click (juce::Component& window, juce::Point<int> at)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        const auto pos = at.toFloat();
        auto time = juce::Time::getMillisecondCounter();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos,
                                juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                                juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, juce::ModifierKeys::noModifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 20);
        QorUiTest::deliverQueued();
    }
}
