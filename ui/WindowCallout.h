#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace KelDialog
{
    // A callout over a window, modal for that window only: it opens over
    // `parent` and owns its content, closes on a click anywhere outside it
    // or on Escape, and is deleted once it has closed, as the framework's
    // asynchronous callout is. The framework's modal state is one for the
    // whole process, and every window of the plug-in in a host shares it: a
    // framework callout would take the keys typed in any of them, and one
    // left open in a window nobody sees would go on doing so. This one lets
    // every other window's keys and clicks through to that window (a click
    // there still closes it).
    juce::CallOutBox& launchWindowCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                           juce::Component& parent);
}
