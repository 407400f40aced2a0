#include "ui/InfoPanelClickAwayOverlay.h"

InfoPanelClickAwayOverlay::InfoPanelClickAwayOverlay()
{
    setOpaque (false);
    setInterceptsMouseClicks (true, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
}

void InfoPanelClickAwayOverlay::mouseDown (const juce::MouseEvent&)
{
    // A copy: closing the panel may hide or delete this catcher.
    if (auto action = onMouseDown)
        action();
}
