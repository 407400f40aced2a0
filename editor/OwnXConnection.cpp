#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD

#include <X11/Xlib.h>

#include "editor/OwnXConnection.h"

namespace
{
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
    int trappedError = 0;
    XErrorHandler previousHandler = nullptr;

    int trapError (Display* display, XErrorEvent* error)
    {
        if (display != trappedDisplay)
            return previousHandler != nullptr ? previousHandler (display, error) : 0;
        trappedError = error->error_code;
        return 0;
    }
}

Display* OwnXConnection::display()
{
    return Connection::getInstance()->display;
}

Display* OwnXConnection::displayIfOpen()
{
    auto* connection = Connection::getInstanceWithoutCreating();
    return connection != nullptr ? connection->display : nullptr;
}

bool OwnXConnection::withErrorsTrapped (Display* display, const std::function<bool()>& requests)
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

#endif
