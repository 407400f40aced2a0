/*
 * Opens one shared XCB connection on demand and passes its events to registered listeners. The
 * free functions reach it through a singleton: some create it, others act only if it already
 * exists. Events come in by two routes, the message loop's callback on the descriptor and an
 * asynchronous update after a flush, and both end in the same loop over the listeners. The count
 * of User objects decides when the singleton is deleted, and its listeners and cached atoms go
 * with it.
 */
#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD

#include "editor/OwnXConnection.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
    // The connection, and the file descriptor through which the message loop
    // tells it that the server has sent something.
    struct Connection : juce::DeletedAtShutdown,
                        private juce::AsyncUpdater
    {
        Connection()
        {
            int screenNumber = 0;
            connection = xcb_connect (nullptr, &screenNumber);
            if (connection == nullptr || xcb_connection_has_error (connection) != 0)
            {
                // XCB reports a failed connect through an object in an error state, which still
                // has to be released. The singleton then stays with a null connection, so later
                // calls get null without trying again until it is deleted.
                if (connection != nullptr)
                    xcb_disconnect (connection);
                connection = nullptr;
                return;
            }

            auto screens = xcb_setup_roots_iterator (xcb_get_setup (connection));
            // With a display of ":0.1" the number is 1, so one step reaches the second screen.
            // Each step lowers rem, which ends the walk if the server lists fewer; root then stays
            // 0.
            for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
                xcb_screen_next (&screens);
            if (screens.rem > 0)
                root = screens.data->root;

            fd = xcb_get_file_descriptor (connection);
            juce::LinuxEventLoop::registerFdCallback (fd, [this] (int) { handOnEvents (true); });
        }

        ~Connection() override
        {
            cancelPendingUpdate();
            if (connection != nullptr)
            {
                // Before the disconnect, which closes the descriptor: the loop must not go on
                // watching a closed one, nor call back into a deleted object.
                juce::LinuxEventLoop::unregisterFdCallback (fd);
                xcb_disconnect (connection);
            }
            clearSingletonInstance();
        }

        // Every event read so far, to every listener. From the descriptor's
        // callback the socket is read too; otherwise only what a reply's
        // wait already read. A listener may add or remove listeners.
        void handOnEvents (bool readTheSocket)
        {
            if (connection == nullptr)
                return;

            for (;;)
            {
                auto* event = readTheSocket ? xcb_poll_for_event (connection) : xcb_poll_for_queued_event (connection);
                if (event == nullptr)
                    break;

                // An error of a request nobody checked: the request's maker
                // treats a missing answer as its failure already.
                if (event->response_type != 0)
                {
                    // The ids are copied and each is looked up again, so a listener removed during
                    // this event is skipped and one added during it starts with the next.
                    const auto ids = listenerIds();
                    for (auto id : ids)
                    {
                        const auto found = listeners.find (id);
                        if (found != listeners.end())
                        {
                            // A copy, so that a listener that removes itself does not destroy the
                            // function while it runs.
                            const auto listener = found->second;
                            listener (*event);
                        }
                    }
                }
                std::free (event);
            }

            if (xcb_connection_has_error (connection) != 0)
            {
                // The server is gone: nothing more will come.
                juce::LinuxEventLoop::unregisterFdCallback (fd);
            }
        }

        std::vector<int> listenerIds() const
        {
            std::vector<int> ids;
            for (const auto& entry : listeners)
                ids.push_back (entry.first);
            return ids;
        }

        void flush()
        {
            if (connection == nullptr)
                return;
            xcb_flush (connection);
            // Events already in XCB's queue no longer make the descriptor readable, so without
            // this they would wait for the next traffic.
            triggerAsyncUpdate();
        }

        xcb_connection_t* connection = nullptr;
        xcb_window_t root = 0;
        int fd = -1;
        std::map<int, OwnXConnection::EventListener> listeners;
        std::map<std::string, xcb_atom_t> atoms;   // those the server knows: an atom is never taken back
        int nextId = 1;

        JUCE_DECLARE_SINGLETON_INLINE (Connection, false)

    private:
        void handleAsyncUpdate() override { handOnEvents (false); }
    };
}

namespace
{
    int users = 0;
}

OwnXConnection::User::User()
{
    ++users;
}

OwnXConnection::User::~User()
{
    // With two users, the first to go leaves 1 and the connection stays; the second leaves 0 and
    // closes it.
    if (--users == 0)
        Connection::deleteInstance();
}

xcb_connection_t* OwnXConnection::connection()
{
    return Connection::getInstance()->connection;
}

xcb_connection_t* OwnXConnection::connectionIfOpen()
{
    auto* c = Connection::getInstanceWithoutCreating();
    return c != nullptr ? c->connection : nullptr;
}

xcb_window_t OwnXConnection::rootWindow()
{
    return Connection::getInstance()->root;
}

xcb_atom_t OwnXConnection::existingAtom (const char* name)
{
    auto* owner = Connection::getInstance();
    auto* c = owner->connection;
    if (c == nullptr)
        return 0;
    // Only atoms that were found are cached, since another client may create a missing one later.
    if (const auto known = owner->atoms.find (name); known != owner->atoms.end())
        return known->second;
    const Answer<xcb_intern_atom_reply_t> atom (
        xcb_intern_atom_reply (c, xcb_intern_atom (c, 1, (uint16_t) std::strlen (name), name), nullptr));
    if (! atom || atom->atom == XCB_ATOM_NONE)
        return 0;
    owner->atoms[name] = atom->atom;
    return atom->atom;
}

bool OwnXConnection::succeeded (xcb_void_cookie_t cookie)
{
    auto* c = connectionIfOpen();
    if (c == nullptr)
        return false;
    // Waits until the server has dealt with the request; null means that it raised no error.
    auto* error = xcb_request_check (c, cookie);
    std::free (error);
    return error == nullptr;
}

int OwnXConnection::addEventListener (EventListener listener)
{
    auto* c = Connection::getInstance();
    const auto id = c->nextId++;
    c->listeners[id] = std::move (listener);
    return id;
}

void OwnXConnection::removeEventListener (int id)
{
    // Never opens a connection just to remove a listener from it.
    if (auto* c = Connection::getInstanceWithoutCreating())
        c->listeners.erase (id);
}

void OwnXConnection::flush()
{
    if (auto* c = Connection::getInstanceWithoutCreating())
        c->flush();
}

#endif
