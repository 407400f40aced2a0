#pragma once

// The plug-in's own connection to the X server, for the few questions and
// requests the framework has no call for (what reaches the host's window,
// whether the host shows ours) and for the events of the host's windows.
// Linux only; included by the sources that use it. Message thread only.
//
// An XCB connection, not Xlib: the windows asked about are the host's and
// the window manager's and may go at any moment, and XCB hands a failed
// request's error back to its caller (or drops it with the connection's
// events), where Xlib would send it to the process's error handler. That
// handler is one for the whole process, in a plug-in the host's, which may
// end the process on an error; swapping it for a trap of our own would take
// the host's other threads' errors too. So nothing here ever sets it. The
// framework's own connection is an Xlib one whose events the framework
// reads and drops unless they are for its own windows, so a connection of
// our own also keeps the host's windows' events apart.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <functional>

namespace OwnXConnection
{
    // Keeps the connection open while it lives: each open window holds one,
    // so the connection (and the descriptor the message loop watches for
    // it) is there only while a window of the plug-in is, and a process
    // whose windows are all gone hears nothing from the X server here.
    struct User
    {
        User();
        ~User();
        User (const User&) = delete;
        User& operator= (const User&) = delete;
    };

    // Opened with the first use while a User lives, closed with the last
    // User or when the framework shuts down. Null when there is no X server
    // to talk to.
    xcb_connection_t* connection();

    // The connection when it is already open, else null: for paths that have
    // nothing to do unless an earlier request opened it.
    xcb_connection_t* connectionIfOpen();

    // The root window of the connection's default screen (0 without one).
    xcb_window_t rootWindow();

    // An atom that the server already knows (0 when it does not: then no
    // window can carry it).
    xcb_atom_t existingAtom (const char* name);

    // A request's answer. The reply is freed with the object; null when the
    // request failed (its error is dropped here).
    template <typename Reply>
    struct Answer
    {
        explicit Answer (Reply* r) : reply (r) {}
        ~Answer();
        Answer (const Answer&) = delete;
        Answer& operator= (const Answer&) = delete;
        Reply* operator->() const { return reply; }
        explicit operator bool() const { return reply != nullptr; }
        Reply* reply;
    };

    // Whether a request made with its _checked form succeeded; its error, if
    // any, is dropped.
    bool succeeded (xcb_void_cookie_t);

    // The events the connection reads from the X server, handed to every
    // listener on the message thread as they arrive. A request that waits
    // for its reply may read events into the connection's queue on the way;
    // those are handed on with the next turn of the message loop.
    using EventListener = std::function<void (const xcb_generic_event_t&)>;
    int addEventListener (EventListener);   // an id for removing it
    void removeEventListener (int id);

    // Sends what was asked so far and has the events read on the way handed
    // on: the callers' last step after their requests.
    void flush();
}

template <typename Reply>
OwnXConnection::Answer<Reply>::~Answer()
{
    std::free (reply);
}
