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

    // Hides or shows the window as a host does that closes a plug-in's
    // window without taking its view away: the embedded window stays, mapped
    // but unviewable, and its toolkit is not told.
    void setShown (bool shown);

    // Minimises or restores the window as a window manager does: the
    // window's WM_STATE becomes iconic, then the window is unmapped; back,
    // the state is normal again and the window mapped.
    void setMinimised (bool minimised);

    // Hides the window as a host does whose window a window manager
    // manages: unmapped while its WM_STATE still says normal, which the
    // window manager changes to withdrawn once it has seen it go.
    void hideManaged();

    // Gives the window the keyboard focus, as a host does that takes the
    // keyboard to its own window around a click in the embedded one.
    void takeKeyboardFocus();

    // How often anything in this process has set Xlib's process-wide error
    // handler (XSetErrorHandler) so far, and the handler in force. The
    // program's own definition of XSetErrorHandler counts and passes on.
    static int errorHandlerChanges();
    static void* currentErrorHandler();

    struct Key
    {
        bool press = false;      // false: a release
        unsigned int keycode = 0;
        unsigned int state = 0;  // modifier, lock, group and button mask
        bool addressedHere = false;   // the event names the window it reached (toolkits look it up by that)
        bool sent = false;       // it came from a client (XSendEvent), not from the keyboard
        bool modifier = false;   // the key is one of the server's modifier keys (Shift, NumLock, AltGr...)
        unsigned long time = 0;  // the server's time of the event

        bool sameKeyAs (const Key& other) const
        {
            return press == other.press && keycode == other.keycode && state == other.state;
        }
    };

    // The key events this window received since the last call.
    std::vector<Key> takeKeys();

    // From now on also records the key events the X server reports to the
    // window that has the keyboard focus now (a plug-in's, after a click).
    // Several clients may listen to one window's keys, so this sees exactly
    // what that window's own client is given. False when no other window has
    // the focus.
    bool watchFocusedWindow();
    void* watchedWindow() const;
    std::vector<Key> takeWatchedKeys();   // since the last call, also those sent to it

    // The keyboard's own key events of a list, as a toolkit reads them: a
    // release that comes with the next press of its key at the same time is
    // the server's form of a repeat (a client that does not ask for repeats
    // without releases gets it even for a fresh press once another client
    // listens to the same window), and no toolkit reports it.
    static std::vector<Key> fromTheKeyboard (const std::vector<Key>&);

    // From now on hands every key event this window receives back to the
    // given window (a plug-in's) after the delay, as a host does that passes
    // the keys it gets on to its embedded window. The number handed back so
    // far. Needs the message loop to turn.
    void handBackKeysTo (void* window, int delayMs);
    int keysHandedBack() const;

    // Sends a key's press and release to a window (a plug-in's), the way a
    // host passes its own keys on to an embedded window.
    void sendKey (void* window, const char* keysymName);

    // The server's key auto-repeat: off, or on after a delay at an interval
    // (milliseconds). It is the whole server's: the window puts back what it
    // found when it closes.
    void setAutoRepeat (bool on, int delayMs = 500, int intervalMs = 30);

    // The keycode of an X key name ("space", "a"), the Control mask, and the
    // mask the server sets in a key's state while NumLock is on.
    unsigned int keycodeOf (const char* keysymName) const;
    static unsigned int controlMask();
    unsigned int numLockMask() const;

private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
