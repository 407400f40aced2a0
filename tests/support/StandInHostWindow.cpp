/*
 * Opens a private X connection with one top-level window, sorts the key events that arrive on it
 * and acts out what a host does around an embedded window. Events are pulled in by drain(), either
 * from the take functions or from the timer, and land in one of two lists that the take functions
 * empty. Keys that reach the window itself can also be queued and sent on to another window by the
 * timer. Separately, a definition of XSetErrorHandler counts handler changes in the whole process
 * before passing them to Xlib.
 */
#include "tests/support/StandInHostWindow.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <deque>
#include <dlfcn.h>

// Every call of Xlib's XSetErrorHandler in the program (and in a plug-in it
// loads) comes here first, is counted and goes on to Xlib's.
namespace
{
    // Atomic because the handler can be set from whatever thread happens to call Xlib.
    std::atomic<int> errorHandlerSets { 0 };

    XErrorHandler xlibSetErrorHandler (XErrorHandler handler)
    {
        using Set = XErrorHandler (*) (XErrorHandler);
        // RTLD_NEXT finds the definition after this one in the search order, which is Xlib's.
        // Calling XSetErrorHandler by name here would recurse into the counting version below. The
        // lookup runs once and its result is kept.
        static const auto set = reinterpret_cast<Set> (dlsym (RTLD_NEXT, "XSetErrorHandler"));
        return set != nullptr ? set (handler) : nullptr;
    }
}

extern "C" XErrorHandler XSetErrorHandler (XErrorHandler handler)
{
    ++errorHandlerSets;
    return xlibSetErrorHandler (handler);
}

int StandInHostWindow::errorHandlerChanges() { return errorHandlerSets.load(); }

// Xlib tells which handler is in force only by returning the old one when a new one is set, so
// this sets the default and puts the old one straight back. Both calls bypass the counter, so
// asking does not change errorHandlerChanges().
void* StandInHostWindow::currentErrorHandler()
{
    const auto current = xlibSetErrorHandler (nullptr);
    xlibSetErrorHandler (current);
    return reinterpret_cast<void*> (current);
}

// The timer hands keys back while the test turns the message loop.
struct StandInHostWindow::Connection : juce::Timer
{
    Display* display = nullptr;
    Window window = 0;
    Window watched = 0;
    std::vector<Key> received, watchedKeys;

    Window handBackTarget = 0;
    int handBackDelayMs = 0;
    // The whole event is kept, so the key's state and time go back unchanged. The due time is in
    // milliseconds of JUCE's high-resolution counter.
    struct Pending
    {
        XEvent event;
        double due;
    };
    std::deque<Pending> handBacks;
    // Counts events, not keystrokes: one key pressed and released adds 2.
    int handedBack = 0;

    bool autoRepeatChanged = false;
    int savedAutoRepeatMode = AutoRepeatModeOn;
    unsigned int savedDelay = 0, savedInterval = 0;

    bool isModifierKey (XModifierKeymap* map, unsigned int keycode) const
    {
        if (map == nullptr)
            return false;
        // The map is eight rows, one per modifier, of max_keypermod keycodes each, stored flat.
        // Which row matches does not matter here.
        for (int i = 0; i < 8 * map->max_keypermod; ++i)
            if (map->modifiermap[i] == keycode)
                return true;
        return false;
    }

    // Everything the server has queued for this connection, sorted by the
    // window it reached.
    void drain()
    {
        if (display == nullptr)
            return;
        // The round trip brings in every event the server generated before this call, so the loop
        // below does not miss keys still on their way.
        XSync (display, False);
        XModifierKeymap* modifiers = nullptr;
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
            if (event.type != KeyPress && event.type != KeyRelease)
                continue;
            // Fetched at the first key event and shared by the rest of this drain, so a drain
            // without keys costs no extra request.
            if (modifiers == nullptr)
                modifiers = XGetModifierMapping (display);   // a layout change may move them

            // A sent event names whatever window its sender wrote in, so
            // one naming neither window came here, misaddressed.
            const auto& key = event.xkey;
            const auto toWatched = watched != 0 && key.window == watched;
            const Key k { event.type == KeyPress, key.keycode, key.state, toWatched || key.window == window,
                          key.send_event != 0, isModifierKey (modifiers, key.keycode), key.time };
            if (toWatched)
            {
                watchedKeys.push_back (k);
            }
            else
            {
                received.push_back (k);
                // Only keys that reached this window are queued. Watched keys are left out, as
                // their own window has already been given them.
                if (handBackTarget != 0)
                    handBacks.push_back ({ event, juce::Time::getMillisecondCounterHiRes() + handBackDelayMs });
            }
        }
        if (modifiers != nullptr)
            XFreeModifiermap (modifiers);
    }

    void timerCallback() override
    {
        drain();
        const auto now = juce::Time::getMillisecondCounterHiRes();
        // The queue is in arrival order and only its front is tested, so a later key cannot
        // overtake an earlier one, even if the delay was shortened in between.
        while (! handBacks.empty() && handBacks.front().due <= now)
        {
            auto event = handBacks.front().event;
            handBacks.pop_front();
            // The copy still names the window it first reached. Toolkits look up the receiver by
            // this field, so it must name the target.
            event.xkey.window = handBackTarget;
            event.xkey.subwindow = None;
            XSendEvent (display, handBackTarget, False, event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
            ++handedBack;
        }
        // XSendEvent only fills Xlib's output buffer; without the flush the keys could wait there.
        XFlush (display);
    }
};

