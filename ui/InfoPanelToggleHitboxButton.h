#pragma once

#include "ui/HoverFade.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The invisible button over the logo that opens and closes the information
// panel. It draws nothing itself: its look-and-feel paints hoverAmount, which
// fades in over 150 ms while the mouse is over it and out when it leaves.
class InfoPanelToggleHitboxButton : public HoverFading<juce::TextButton>
{
public:
    explicit InfoPanelToggleHitboxButton (const juce::String& buttonName);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoPanelToggleHitboxButton)
};
