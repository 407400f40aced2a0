#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Waiting for the plug-in's window in the host tests. The plug-in runs in this
// process, and its X connection and its own message queue are served by the
// host's message loop (JUCE's VST3 hosting registers them with its run loop),
// so turning that loop here runs the plug-in's event handling on this thread.
// What the plug-in did shows only from outside: parameters, files, and the X
// server's picture of its window. Every wait here is for such a condition;
// time only bounds a failure (QorUiTest::patienceMs), since a machine with
// every core busy may leave this program unscheduled for long stretches. Xlib
// stays in the source file (its macros clash with JUCE's names).
namespace HostScreen
{
    // What the X server shows in an area of the screen now, windows included.
    juce::Image grab (juce::Rectangle<int> screenArea);

    // Every pixel of the two pictures the same.
    bool same (const juce::Image&, const juce::Image&);

    // Runs the message loop until it finds nothing pending on several polls
    // in a row: the plug-in has handled what the X server had sent its window
    // and what its own queue held. Its timers keep posting (display refresh,
    // its polls), so this says nothing of what a timer will do later; false
    // when the loop never fell quiet.
    bool drain();

    // The area's picture once it is still: the same on two grabs between
    // which the plug-in went through several frames of its display refresh
    // and its polls. Invalid when it never stilled.
    juce::Image still (juce::Rectangle<int> screenArea);

    // The area's picture once it differs from `before` and is still: what an
    // action that changes the window leads to. Invalid when it never did.
    juce::Image changedFrom (juce::Rectangle<int> screenArea, const juce::Image& before);

    // Waits until the area shows exactly `picture` again (a window gone
    // from over it); false when it never did.
    bool showsAgain (juce::Rectangle<int> screenArea, const juce::Image& picture);

    // The X window that has the keyboard focus: 0 for none, 1 when the focus
    // follows the pointer.
    unsigned long keyboardFocus();
}