StandInHostWindow::StandInHostWindow (juce::Rectangle<int> area) : connection (std::make_unique<Connection>())
{
    auto& c = *connection;
    c.display = XOpenDisplay (nullptr);
    // The window id stays 0 after a failed open, which is what isOpen() reports.
    if (c.display == nullptr)
        return;

    XSetWindowAttributes attributes {};
    attributes.event_mask = KeyPressMask | KeyReleaseMask;
    attributes.background_pixel = BlackPixel (c.display, DefaultScreen (c.display));
    c.window = XCreateWindow (c.display, DefaultRootWindow (c.display), area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), 0, CopyFromParent,
                              InputOutput, nullptr /* the parent's visual */, CWEventMask | CWBackPixel, &attributes);
    XStoreName (c.display, c.window, "Stand-in host");
    XMapWindow (c.display, c.window);
    // The server has created the window once this returns, so its id can be used from another
    // connection.
    XSync (c.display, False);
}

StandInHostWindow::~StandInHostWindow()
{
    auto& c = *connection;
    // The timer callback uses the display, so it must stop before the connection closes.
    c.stopTimer();
    if (c.display == nullptr)
        return;
    if (c.autoRepeatChanged)
    {
        XkbSetAutoRepeatRate (c.display, XkbUseCoreKbd, c.savedDelay, c.savedInterval);
        if (c.savedAutoRepeatMode == AutoRepeatModeOn)
            XAutoRepeatOn (c.display);
        else
            XAutoRepeatOff (c.display);
    }
    if (c.window != 0)
        XDestroyWindow (c.display, c.window);
    XCloseDisplay (c.display);
}

bool StandInHostWindow::isOpen() const { return connection->window != 0; }

// The id itself is carried in the pointer's bits; it is not an address to dereference.
void* StandInHostWindow::nativeHandle() const { return (void*) (juce::pointer_sized_uint) connection->window; }

void StandInHostWindow::setShown (bool shown)
{
    auto& c = *connection;
    if (c.window == 0)
        return;
    if (shown)
        XMapWindow (c.display, c.window);
    else
        XUnmapWindow (c.display, c.window);
    XSync (c.display, False);
}

namespace
{
    void setWindowManagerState (Display* display, Window window, long state)
    {
        const auto wmState = XInternAtom (display, "WM_STATE", False);
        // Format 32 properties are passed to Xlib as an array of long, even where long has 64
        // bits. The second element is the icon window, here none.
        const long value[2] { state, (long) None };
        XChangeProperty (display, window, wmState, wmState, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (value), 2);
    }

    constexpr long withdrawnState = 0, normalState = 1, iconicState = 3;
}

void StandInHostWindow::setMinimised (bool minimised)
{
    auto& c = *connection;
    if (c.window == 0)
        return;
    // Written before the unmap, so a client that reads the state on seeing the window go finds it
    // iconic already.
    setWindowManagerState (c.display, c.window, minimised ? iconicState : normalState);
    if (minimised)
        XUnmapWindow (c.display, c.window);
    else
        XMapWindow (c.display, c.window);
    XSync (c.display, False);
}

void StandInHostWindow::hideManaged()
{
    auto& c = *connection;
    if (c.window == 0)
        return;
    setWindowManagerState (c.display, c.window, normalState);
    XUnmapWindow (c.display, c.window);
    XSync (c.display, False);
    setWindowManagerState (c.display, c.window, withdrawnState);
    XSync (c.display, False);
}

void StandInHostWindow::takeKeyboardFocus()
{
    auto& c = *connection;
    if (c.window == 0)
        return;
    // The server refuses focus for a window that is not viewable, so the window must be shown
    // first.
    XSetInputFocus (c.display, c.window, RevertToParent, CurrentTime);
    XSync (c.display, False);
}

std::vector<StandInHostWindow::Key> StandInHostWindow::takeKeys()
{
    connection->drain();
    return std::exchange (connection->received, {});
}

