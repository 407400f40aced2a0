#include "editor/HostWindowView.h"

#if JUCE_LINUX || JUCE_BSD

#include "editor/OwnXConnection.h"

#include <algorithm>
#include <map>
#include <vector>

namespace
{
    using OwnXConnection::Answer;

    // ICCCM's WM_STATE values.
    constexpr uint32_t wmStateIconic = 3, wmStateNormal = 1;

    // How long a window manager may take to say whether the host's window it
    // saw go is minimised or withdrawn; it answers within a few of its turns.
    constexpr int windowManagerAnswerMs = 250;

    // The windows whose events the connection asked for, with the number of
    // windows watching each: asked for while one watches it, no longer once
    // none does (what a client selects on a window is its own, so this
    // leaves the host's own selection on its windows alone).
    std::map<xcb_window_t, int>& selected()
    {
        static std::map<xcb_window_t, int> windows;
        return windows;
    }

    void select (xcb_connection_t* c, xcb_window_t w, bool on)
    {
        auto& count = selected()[w];
        count += on ? 1 : -1;
        if (count == (on ? 1 : 0))
        {
            const uint32_t mask = on ? (XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE) : 0;
            // Unchecked: a window already gone answers with an error that
            // the connection drops.
            xcb_change_window_attributes (c, w, XCB_CW_EVENT_MASK, &mask);
        }
        if (count <= 0)
            selected().erase (w);
    }
}

struct HostWindowView::Watch : private juce::Timer
{
    Watch (juce::Component& w, std::function<void()> callback) : window (w), onChange (std::move (callback)) {}

    // First, so that it goes last: the connection closes after the windows
    // are no longer watched.
    OwnXConnection::User user;

    ~Watch() override
    {
        stopTimer();
        if (listener != 0)
            OwnXConnection::removeEventListener (listener);
        unwatch();
        OwnXConnection::flush();
    }

    juce::Component& window;
    std::function<void()> onChange;
    int listener = 0;
    xcb_window_t own = 0;
    std::vector<xcb_window_t> chain;   // our window and its ancestors below the root
    bool windowManagerAsked = false, windowManagerLate = false;

    xcb_window_t peerWindow() const
    {
        auto* peer = window.getPeer();
        return peer != nullptr ? (xcb_window_t) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
    }

    void unwatch()
    {
        if (auto* c = OwnXConnection::connectionIfOpen())
            for (auto w : chain)
                select (c, w, false);
        chain.clear();
    }

    // The windows from ours up to the root's child, each asked for its
    // events. Walked again when one of them moves to another parent.
    void rewatch()
    {
        unwatch();
        own = peerWindow();
        auto* c = own != 0 ? OwnXConnection::connection() : nullptr;
        if (c == nullptr)
            return;

        if (listener == 0)
            listener = OwnXConnection::addEventListener ([this] (const xcb_generic_event_t& e) { handle (e); });

        const auto root = OwnXConnection::rootWindow();
        auto w = own;
        for (int depth = 0; w != 0 && w != root && depth < 64; ++depth)
        {
            select (c, w, true);
            chain.push_back (w);
            const Answer<xcb_query_tree_reply_t> tree (xcb_query_tree_reply (c, xcb_query_tree (c, w), nullptr));
            w = tree ? tree->parent : 0;
        }
        OwnXConnection::flush();
    }

    bool inChain (xcb_window_t w) const { return std::find (chain.begin(), chain.end(), w) != chain.end(); }

