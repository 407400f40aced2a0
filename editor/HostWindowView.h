#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Whether the plug-in's window can be seen at all. A host closes a plug-in's
// window in one of two ways: it takes the view away (the framework then
// removes the window from its peer or deletes it, and the window hears of
// it), or it only hides its own window around ours and shows it again on the
// next open. On Linux the second leaves our X window in place, mapped but
// unviewable, and the framework never learns of it: the window still counts
// as showing. So on Linux the X server is asked; elsewhere a hidden host
// window hides ours with it and the framework's own answer holds. Message
// thread only.
namespace HostWindowView
{
    bool isViewable (const juce::Component& window);
}
