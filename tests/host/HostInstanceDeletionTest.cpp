#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/support/UiTestUtils.h"

#include <juce_events/native/juce_EventLoopInternal_linux.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>
#include <poll.h>

// The framework's own step of its Linux message loop (juce_events).
namespace juce::detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// A JUCE-based host (its own plug-in host, validators, DAWs built on it) runs
// every loaded plug-in's message queue in its message loop. When one round of
// that loop finds its own queue and a plug-in's queue both ready, and its own
// message deletes the plug-in's last instance, it then serves the plug-in's
// queue through an object that went with the instance, and crashes. A
// plug-in that posts nothing to its queue while it has no window open never
// meets that.
namespace HostInstanceDeletionTests { namespace
{
    constexpr const char* childVariable = "QOR_DELETION_CHILD";
    constexpr const char* endedCleanly = "qor: ended cleanly";

    // The descriptors the host's message loop watches.
    std::vector<int> watched()
    {
        auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        std::sort (fds.begin(), fds.end());
        return fds;
    }

    std::vector<int> addedSince (const std::vector<int>& before)
    {
        std::vector<int> added;
        const auto now = watched();
        std::set_difference (now.begin(), now.end(), before.begin(), before.end(), std::back_inserter (added));
        return added;
    }

    // Waits up to timeoutMs for any of the descriptors to have something to
    // read, without reading it; true when one did.
    bool anyReadableWithin (const std::vector<int>& fds, int timeoutMs)
    {
        std::vector<pollfd> polled;
        for (int fd : fds)
            polled.push_back ({ fd, POLLIN, 0 });
        return ! polled.empty() && ::poll (polled.data(), (nfds_t) polled.size(), timeoutMs) > 0;
    }

    void deliverEverythingQueued()
    {
        for (int i = 0; i < 1000 && juce::detail::dispatchNextMessageOnSystemQueue (true); ++i) {}
    }

    // What a validator does with an instance before deleting it: play some
    // audio, move parameters, save and restore the state.
    void exercise (juce::AudioPluginInstance& plugin)
    {
        plugin.enableAllBuses();
        plugin.prepareToPlay (48000.0, 512);
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        for (int round = 0; round < 8; ++round)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    audio.setSample (c, i, 0.3f * std::sin (0.05f * (float) (round * 512 + i)));
            plugin.getParameters()[round % 11]->setValueNotifyingHost (0.3f);
            plugin.processBlock (audio, midi);
        }
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        plugin.releaseResources();
    }

    // One instance, deleted by a message of the host's, after the host's
    // message thread was busy for 50 ms (long enough for a plug-in that
    // posts to have done so).
    bool deleteOneInstanceAfterTheHostWasBusy()
    {
        auto plugin = QorHost::load();
        if (plugin == nullptr)
            return false;
        exercise (*plugin);
        deliverEverythingQueued();

        bool deleted = false;
        juce::MessageManager::callAsync ([&] { plugin.reset(); deleted = true; });
        juce::Thread::sleep (50); // the host's message thread busy elsewhere
        for (int i = 0; i < 1000 && ! deleted; ++i)
            juce::detail::dispatchNextMessageOnSystemQueue (true);
        deliverEverythingQueued();
        return deleted;
    }

    // A validator's round, as JUCE-based validators run it: each test on a
    // thread of its own, with every call a host makes on its message thread
    // (creating, preparing, opening and closing the window, deleting) sent
    // there as a message, while that thread runs the message loop.
    //
    // After closing the window the validator lets the loop serve what the
    // close set off before it deletes the instance. The plug-in's window
    // system (JUCE's, in the plug-in) hears of every top-level window that
    // changes on the display, through a connection the host's loop watches
    // too: a delete in the same round as such news is the framework's
    // hosting fault again, whatever the plug-in does, as with a window still
    // open.
    bool runAValidatorsRound()
    {
        std::atomic<bool> finished { false }, failed { false };
        const auto onMessageThread = [&failed] (std::function<void()> call)
        {
            juce::WaitableEvent done;
            juce::MessageManager::callAsync ([&] { call(); done.signal(); });
            if (! done.wait (60000))
                failed = true;
        };

        std::thread validator ([&]
        {
            for (int test = 0; test < 6 && ! failed; ++test)
            {
                std::unique_ptr<juce::AudioPluginInstance> plugin;
                std::vector<int> beforeLoad;
                onMessageThread ([&] { beforeLoad = watched(); plugin = QorHost::load(); });
                if (plugin == nullptr)
                {
                    failed = true;
                    break;
                }
                onMessageThread ([&] { plugin->enableAllBuses(); plugin->prepareToPlay (44100.0 + 4000.0 * test, 64 << test); });

                juce::Random random (test);
                juce::AudioBuffer<float> audio (2, 64 << test);
                juce::MidiBuffer midi;
                for (int block = 0; block < 16; ++block)
                {
                    for (int c = 0; c < 2; ++c)
                        for (int i = 0; i < audio.getNumSamples(); ++i)
                            audio.setSample (c, i, random.nextFloat() - 0.5f);
                    plugin->getParameters()[random.nextInt (plugin->getParameters().size())]->setValueNotifyingHost (random.nextFloat());
                    plugin->processBlock (audio, midi);
                }
                juce::MemoryBlock state;
                plugin->getStateInformation (state);
                plugin->setStateInformation (state.getData(), (int) state.getSize());

                if (test % 2 == 1 && QorUiTest::haveDisplay())
                {
                    std::unique_ptr<juce::AudioProcessorEditor> editor;
                    onMessageThread ([&] { editor.reset (plugin->createEditorIfNeeded()); if (editor != nullptr) { editor->addToDesktop (0); editor->setVisible (true); } });
                    onMessageThread ([&] { editor.reset(); });

                    std::vector<int> pluginFds;
                    onMessageThread ([&] { pluginFds = addedSince (beforeLoad); });
                    for (int round = 0, quiet = 0; round < 1000 && quiet < 3; ++round)
                    {
                        onMessageThread ([] {});
                        quiet = anyReadableWithin (pluginFds, 0) ? 0 : quiet + 1;
                    }
                }

                onMessageThread ([&] { plugin->releaseResources(); });
                onMessageThread ([&] { plugin.reset(); });
            }
            finished = true;
        });

        while (! finished)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        validator.join();
        deliverEverythingQueued();
        return ! failed.load();
    }

