#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A transparent catcher that covers the window just behind the open
// information panel: any press on it, with any mouse button, runs
// onMouseDown (which closes the panel). It never takes the keyboard focus.
class InfoPanelClickAwayOverlay : public juce::Component
{
public:
    InfoPanelClickAwayOverlay();

    std::function<void()> onMouseDown;

    void mouseDown (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanelClickAwayOverlay)
};
