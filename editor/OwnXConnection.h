#pragma once

// The plug-in's own connection to the X server, for the few questions and
// requests the framework has no call for (what reaches the host's window,
// whether ours can be seen). Linux only; included after <X11/Xlib.h> by the
// sources that use it. Message thread only.

#include <functional>

namespace OwnXConnection
{
    // The framework's connection is not reachable from here, so the plug-in
    // opens one of its own with the first use and closes it when the
    // framework shuts down. Null when there is no X server to talk to.
    Display* display();

    // The connection when it is already open, else null: for paths that have
    // nothing to do unless an earlier request opened it.
    Display* displayIfOpen();

    // Runs the requests with this connection's errors trapped and answers
    // whether they succeeded without an error. The windows asked about are
    // not ours and may go at any moment: a failed request must not reach the
    // process's error handler, which in a plug-in is the host's and may end
    // the process. Errors of any other connection go on to that handler.
    bool withErrorsTrapped (Display* display, const std::function<bool()>& requests);
}
