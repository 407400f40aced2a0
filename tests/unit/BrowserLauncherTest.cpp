#include <gtest/gtest.h>

#include "editor/BrowserLauncher.h"

#if JUCE_LINUX || JUCE_BSD

 #include <cstdlib>

 #include <sys/types.h>
 #include <unistd.h>

// The Linux launch, with harmless programs in place of the browser opener.
namespace
{
    struct LaunchFolder : ::testing::Test
    {
        juce::TemporaryFile temp;
        juce::File dir = temp.getFile();

        void SetUp() override { ASSERT_TRUE (dir.createDirectory()); }
        void TearDown() override { dir.deleteRecursively(); }

        // An executable script that writes each argument it gets on a line
        // of its own into `file`.
        juce::File recorder (const juce::String& name, const juce::File& file)
        {
            auto script = dir.getChildFile (name);
            script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                    + file.getFullPathName() + "'\n", false, false, "\n");
            script.setExecutePermission (true);
            return script;
        }

        static bool waitForFile (const juce::File& file)
        {
            for (int i = 0; i < 500 && ! file.existsAsFile(); ++i)
                juce::Thread::sleep (10);
            juce::Thread::sleep (50);
            return file.existsAsFile();
        }
    };

    // This process's children, zombies included.
    int childrenOfThisProcess()
    {
        int count = 0;
        const auto self = juce::String ((int) ::getpid());
        for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
        {
            const auto stat = entry.getChildFile ("stat").loadFileAsString();
            const auto afterName = stat.fromLastOccurrenceOf (")", false, false).trim();
            const auto fields = juce::StringArray::fromTokens (afterName, " ", "");
            if (fields.size() > 1 && fields[1] == self)
                ++count;
        }
        return count;
    }
}

// The address reaches the program as one argument, character for
// character: nothing in it is read as shell syntax.
TEST_F (LaunchFolder, ArgumentsArriveVerbatimWithoutAShell)
{
    const auto out = dir.getChildFile ("args.txt");
    const auto pwned = dir.getChildFile ("pwned");
    const auto script = recorder ("opener", out);
    const juce::String hostile = "https://example.org/a b?x=\"1\"&y=$(touch " + pwned.getFullPathName() + ");`id`'";

    ASSERT_TRUE (BrowserLauncher::launchDetached (script.getFullPathName(), { hostile, "second" }));
    ASSERT_TRUE (waitForFile (out));
    EXPECT_EQ (out.loadFileAsString(), hostile + "\nsecond\n");
    EXPECT_FALSE (pwned.exists());
}

// The default opener is xdg-open found on PATH, given exactly the address.
TEST_F (LaunchFolder, DefaultBrowserRunsXdgOpenFromPath)
{
    const auto out = dir.getChildFile ("url.txt");
    recorder ("xdg-open", out);
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", (dir.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);

    const auto launched = BrowserLauncher::openInDefaultBrowser (WebPages::manual);
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);

    ASSERT_TRUE (launched);
    ASSERT_TRUE (waitForFile (out));
    EXPECT_EQ (out.loadFileAsString(), juce::String (WebPages::manual) + "\n");
}

// Every launch leaves no child behind, neither running nor a zombie: the
// launched program belongs to the system, not to the host.
TEST_F (LaunchFolder, LeavesNoChildBehind)
{
    const auto before = childrenOfThisProcess();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE (BrowserLauncher::launchDetached ("true", {}));
    auto sleeper = dir.getChildFile ("sleeper");
    sleeper.replaceWithText ("#!/bin/sh\nsleep 2\n", false, false, "\n");
    sleeper.setExecutePermission (true);
    EXPECT_TRUE (BrowserLauncher::launchDetached (sleeper.getFullPathName(), {}));
    juce::Thread::sleep (100);
    EXPECT_EQ (childrenOfThisProcess(), before);
}

// A program that cannot be started is a failure, not a success.
TEST_F (LaunchFolder, ReportsWhatCouldNotStart)
{
    auto notExecutable = dir.getChildFile ("plain");
    notExecutable.replaceWithText ("#!/bin/sh\n", false, false, "\n");
    auto noFormat = dir.getChildFile ("garbage");
    noFormat.replaceWithText (juce::String::repeatedString ("\x01\x02", 64));
    noFormat.setExecutePermission (true);

    EXPECT_FALSE (BrowserLauncher::launchDetached ("qor-no-such-program-here", {}));
    EXPECT_FALSE (BrowserLauncher::launchDetached (dir.getChildFile ("missing").getFullPathName(), {}));
    EXPECT_FALSE (BrowserLauncher::launchDetached (notExecutable.getFullPathName(), {}));
    EXPECT_FALSE (BrowserLauncher::launchDetached (noFormat.getFullPathName(), {}));
    EXPECT_FALSE (BrowserLauncher::launchDetached (dir.getFullPathName(), {}));
    EXPECT_FALSE (BrowserLauncher::launchDetached ({}, {}));
}

#endif
