#include "editor/HostKeyForwarder.h"

#if JUCE_LINUX || JUCE_BSD

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Xlib names its event types with macros; one of them is JUCE's key class.
#undef KeyPress

namespace
{
    constexpr int xKeyPress = 2, xKeyRelease = 3;

    // The framework's key codes on X11: keys outside the text range carry
    // this flag over the low byte of their keysym.
    constexpr int extendedKeyFlag = 0x10000000;

    KeySym keysymOf (const juce::KeyPress& key)
    {
        const auto code = key.getKeyCode();
        if ((code & extendedKeyFlag) != 0)
            return 0xff00 | (KeySym) (code & 0xff);
        if (code > 0 && code < 0x20)   // Tab, Return, Escape, BackSpace
            return 0xff00 | (KeySym) code;
        if (code > 0 && code <= 0xff)   // Latin-1 keysyms are their characters
            return (KeySym) code;
        if (code > 0xff)
            return 0x01000000 | (KeySym) code;
        return NoSymbol;
    }

    // An X connection of our own: the framework's is not reachable from here.
    // Opened with the first key handed on, closed when the framework shuts down.
    struct Connection : juce::DeletedAtShutdown
    {
        Connection() : display (XOpenDisplay (nullptr)) {}

        ~Connection() override
        {
            if (display != nullptr)
                XCloseDisplay (display);
            clearSingletonInstance();
        }

        Display* const display;
        Window sentTo[256] {};   // by keycode: where a key handed on went, until its release follows
        juce::uint32 sentAt[256] {};   // by keycode: when its last press went
        unsigned int sentState[256] {};   // by keycode: the modifier state its press went with

        JUCE_DECLARE_SINGLETON_INLINE (Connection, false)
    };

    Display* trappedDisplay = nullptr;
    int trappedError = 0;
    XErrorHandler previousHandler = nullptr;

    // Only our own connection's errors are trapped; any other goes on to the
    // handler that was there before.
    int trapError (Display* display, XErrorEvent* error)
    {
        if (display != trappedDisplay)
            return previousHandler != nullptr ? previousHandler (display, error) : 0;
        trappedError = error->error_code;
        return 0;
    }

    // The host's windows are not ours and may vanish at any moment: a failed
    // request must not reach the process's error handler, which in a plug-in
    // is the host's and may end the process.
    template <typename Requests>
    bool withErrorsTrapped (Display* display, Requests&& requests)
    {
        XSync (display, False);
        trappedDisplay = display;
        trappedError = 0;
        previousHandler = XSetErrorHandler (trapError);
        const bool done = requests();
        XSync (display, False);
        XSetErrorHandler (previousHandler);
        trappedDisplay = nullptr;
        return done && trappedError == 0;
    }

    // The top-level window of the application our window is embedded in:
    // the ancestor a window manager marked as a client (WM_STATE), else the
    // one right below the root. 0 when our window is a top-level one itself.
    Window hostTopLevel (Display* display, Window own)
    {
        const auto wmState = XInternAtom (display, "WM_STATE", True);
        auto parentOf = [display] (Window w, Window& root) -> Window
        {
            Window parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (display, w, &root, &parent, &children, &count) == 0)
                return 0;
            if (children != nullptr)
                XFree (children);
            return parent;
        };

