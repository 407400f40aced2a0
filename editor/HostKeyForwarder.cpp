#include "editor/HostKeyForwarder.h"

#include <cstring>

#if JUCE_LINUX || JUCE_BSD

// Only the framework's copy of the key's X event is read here (its layout);
// every request goes through the plug-in's own connection.
#include <X11/Xlib.h>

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
            xcb_window_t target = 0;                   // where the press went
            XKeyEvent press {};
        };
        Held held[256] {};

        JUCE_DECLARE_SINGLETON_INLINE (HeldKeys, false)
    };

    using OwnXConnection::Answer;

    xcb_window_t parentOf (xcb_connection_t* c, xcb_window_t w, xcb_window_t& root)
    {
        const Answer<xcb_query_tree_reply_t> tree (xcb_query_tree_reply (c, xcb_query_tree (c, w), nullptr));
        if (! tree)
            return 0;
        root = tree->root;
        return tree->parent;
    }

    // The top-level window of the application our window is embedded in:
    // the ancestor a window manager marked as a client (WM_STATE), else the
    // one right below the root. 0 when our window is a top-level one itself,
    // or when a window on the way went away.
    xcb_window_t hostTopLevel (xcb_connection_t* c, xcb_window_t own)
    {
        const auto wmState = OwnXConnection::existingAtom ("WM_STATE");

        xcb_window_t root = 0;
        auto w = parentOf (c, own, root);
        for (int depth = 0; w != 0 && w != root && depth < 64; ++depth)
        {
            if (wmState != 0)
            {
                const Answer<xcb_get_property_reply_t> property (
                    xcb_get_property_reply (c, xcb_get_property (c, 0, w, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr));
                if (property && property->type != XCB_ATOM_NONE)
                    return w;
            }
            const auto parent = parentOf (c, w, root);
            if (parent == root)
                return w;
            w = parent;
        }
        return 0;
    }

    // The key event as the server reported it, addressed to the target:
    // keycode, state, time and the pointer's place on the screen stay; the
    // pointer's place in the target is worked out from the latter.
    bool sendTo (xcb_connection_t* c, xcb_window_t target, const XKeyEvent& key)
    {
        const Answer<xcb_translate_coordinates_reply_t> place (
            xcb_translate_coordinates_reply (c, xcb_translate_coordinates (c, (xcb_window_t) key.root, target,
                                                                           (int16_t) key.x_root, (int16_t) key.y_root),
                                             nullptr));
        if (! place)
            return false;

        // The wire form of a key event: the server marks it as sent.
        xcb_key_press_event_t event {};
        event.response_type = (uint8_t) (key.type == xKeyPress ? XCB_KEY_PRESS : XCB_KEY_RELEASE);
        event.detail = (xcb_keycode_t) key.keycode;
        event.time = (xcb_timestamp_t) key.time;
        event.root = (xcb_window_t) key.root;
        event.event = target;
        event.child = XCB_WINDOW_NONE;
        event.root_x = (int16_t) key.x_root;
        event.root_y = (int16_t) key.y_root;
        event.event_x = place->dst_x;
        event.event_y = place->dst_y;
        event.state = (uint16_t) key.state;
        event.same_screen = (uint8_t) (key.same_screen ? 1 : 0);

        char wire[32] {};
        static_assert (sizeof (event) == sizeof (wire));
        std::memcpy (wire, &event, sizeof (wire));
        const auto mask = key.type == xKeyPress ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        return OwnXConnection::succeeded (xcb_send_event_checked (c, 0, target, (uint32_t) mask, wire));
    }

    bool sendAndFlush (xcb_connection_t* c, xcb_window_t target, const XKeyEvent& key)
    {
        const auto sent = sendTo (c, target, key);
        OwnXConnection::flush();
        return sent;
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

    auto* c = OwnXConnection::connection();
    auto* keys = HeldKeys::getInstance();
    if (c == nullptr || key->keycode >= std::size (keys->held))
        return false;

    // A key held down repeats as a press after press; each goes on, as the
    // host's own window would have had it.
    const auto target = hostTopLevel (c, (xcb_window_t) key->window);
    const auto sent = target != 0 && sendTo (c, target, *key);
    OwnXConnection::flush();
    if (sent)
        keys->held[key->keycode] = { &window, target, *key };
    return sent;
}

void HostKeyForwarder::passOnRelease()
{
    const auto* key = keyFromTheKeyboard (xKeyRelease);
    auto* c = OwnXConnection::connectionIfOpen();
    auto* keys = HeldKeys::getInstanceWithoutCreating();
    if (key == nullptr || c == nullptr || keys == nullptr || key->keycode >= std::size (keys->held))
        return;

    // Only the release of a key whose press went on: the host never sees a
    // key come up that it did not see go down.
    auto& held = keys->held[key->keycode];
    if (held.target == 0)
        return;
    const auto target = held.target;
    held = {};
    sendAndFlush (c, target, *key);
}

void HostKeyForwarder::releaseHeldKeys (const juce::Component& window)
{
    auto* c = OwnXConnection::connectionIfOpen();
    auto* keys = HeldKeys::getInstanceWithoutCreating();
    if (c == nullptr || keys == nullptr)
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
        sendAndFlush (c, target, release);
    }
}

#else

bool HostKeyForwarder::passOn (const juce::Component&) { return false; }
void HostKeyForwarder::passOnRelease() {}
void HostKeyForwarder::releaseHeldKeys (const juce::Component&) {}

#endif
