#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

// A plain X window standing in for a host's window: made on an X connection
// of its own, the way a DAW makes the window it embeds a plug-in's editor
// into, and recording the key events that reach it. Xlib stays inside the
// source file (its macros clash with JUCE's names).
class StandInHostWindow
{
public:
    // A top-level window at this place on the screen.
    explicit StandInHostWindow (juce::Rectangle<int> screenArea);
    ~StandInHostWindow();

    bool isOpen() const;

    // The X window, as a host hands it to a plug-in's view (addToDesktop).
    void* nativeHandle() const;

    struct Key
    {
        bool press = false;      // false: a release
        unsigned int keycode = 0;
        unsigned int state = 0;  // modifier and button mask
        bool addressedHere = false;   // the event names this window (toolkits look it up by that)
    };

    // The key events received since the last call.
    std::vector<Key> takeKeys();

    // Sends a key's press and release to a window (a plug-in's), the way a
    // host passes its own keys on to an embedded window.
    void sendKey (void* window, const char* keysymName);

    // The keycode of an X key name ("space", "a"), and the Control mask.
    unsigned int keycodeOf (const char* keysymName) const;
    static unsigned int controlMask();

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