    void handle (const xcb_generic_event_t& event)
    {
        xcb_window_t about = 0;
        bool rewalk = false;
        switch (event.response_type & 0x7f)
        {
            case XCB_MAP_NOTIFY:     about = reinterpret_cast<const xcb_map_notify_event_t&> (event).event; break;
            case XCB_UNMAP_NOTIFY:   about = reinterpret_cast<const xcb_unmap_notify_event_t&> (event).event; break;
            case XCB_REPARENT_NOTIFY:
                about = reinterpret_cast<const xcb_reparent_notify_event_t&> (event).event;
                rewalk = true;
                break;
            case XCB_DESTROY_NOTIFY:
                about = reinterpret_cast<const xcb_destroy_notify_event_t&> (event).event;
                rewalk = true;
                break;
            case XCB_PROPERTY_NOTIFY:
            {
                const auto& property = reinterpret_cast<const xcb_property_notify_event_t&> (event);
                if (property.atom != OwnXConnection::existingAtom ("WM_STATE"))
                    return;
                about = property.window;
                break;
            }
            default:
                return;
        }

        if (! inChain (about))
            return;
        if (rewalk)
            rewatch();
        if (onChange != nullptr)
            onChange();
    }

    // The state the window manager gave the nearest window around ours that
    // it manages; 0 (withdrawn) when none carries one.
    uint32_t windowManagerState (xcb_connection_t* c) const
    {
        const auto wmState = OwnXConnection::existingAtom ("WM_STATE");
        if (wmState == 0)
            return 0;
        for (auto w : chain)
        {
            const Answer<xcb_get_property_reply_t> property (
                xcb_get_property_reply (c, xcb_get_property (c, 0, w, wmState, wmState, 0, 1), nullptr));
            if (property && property->type == wmState && property->format == 32
                && xcb_get_property_value_length (property.reply) >= 4)
                return *static_cast<const uint32_t*> (xcb_get_property_value (property.reply));
        }
        return 0;
    }

    Seen seen()
    {
        if (window.getPeer() == nullptr || ! window.isShowing())
            return Seen::closed;

        auto* c = OwnXConnection::connection();
        if (c == nullptr)
            return Seen::shown;   // nothing to ask: the framework's answer stands

        if (own != peerWindow() || chain.empty())
            rewatch();

        const Answer<xcb_get_window_attributes_reply_t> attributes (
            xcb_get_window_attributes_reply (c, xcb_get_window_attributes (c, own), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
        {
            stopTimer();
            windowManagerAsked = windowManagerLate = false;
            OwnXConnection::flush();
            return Seen::shown;
        }

        // A window that is gone, or that the server could not be asked
        // about, shows nothing.
        const auto state = attributes ? windowManagerState (c) : 0;
        OwnXConnection::flush();
        if (state == wmStateIconic)
            return Seen::minimised;

        // Still "normal" while unviewable: the window manager has not taken
        // in yet that the host hid its window, or is about to minimise it.
        // Until it says which (or takes too long), nothing is decided.
        if (state == wmStateNormal && ! windowManagerLate)
        {
            if (! windowManagerAsked)
            {
                windowManagerAsked = true;
                startTimer (windowManagerAnswerMs);
            }
            return Seen::minimised;
        }
        return Seen::closed;
    }

    void timerCallback() override
    {
        stopTimer();
        windowManagerLate = true;
        if (onChange != nullptr)
            onChange();
    }
};

HostWindowView::HostWindowView (juce::Component& window, std::function<void()> onChange)
    : watch (std::make_unique<Watch> (window, std::move (onChange)))
{
}

HostWindowView::~HostWindowView() = default;

HostWindowView::Seen HostWindowView::seen()
{
    return watch->seen();
}

void HostWindowView::windowChanged()
{
    if (watch->own != watch->peerWindow())
        watch->rewatch();
}

#else

struct HostWindowView::Watch
{
    juce::Component& window;
};

HostWindowView::HostWindowView (juce::Component& window, std::function<void()>)
    : watch (std::make_unique<Watch> (Watch { window }))
{
}

HostWindowView::~HostWindowView() = default;

HostWindowView::Seen HostWindowView::seen()
{
    return watch->window.getPeer() != nullptr && watch->window.isShowing() ? Seen::shown : Seen::closed;
}

void HostWindowView::windowChanged() {}

#endif
