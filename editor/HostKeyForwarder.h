#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Hands the keys the window has no use for on to the host. On Linux a click
// gives the plug-in's window, embedded in the host's, the keyboard focus, and
// the X server then sends every key to it; the framework drops a key that no
// component uses, so the space bar would no longer reach the host's
// transport. A key that reaches the editor unused is sent to the top-level
// window of the application the window is embedded in, where it would have
// gone had the plug-in not taken the focus: the X event itself, with the
// keycode and state the server reported (the framework's key has lost both,
// and reads keypad Enter as Return). Its release follows it the same way. A
// key that another client sent (a host passing keys on to the window it
// embeds) is never sent on, so no key can go round between the two. On other
// systems nothing is done here (on Windows the framework already passes
// unused keys to the parent window). Message thread only.
namespace HostKeyForwarder
{
    // From keyPressed, for a key the window does not use: true when the key
    // went to the host (the window sits in another application's window);
    // false leaves it to the framework.
    bool passOn (const juce::Component& window);

    // From keyStateChanged: a key coming up whose press went to the host
    // goes there too.
    void passOnRelease();

    // When the window loses the keyboard or closes: the keys it handed on
    // that are still down will not come up here, so the host is sent their
    // releases now.
    void releaseHeldKeys (const juce::Component& window);
}
