#include "editor/HostWindowView.h"

#if JUCE_LINUX || JUCE_BSD

#include <X11/Xlib.h>

#include "editor/OwnXConnection.h"

bool HostWindowView::isViewable (const juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr || ! window.isShowing())
        return false;

    auto* display = OwnXConnection::display();
    if (display == nullptr)
        return true;   // nothing to ask: the framework's answer stands

    const auto own = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    XWindowAttributes attributes {};
    const auto asked = OwnXConnection::withErrorsTrapped (display, [&]
    {
        return XGetWindowAttributes (display, own, &attributes) != 0;
    });

    // A window that is gone, or that the server could not be asked about,
    // shows nothing.
    return asked && attributes.map_state == IsViewable;
}

#else

bool HostWindowView::isViewable (const juce::Component& window)
{
    return window.getPeer() != nullptr && window.isShowing();
}

#endif
