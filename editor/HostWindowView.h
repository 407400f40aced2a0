#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Whether the user can see the plug-in's window, and if not, why. A host
// closes a plug-in's window in one of two ways: it takes the view away (the
// framework then removes the window from its peer or deletes it, and the
// window hears of it), or it only hides its own window around ours and shows
// it again on the next open. On Linux the second leaves our X window in
// place, mapped but unviewable, and the framework never learns of it. So on
// Linux the host's windows around ours are watched: the X server reports to
// the plug-in's own connection whenever one of them is mapped, unmapped,
// moved to another parent or destroyed, and whenever a window manager
// changes one's WM_STATE. Nothing is polled, also while the window is hidden.
// A window the user minimises is told apart from one the host closes by the
// WM_STATE that the window manager gives the host's top-level window
// (iconic). Elsewhere a hidden host window hides ours with it and the
// framework's own answer holds. Message thread only.
class HostWindowView
{
public:
    enum class Seen
    {
        shown,       // on the screen
        minimised,   // the user minimised the host's window around it
        closed       // hidden, taken away, never shown yet, or gone
    };

    // Watches the window's host windows from now on; onChange runs on the
    // message thread whenever what it answers may have changed.
    HostWindowView (juce::Component& window, std::function<void()> onChange);
    ~HostWindowView();

    Seen seen();

    // The window's peer, or the windows around it, may have changed (it was
    // added to or taken off the desktop, shown or hidden): watch the windows
    // around it now.
    void windowChanged();

private:
    struct Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE (HostWindowView)
};
