#include "tests/support/StandInHostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

struct StandInHostWindow::Connection
{
    Display* display = nullptr;
    Window window = 0;
};

StandInHostWindow::StandInHostWindow (juce::Rectangle<int> area) : connection (std::make_unique<Connection>())
{
    auto& c = *connection;
    c.display = XOpenDisplay (nullptr);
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
    XSync (c.display, False);
}

StandInHostWindow::~StandInHostWindow()
{
    auto& c = *connection;
    if (c.display == nullptr)
        return;
    if (c.window != 0)
        XDestroyWindow (c.display, c.window);
    XCloseDisplay (c.display);
}

bool StandInHostWindow::isOpen() const { return connection->window != 0; }

void* StandInHostWindow::nativeHandle() const { return (void*) (juce::pointer_sized_uint) connection->window; }

std::vector<StandInHostWindow::Key> StandInHostWindow::takeKeys()
{
    std::vector<Key> keys;
    auto& c = *connection;
    if (c.display == nullptr)
        return keys;

    XSync (c.display, False);
    while (XPending (c.display) > 0)
    {
        XEvent event;
        XNextEvent (c.display, &event);
        if (event.type == KeyPress || event.type == KeyRelease)
            keys.push_back ({ event.type == KeyPress, event.xkey.keycode, event.xkey.state, event.xkey.window == c.window });
    }
    return keys;
}

void StandInHostWindow::sendKey (void* target, const char* keysymName)
{
    auto& c = *connection;
    if (c.display == nullptr)
        return;

    const auto window = (Window) (juce::pointer_sized_uint) target;
    for (const auto type : { KeyPress, KeyRelease })
    {
        XEvent event {};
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

unsigned int StandInHostWindow::keycodeOf (const char* keysymName) const
{
    return connection->display == nullptr ? 0u : XKeysymToKeycode (connection->display, XStringToKeysym (keysymName));
}

unsigned int StandInHostWindow::controlMask() { return ControlMask; }
