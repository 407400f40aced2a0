#include "editor/BrowserLauncher.h"

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <cstdlib>
 #include <string>
 #include <vector>

 #include <fcntl.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

#if JUCE_LINUX || JUCE_BSD
namespace
{
    // The program's full path, found the way a shell would find it; empty
    // when there is no such executable.
    juce::String findExecutable (const juce::String& program)
    {
        auto isExecutable = [] (const juce::String& path)
        {
            return juce::File (path).existsAsFile() && ::access (path.toRawUTF8(), X_OK) == 0;
        };

        if (program.isEmpty())
            return {};
        if (program.containsChar ('/'))
            return isExecutable (program) ? program : juce::String();

        const auto* path = std::getenv ("PATH");
        const auto folders = juce::StringArray::fromTokens (path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin", ":", "");
        for (auto folder : folders)
        {
            if (folder.isEmpty())
                folder = ".";
            const auto candidate = folder + "/" + program;
            if (isExecutable (candidate))
                return candidate;
        }
        return {};
    }

    void writeErrno (int fd)
    {
        const int error = errno;
        [[maybe_unused]] const auto written = ::write (fd, &error, sizeof (error));
    }
}

bool BrowserLauncher::launchDetached (const juce::String& program, const juce::StringArray& arguments)
{
    const auto executable = findExecutable (program);
    if (executable.isEmpty())
        return false;

    // Everything the children need is made here: between fork and exec a
    // child of a threaded process may only make async-signal-safe calls.
    const auto path = executable.toStdString();
    std::vector<std::string> words { program.toStdString() };
    for (const auto& argument : arguments)
        words.push_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& word : words)
        argv.push_back (word.data());
    argv.push_back (nullptr);

    // The grandchild reports a failed exec through this pipe; a successful
    // exec closes it (close-on-exec), so the parent reads end-of-file.
    int report[2];
    if (::pipe2 (report, O_CLOEXEC) != 0)
        return false;

    const auto child = ::fork();
    if (child < 0)
    {
        ::close (report[0]);
        ::close (report[1]);
        return false;
    }

    if (child == 0)
    {
        ::close (report[0]);
        const auto grandchild = ::fork();
        if (grandchild < 0)
        {
            writeErrno (report[1]);
            ::_exit (1);
        }
        if (grandchild > 0)
            ::_exit (0);   // the grandchild goes to the system's reaper

        // Out of the host's session and with the signal state a fresh
        // program expects, not whatever the host's thread had.
        ::setsid();
        sigset_t none;
        sigemptyset (&none);
        ::sigprocmask (SIG_SETMASK, &none, nullptr);
        ::signal (SIGPIPE, SIG_DFL);
        ::signal (SIGCHLD, SIG_DFL);

        ::execv (path.c_str(), argv.data());
        writeErrno (report[1]);
        ::_exit (127);
    }

    ::close (report[1]);

    int status = 0;
    while (::waitpid (child, &status, 0) < 0 && errno == EINTR) {}

    int error = 0;
    ssize_t got = 0;
    do
        got = ::read (report[0], &error, sizeof (error));
    while (got < 0 && errno == EINTR);
    ::close (report[0]);

    return got == 0;
}

bool BrowserLauncher::openInDefaultBrowser (const juce::String& url)
{
    return launchDetached ("xdg-open", { url });
}

#else

bool BrowserLauncher::openInDefaultBrowser (const juce::String& url)
{
    return juce::URL (url).launchInDefaultBrowser();
}

#endif
