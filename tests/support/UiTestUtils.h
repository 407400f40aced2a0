#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>

// JUCE's own message dispatch (Linux and Windows). The plug-in is built
// without modal loops, so MessageManager::runDispatchLoopUntil is not there;
// the tests pump the queue through the same function it uses.
namespace juce::detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// Helpers shared by the widget, gallery and window tests.
namespace QorUiTest
{
    // Where pictures meant for a person land (under the build folder).
    inline juce::File artefactDir (const juce::String& sub = {})
    {
        auto dir = juce::File (QOR_ARTEFACT_DIR);
        if (sub.isNotEmpty())
            dir = dir.getChildFile (sub);
        dir.createDirectory();
        return dir;
    }

    inline bool writePng (const juce::Image& image, const juce::File& file)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        if (! out.openedOk())
            return false;
        juce::PNGImageFormat png;
        return png.writeImageToStream (image, out);
    }

    // Paints a component (and its children) into an ARGB image at a scale,
    // without a window.
    inline juce::Image paintComponent (juce::Component& c, float scale = 1.0f)
    {
        return c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    }

    // True when an X server is reachable: tests that need real windows,
    // keyboard focus or callouts skip themselves without one (see
    // QOR_SKIP_WINDOW_TEST).
    inline bool haveDisplay()
    {
        return std::getenv ("DISPLAY") != nullptr && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }

    // Runs the message loop for a while (tests run on the message thread).
    inline void pump (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;
        do
        {
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
        while (juce::Time::getMillisecondCounterHiRes() < end);
    }

    // How long a test waits for what it needs before it calls that a
    // failure. Only a bound for a fault: a machine with every core busy can
    // leave the test program unscheduled for a long time, and a test that
    // passes there must not depend on how quickly things happen.
    constexpr int patienceMs = 30000;

    // Runs the message loop until the condition holds or the time is up.
    template <typename Condition>
    inline bool pumpUntil (Condition condition, int timeoutMs = patienceMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return false;
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        }
        return true;
    }

    // Runs the message loop until nothing is pending for a few turns in a
    // row: the X events the server has already sent this program, and the
    // messages posted so far, have been handled. False when the loop never
    // fell quiet.
    inline bool pumpUntilIdle (int quietTurns = 3)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + patienceMs;
        for (int idleTurns = 0; idleTurns < quietTurns;)
        {
            if (juce::Time::getMillisecondCounterHiRes() >= end)
                return false;
            if (juce::detail::dispatchNextMessageOnSystemQueue (true))
                idleTurns = 0;
            else
            {
                ++idleTurns;
                juce::Thread::sleep (1);
            }
        }
        return true;
    }

    // Runs the message loop until everything posted before this call has
    // been handled: a marker posted now comes out after it.
    inline bool deliverQueued()
    {
        auto delivered = std::make_shared<std::atomic<bool>> (false);
        juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
        return pumpUntil ([&] { return delivered->load(); });
    }
}

// Skips a test that needs a real window, keyboard focus or an X tool where a
// person runs the program without them. Under the test command every program
// has an X server and the tools of its own (tests/CMakeLists.txt sets
// QOR_WINDOW_TESTS_REQUIRED), so there the same condition is a failure: a
// window test that cannot run must never be counted as passed.
#define QOR_SKIP_WINDOW_TEST(why)                                                       \
    return ::testing::internal::AssertHelper (                                          \
               std::getenv ("QOR_WINDOW_TESTS_REQUIRED") != nullptr                     \
                   ? ::testing::TestPartResult::kFatalFailure                           \
                   : ::testing::TestPartResult::kSkip,                                  \
               __FILE__, __LINE__, "")                                                  \
        = ::testing::Message() << (why)                                                 \
                               << (std::getenv ("QOR_WINDOW_TESTS_REQUIRED") != nullptr \
                                       ? " (the test command provides it)" : "")
