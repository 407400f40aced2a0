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
            QorUiTest::pumpUntil ([&] { return component.isShowing(); });
            QorUiTest::pumpUntilIdle();
        }
        ~OnDesktop() { component.removeFromDesktop(); }
        juce::Component& component;
    };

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