        Window root = 0;
        auto w = parentOf (own, root);
        for (int depth = 0; w != 0 && w != root && depth < 64; ++depth)
        {
            if (wmState != None)
            {
                Atom type = None;
                int format = 0;
                unsigned long items = 0, remaining = 0;
                unsigned char* data = nullptr;
                if (XGetWindowProperty (display, w, wmState, 0, 0, False, AnyPropertyType,
                                        &type, &format, &items, &remaining, &data) == Success && data != nullptr)
                    XFree (data);
                if (type != None)
                    return w;
            }
            const auto parent = parentOf (w, root);
            if (parent == root)
                return w;
            w = parent;
        }
        return 0;
    }

    // The modifiers of a key press as the framework saw them with the key
    // (the keys may be up again by now); the lock keys' state as it is now.
    unsigned int modifierStateOf (const juce::KeyPress& key, unsigned int stateNow)
    {
        const auto modifiers = key.getModifiers();
        auto state = stateNow & ~(unsigned int) (ShiftMask | ControlMask | Mod1Mask);
        if (modifiers.isShiftDown())
            state |= ShiftMask;
        if (modifiers.isCtrlDown())
            state |= ControlMask;
        if (modifiers.isAltDown())
            state |= Mod1Mask;
        return state;
    }

    // Sends a key event to the target as the server would have reported it
    // there, with the pointer's place in the target.
    bool send (Display* display, Window target, int type, unsigned int keycode, unsigned int state)
    {
        XEvent event {};
        auto& key = event.xkey;
        Window child = 0;
        unsigned int mask = 0;
        XQueryPointer (display, target, &key.root, &child, &key.x_root, &key.y_root, &key.x, &key.y, &mask);
        key.type = type;
        key.display = display;
        key.window = target;
        key.subwindow = None;
        key.time = CurrentTime;
        key.state = state;
        key.keycode = keycode;
        key.same_screen = True;
        return XSendEvent (display, target, False, type == xKeyPress ? KeyPressMask : KeyReleaseMask, &event) != 0;
    }
}

bool HostKeyForwarder::passOn (juce::Component& window, const juce::KeyPress& key)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return false;

    auto* connection = Connection::getInstance();
    auto* display = connection->display;
    if (display == nullptr)
        return false;

    const auto keysym = keysymOf (key);
    const auto keycode = keysym == NoSymbol ? 0u : (unsigned int) XKeysymToKeycode (display, keysym);
    if (keycode == 0 || keycode >= (unsigned int) std::size (connection->sentTo))
        return false;

    // A key handed on and still held is not sent again: its repeats stay
    // here, and so does the same key coming back from a host that passes
    // keys on to its embedded window, which would otherwise bounce between
    // the two. A tap that comes back after its release is caught by time: a
    // round trip through the host takes a few milliseconds, a person's next
    // tap of the same key far longer.
    constexpr juce::uint32 bounceMs = 40;
    passReleases();
    const auto now = juce::Time::getMillisecondCounter();
    // (Unsigned: the time since, right across the counter's wrap.)
    if (connection->sentTo[keycode] != 0 || now - connection->sentAt[keycode] < bounceMs)
        return true;

    Window target = 0;
    unsigned int state = 0;
    const auto sent = withErrorsTrapped (display, [&]
    {
        target = hostTopLevel (display, (Window) (juce::pointer_sized_uint) peer->getNativeHandle());
        if (target == 0)
            return false;
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int stateNow = 0;
        XQueryPointer (display, target, &root, &child, &rootX, &rootY, &x, &y, &stateNow);
        state = modifierStateOf (key, stateNow);
        return send (display, target, xKeyPress, keycode, state);
    });
    if (sent)
    {
        connection->sentTo[keycode] = target;
        connection->sentAt[keycode] = now;
        connection->sentState[keycode] = state;
    }
    return sent;
}

void HostKeyForwarder::passReleases()
{
    auto* connection = Connection::getInstanceWithoutCreating();
    if (connection == nullptr || connection->display == nullptr)
        return;

    auto* display = connection->display;
    char held[32] {};
    XQueryKeymap (display, held);
    for (unsigned int keycode = 0; keycode < std::size (connection->sentTo); ++keycode)
    {
        const auto target = connection->sentTo[keycode];
        if (target == 0 || (held[keycode / 8] & (1 << (keycode % 8))) != 0)
            continue;
        connection->sentTo[keycode] = 0;
        // The modifiers its press went with: they are usually still held
        // when a key comes up, and may be up by the time we get here.
        withErrorsTrapped (display, [&] { return send (display, target, xKeyRelease, keycode, connection->sentState[keycode]); });
    }
}

#else

bool HostKeyForwarder::passOn (juce::Component&, const juce::KeyPress&) { return false; }
void HostKeyForwarder::passReleases() {}

#endif