    // What the tests below run, each time in a process of its own, as
    // validators run: a crash ends that process alone, and the module's many
    // loads and unloads stay out of this one (AddressSanitizer's leak check
    // at exit trips over a module loaded and unloaded many times).
    TEST (HostInstanceDeletion, ChildProcess)
    {
        const auto* scenario = std::getenv (childVariable);
        if (scenario == nullptr)
            GTEST_SKIP() << "runs in the child processes of the tests below";

        const bool ended = juce::String (scenario) == "validate" ? runAValidatorsRound() : deleteOneInstanceAfterTheHostWasBusy();
        ASSERT_TRUE (ended);
        std::printf ("%s\n", endedCleanly);
        std::fflush (stdout);
    }

    // Runs the scenario in `runs` processes of its own; returns how many
    // lived to report that it ended cleanly.
    int cleanRuns (const char* scenario, int runs, juce::String& failures)
    {
        const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
        ::setenv (childVariable, scenario, 1);
        int clean = 0;
        for (int run = 0; run < runs; ++run)
        {
            juce::ChildProcess child;
            if (! child.start (juce::StringArray { self, "--gtest_filter=HostInstanceDeletion.ChildProcess" }))
                break;
            const auto output = child.readAllProcessOutput();
            child.waitForProcessToFinish (120000);
            if (output.contains (endedCleanly) && child.getExitCode() == 0)
                ++clean;
            else
                failures << "run " << run << ":\n" << output.getLastCharacters (3000) << "\n";
        }
        ::unsetenv (childVariable);
        return clean;
    }

    // Five instances, each deleted as above in a process of its own: every
    // process lives to report it.
    TEST (HostInstanceDeletion, DeletingAnInstanceAfterTheHostWasBusyDoesNotCrash)
    {
        if (std::getenv (childVariable) != nullptr)
            GTEST_SKIP();
        juce::String failures;
        EXPECT_EQ (cleanRuns ("delete", 5, failures), 5) << failures;
    }

    TEST (HostInstanceDeletion, AValidatorsRoundEndsCleanly)
    {
        if (std::getenv (childVariable) != nullptr)
            GTEST_SKIP();
        juce::String failures;
        EXPECT_EQ (cleanRuns ("validate", 1, failures), 1) << failures;
    }

    // The plug-in's own queue stays quiet while no window of it is open (for
    // longer than the slowest timer the framework runs by itself), and its
    // window's polling starts and stops with the window.
    TEST (HostInstanceDeletion, NothingReachesThePluginsQueueWhileNoWindowIsOpen)
    {
        if (std::getenv (childVariable) != nullptr)
            GTEST_SKIP();

        const auto before = watched();
        auto plugin = QorHost::load();
        ASSERT_NE (plugin, nullptr);
        const auto pluginQueue = addedSince (before);
        ASSERT_FALSE (pluginQueue.empty());

        exercise (*plugin);
        deliverEverythingQueued();
        EXPECT_FALSE (anyReadableWithin (pluginQueue, 700)) << "with no window";

        if (QorUiTest::haveDisplay())
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (0);
            editor->setVisible (true);
            deliverEverythingQueued();
            EXPECT_TRUE (anyReadableWithin (addedSince (before), 700)) << "with the window open";
            editor.reset();
            deliverEverythingQueued();
            EXPECT_FALSE (anyReadableWithin (addedSince (before), 700)) << "after the window closed";
        }

        plugin.reset();
        deliverEverythingQueued();
    }
} }