bool StandInHostWindow::watchFocusedWindow()
{
    auto& c = *connection;
    if (c.display == nullptr)
        return false;
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus (c.display, &focus, &revertTo);
    // None and PointerRoot are special focus values, not windows that could be listened to.
    if (focus == None || focus == PointerRoot || focus == c.window)
        return false;
    // Sorts the events already queued under the previous watched window before the new one takes
    // its place.
    c.drain();
    c.watched = focus;
    XSelectInput (c.display, focus, KeyPressMask | KeyReleaseMask);
    XSync (c.display, False);
    return true;
}

void* StandInHostWindow::watchedWindow() const { return (void*) (juce::pointer_sized_uint) connection->watched; }

std::vector<StandInHostWindow::Key> StandInHostWindow::takeWatchedKeys()
{
    connection->drain();
    return std::exchange (connection->watchedKeys, {});
}

std::vector<StandInHostWindow::Key> StandInHostWindow::fromTheKeyboard (const std::vector<Key>& keys)
{
    std::vector<Key> read;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const auto& k = keys[i];
        if (k.sent)
            continue;
        // For one keycode, press at 900, release at 1000, press at 1000, release at 1050 reads as
        // press, press, release: the release at 1000 shares its time with the press right after
        // it. A release at the end of the list is kept, as no press follows it.
        const auto repeat = ! k.press && i + 1 < keys.size() && keys[i + 1].press && ! keys[i + 1].sent
                         && keys[i + 1].keycode == k.keycode && keys[i + 1].time == k.time;
        if (! repeat)
            read.push_back (k);
    }
    return read;
}

void StandInHostWindow::handBackKeysTo (void* target, int delayMs)
{
    auto& c = *connection;
    // Keys that arrived before this call are recorded under the earlier setting, so they are not
    // queued for a target set only now.
    c.drain();
    c.handBackTarget = (Window) (juce::pointer_sized_uint) target;
    c.handBackDelayMs = delayMs;
    // The timer looks every 5 ms, so a key goes back at its delay or slightly later, not before.
    c.startTimer (5);
}

int StandInHostWindow::keysHandedBack() const { return connection->handedBack; }

void StandInHostWindow::sendKey (void* target, const char* keysymName)
{
    auto& c = *connection;
    if (c.display == nullptr)
        return;

    const auto window = (Window) (juce::pointer_sized_uint) target;
    for (const auto type : { KeyPress, KeyRelease })
    {
        XEvent event {};
        // The zeroed event leaves the state at 0, so the key arrives with no modifier held.
        event.xkey.type = type;
        event.xkey.display = c.display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow (c.display);
        event.xkey.time = CurrentTime;
        event.xkey.keycode = keycodeOf (keysymName);
        event.xkey.same_screen = True;
        XSendEvent (c.display, window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XSync (c.display, False);
}

void StandInHostWindow::setAutoRepeat (bool on, int delayMs, int intervalMs)
{
    auto& c = *connection;
    if (c.display == nullptr)
        return;
    // Saved on the first call only. After switching repeat off and then on at 200 ms, a second
    // save would record the test's own setting, and the destructor would restore that.
    if (! c.autoRepeatChanged)
    {
        XKeyboardState keyboard {};
        XGetKeyboardControl (c.display, &keyboard);
        c.savedAutoRepeatMode = keyboard.global_auto_repeat;
        XkbGetAutoRepeatRate (c.display, XkbUseCoreKbd, &c.savedDelay, &c.savedInterval);
        c.autoRepeatChanged = true;
    }
    if (on)
    {
        XAutoRepeatOn (c.display);
        XkbSetAutoRepeatRate (c.display, XkbUseCoreKbd, (unsigned int) delayMs, (unsigned int) intervalMs);
    }
    else
    {
        XAutoRepeatOff (c.display);
    }
    XSync (c.display, False);
}

unsigned int StandInHostWindow::keycodeOf (const char* keysymName) const
{
    // Keycode 0 means there is no connection or the keyboard has no key for that name.
    return connection->display == nullptr ? 0u : XKeysymToKeycode (connection->display, XStringToKeysym (keysymName));
}

unsigned int StandInHostWindow::controlMask() { return ControlMask; }

unsigned int StandInHostWindow::numLockMask() const
{
    auto& c = *connection;
    if (c.display == nullptr)
        return 0;
    const auto numLock = XKeysymToKeycode (c.display, XK_Num_Lock);
    auto* map = XGetModifierMapping (c.display);
    unsigned int mask = 0;
    for (int modifier = 0; modifier < 8 && map != nullptr; ++modifier)
        for (int i = 0; i < map->max_keypermod; ++i)
            if (numLock != 0 && map->modifiermap[modifier * map->max_keypermod + i] == numLock)
                mask = 1u << modifier;
    if (map != nullptr)
        XFreeModifiermap (map);
    return mask;
}
