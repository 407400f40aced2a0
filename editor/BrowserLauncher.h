#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// The maker's web pages, set with the rest of the plug-in's identity in
// cmake/QorIdentity.cmake.
#if ! defined (QOR_MANUAL_URL) || ! defined (QOR_WEBSITE_URL)
 #error "QOR_MANUAL_URL and QOR_WEBSITE_URL come from the build (cmake/QorIdentity.cmake)"
#endif

namespace WebPages
{
    inline constexpr const char* manual = QOR_MANUAL_URL;
    inline constexpr const char* website = QOR_WEBSITE_URL;
}

// Opens web pages in the user's default browser.
//
// Inside a host the browser must not become the host's child for good: on
// Linux the page opens through `xdg-open` started without a shell (the
// address is one argument, never parsed as a command line) in a grandchild
// that the system adopts, so no zombie is left per click. False means the
// opener could not be started.
namespace BrowserLauncher
{
    // Opens an address; true when the opener started.
    using Opener = std::function<bool (const juce::String& url)>;

    // The system's default browser (xdg-open on Linux, the shell's default
    // browser elsewhere).
    bool openInDefaultBrowser (const juce::String& url);

   #if JUCE_LINUX || JUCE_BSD
    // Starts `program` (looked up on PATH unless it holds a '/') with the
    // arguments, detached from this process, and reaps the intermediate
    // child before returning. True when the program was executed.
    bool launchDetached (const juce::String& program, const juce::StringArray& arguments);
   #endif
}
