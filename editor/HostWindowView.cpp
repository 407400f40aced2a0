#include "editor/HostWindowView.h"

#if JUCE_LINUX || JUCE_BSD

#include <X11/Xlib.h>

namespace
{
    // An X connection of our own: the framework's is not reachable from here.
    // Opened with the first question, closed when the framework shuts down.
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

        JUCE_DECLARE_SINGLETON_INLINE (Connection, false)
    };

    Display* trappedDisplay = nullptr;
    bool trappedError = false;
    XErrorHandler previousHandler = nullptr;

    // Only our own connection's errors are trapped (the window may go between
    // the question and the answer); any other goes on to the handler that was
    // there before, which in a plug-in is the host's.
    int trapError (Display* display, XErrorEvent* error)
    {
        if (display != trappedDisplay)
            return previousHandler != nullptr ? previousHandler (display, error) : 0;
        trappedError = true;
        return 0;
    }
}

bool HostWindowView::isViewable (const juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr || ! window.isShowing())
        return false;

    auto* display = Connection::getInstance()->display;
    if (display == nullptr)
        return true;   // nothing to ask: the framework's answer stands

    const auto own = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    XWindowAttributes attributes {};
    XSync (display, False);
    trappedDisplay = display;
    trappedError = false;
    previousHandler = XSetErrorHandler (trapError);
    const auto asked = XGetWindowAttributes (display, own, &attributes) != 0;
    XSync (display, False);
    XSetErrorHandler (previousHandler);
    trappedDisplay = nullptr;

    // A window that is gone, or that the server could not be asked about,
    // shows nothing.
    return asked && ! trappedError && attributes.map_state == IsViewable;
}

#else

bool HostWindowView::isViewable (const juce::Component& window)
{
    return window.getPeer() != nullptr && window.isShowing();
}

#endif
