#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/host/HostScreen.h"
#include "tests/support/UiTestUtils.h"

#include <algorithm>
#include <atomic>
#include <thread>

// Xlib last: its macros (None, Bool, Status, ...) clash with JUCE's names.
#include <X11/Xlib.h>

// A Linux host embeds the plug-in's window in a window of its own, and a
// reparenting window manager puts the host's top-level window into a frame,
// which it destroys again (after taking the host's window out) when the
// window is closed or hidden. The plug-in's framework walks up through those
// windows, one query per level, for every top-level ConfigureNotify it reads
// and on focus changes. A window destroyed between two of those queries
// answers BadWindow, and inside a host the process's X error handler is the
// host's: a GTK host prints the error and exits, losing the user's work.
// Here the built Qor.vst3 is loaded through JUCE's VST3 hosting, its editor
// embedded in a top-level window this test owns, and a stand-in for the
// window manager on a second X connection keeps framing that window anew
// while the plug-in reads the ConfigureNotify events it causes. Needs an X
// server (scripts/with-xvfb.sh).
namespace
{
    // The host's X error handler, installed after JUCE has set itself up, as
    // a host's is: every error that reaches it would have taken a GTK host
    // down.
    struct HostErrorHandler
    {
        static inline std::atomic<int> errors { 0 };
        static inline std::atomic<int> firstRequestCode { 0 };
        static inline std::atomic<int> firstErrorCode { 0 };

        static int handle (Display*, XErrorEvent* event)
        {
            if (errors++ == 0)
            {
                firstRequestCode = event->request_code;
                firstErrorCode = event->error_code;
            }
            return 0;
        }
    };

    // How many levels of windows lie below `window` (0 when it has no
    // children).
    int depthBelow (Display* display, Window window)
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return 0;

        int deepest = 0;
        for (unsigned int i = 0; i < count; ++i)
            deepest = std::max (deepest, 1 + depthBelow (display, children[i]));
        if (children != nullptr)
            XFree (children);
        return deepest;
    }

    TEST (HostForeignWindows, FramesVanishingAroundTheEditorNeverReachTheHostsErrorHandler)
    {
        if (! QorUiTest::haveDisplay())
            QOR_SKIP_WINDOW_TEST ("needs a display");

        auto plugin = QorHost::load();
        ASSERT_NE (plugin, nullptr);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        // The host's own connection and its top-level window, which embeds
        // the editor the way a Linux VST3 host does.
        Display* host = XOpenDisplay (nullptr);
        ASSERT_NE (host, nullptr);
        const auto root = DefaultRootWindow (host);
        const auto width = (unsigned int) editor->getWidth(), height = (unsigned int) editor->getHeight();
        const auto hostWindow = XCreateSimpleWindow (host, root, 40, 40, width, height, 0, 0, 0);
        XMapWindow (host, hostWindow);
        XSync (host, False);
        const auto area = juce::Rectangle<int> (40, 40, (int) width, (int) height);
        const auto empty = HostScreen::still (area);

        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0, (void*) (juce::pointer_sized_uint) hostWindow);
        editor->setVisible (true);
        // The host wrapper's window, the embedding window inside it and the
        // plug-in's own window.
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return depthBelow (host, hostWindow) >= 3; }))
            << "the plug-in's window never appeared inside the host's window";
        // Shown and painted, and what the server sent it handled, before the
        // host's handler counts errors.
        ASSERT_TRUE (HostScreen::changedFrom (area, empty).isValid()) << "the plug-in's window never showed";

        const auto previousHandler = XSetErrorHandler (HostErrorHandler::handle);

        // The window manager stand-in: moves the host's window into a new
        // frame, destroys the frame it came out of and moves the new one,
        // over and over, until an error reaches the host or enough frames
        // have come and gone. It stops on its own: the plug-in's event
        // handling reads as long as events keep coming, so the message loop
        // may not get back to the test before then. The time limit only
        // bounds a fault: how many frames come and go must not depend on how
        // much of the machine this program gets. Frames stay unmapped, so
        // nothing repaints.
        Display* windowManager = XOpenDisplay (nullptr);
        ASSERT_NE (windowManager, nullptr);
        constexpr int framesWanted = 1000;
        std::atomic<int> frames { 0 };
        std::atomic<bool> framingDone { false };
        std::thread framing ([&]
        {
            const auto wmRoot = DefaultRootWindow (windowManager);
            const auto deadline = juce::Time::getMillisecondCounterHiRes() + QorUiTest::patienceMs;
            Window frame = 0;
            for (int i = 0; i < framesWanted && HostErrorHandler::errors.load() == 0
                            && juce::Time::getMillisecondCounterHiRes() < deadline; ++i)
            {
                const auto next = XCreateSimpleWindow (windowManager, wmRoot, 30 + i % 40, 30, width + 4, height + 24, 0, 0, 0);
                XReparentWindow (windowManager, hostWindow, next, 2, 22);
                if (frame != 0)
                    XDestroyWindow (windowManager, frame);
                XMoveWindow (windowManager, next, 31 + i % 40, 31);
                XSync (windowManager, False);
                frame = next;
                ++frames;
            }
            XReparentWindow (windowManager, hostWindow, wmRoot, 40, 40);
            if (frame != 0)
                XDestroyWindow (windowManager, frame);
            XSync (windowManager, False);
            framingDone = true;
        });

        // The host's message loop runs the plug-in's X event handling while
        // the stand-in works, and then until the plug-in has handled the
        // events it left.
        QorUiTest::pumpUntil ([&] { return framingDone.load(); });
        framing.join();
        EXPECT_TRUE (HostScreen::drain());

        // Closed as a DAW closes it: the plug-in's view first, then the
        // window it was embedded in; the handler stays the host's throughout.
        editor.reset();
        EXPECT_TRUE (HostScreen::drain());
        XDestroyWindow (host, hostWindow);
        XSync (host, False);
        EXPECT_TRUE (HostScreen::drain());

        EXPECT_EQ (HostErrorHandler::errors.load(), 0)
            << "first error: code " << HostErrorHandler::firstErrorCode.load()
            << " for request " << HostErrorHandler::firstRequestCode.load()
            << " (3 = BadWindow, request 15 = X_QueryTree)";
        if (HostErrorHandler::errors.load() == 0)
            EXPECT_GE (frames.load(), 200) << "the window manager stand-in hardly ran";

        XSetErrorHandler (previousHandler);
        XCloseDisplay (windowManager);
        XCloseDisplay (host);
        plugin.reset();
        QorUiTest::deliverQueued();
    }
}
