#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Hands the keys the window has no use for on to the host. On Linux a click
// gives the plug-in's window, embedded in the host's, the keyboard focus, and
// the X server then sends every key to it; the framework drops a key that no
// component uses, so the space bar would no longer reach the host's
// transport. A key that reaches the editor unused is sent to the top-level
// window of the application the window is embedded in, where it would have
// gone had the plug-in not taken the focus, and its release follows it. On
// other systems nothing is done here (on Windows the framework already passes
// unused keys to the parent window). Message thread only.
namespace HostKeyForwarder
{
    // True when the key went to the host (the window sits in another
    // application's window); false leaves it to the framework.
    bool passOn (juce::Component& window, const juce::KeyPress& key);

    // Sends the release of every key handed on that is no longer held.
    void passReleases();
}
