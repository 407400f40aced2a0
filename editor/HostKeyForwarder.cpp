#include "editor/HostKeyForwarder.h"

#if JUCE_LINUX || JUCE_BSD

#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Xlib names its event types with macros; one of them is JUCE's key class.
#undef KeyPress

#include "editor/OwnXConnection.h"

namespace
{
    constexpr int xKeyPress = 2, xKeyRelease = 3;

    // By keycode: a key whose press went to the host and whose release has
    // not followed yet. Forgotten when the framework shuts down, with the
    // connection the presses went through.
    struct HeldKeys : juce::DeletedAtShutdown
    {
        ~HeldKeys() override { clearSingletonInstance(); }

        struct Held
        {
            const juce::Component* window = nullptr;   // the window it was pressed in
            Window target = 0;                         // where the press went
            XKeyEvent press {};
        };
        Held held[256] {};

        JUCE_DECLARE_SINGLETON_INLINE (HeldKeys, false)
    };

    using OwnXConnection::withErrorsTrapped;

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

    // The key event as the server reported it, addressed to the target:
    // keycode, state, time and the pointer's place on the screen stay; the
    // pointer's place in the target is worked out from the latter.
    bool sendTo (Display* display, Window target, const XKeyEvent& key)
    {
        XEvent event {};
        auto& copy = event.xkey;
        copy = key;
        copy.serial = 0;
        copy.send_event = True;
        copy.display = display;
        copy.window = target;
        copy.subwindow = None;
        Window child = 0;
        XTranslateCoordinates (display, key.root, target, key.x_root, key.y_root, &copy.x, &copy.y, &child);
        return XSendEvent (display, target, False, key.type == xKeyPress ? KeyPressMask : KeyReleaseMask, &event) != 0;
    }

    // The key event being handled, when the keyboard sent it: one another
    // client sent (a host handing back a key it got from us) goes no further.
    const XKeyEvent* keyFromTheKeyboard (int type)
    {
        const auto* event = juce::getCurrentXKeyEvent();
        if (event == nullptr || event->type != type || event->xkey.send_event)
            return nullptr;
        return &event->xkey;
    }
}

bool HostKeyForwarder::passOn (const juce::Component& window)
{
    const auto* key = keyFromTheKeyboard (xKeyPress);
    if (key == nullptr)
        return false;

    auto* display = OwnXConnection::display();
    auto* keys = HeldKeys::getInstance();
    if (display == nullptr || key->keycode >= std::size (keys->held))
        return false;

    // A key held down repeats as a press after press; each goes on, as the
    // host's own window would have had it.
    Window target = 0;
    const auto sent = withErrorsTrapped (display, [&]
    {
        target = hostTopLevel (display, key->window);
        return target != 0 && sendTo (display, target, *key);
    });
    if (sent)
        keys->held[key->keycode] = { &window, target, *key };
    return sent;
}

void HostKeyForwarder::passOnRelease()
{
    const auto* key = keyFromTheKeyboard (xKeyRelease);
    auto* display = OwnXConnection::displayIfOpen();
    auto* keys = HeldKeys::getInstanceWithoutCreating();
    if (key == nullptr || display == nullptr || keys == nullptr || key->keycode >= std::size (keys->held))
        return;

    // Only the release of a key whose press went on: the host never sees a
    // key come up that it did not see go down.
    auto& held = keys->held[key->keycode];
    if (held.target == 0)
        return;
    const auto target = held.target;
    held = {};
    withErrorsTrapped (display, [&] { return sendTo (display, target, *key); });
}

void HostKeyForwarder::releaseHeldKeys (const juce::Component& window)
{
    auto* display = OwnXConnection::displayIfOpen();
    auto* keys = HeldKeys::getInstanceWithoutCreating();
    if (display == nullptr || keys == nullptr)
        return;

    for (auto& held : keys->held)
    {
        if (held.window != &window || held.target == 0)
            continue;
        // The press as it went, coming up: the server reports no release
        // here any more, and the host must not keep the key down.
        auto release = held.press;
        release.type = xKeyRelease;
        const auto target = held.target;
        held = {};
        withErrorsTrapped (display, [&] { return sendTo (display, target, release); });
    }
}

#else

bool HostKeyForwarder::passOn (const juce::Component&) { return false; }
void HostKeyForwarder::passOnRelease() {}
void HostKeyForwarder::releaseHeldKeys (const juce::Component&) {}

#endif
