/*
 * Starts the hover fade on mouse events, after the base button has handled them.
 */
#include "ui/InfoPanelToggleHitboxButton.h"

InfoPanelToggleHitboxButton::InfoPanelToggleHitboxButton (const juce::String& buttonName)
    : HoverFading (buttonName)
{
}

void InfoPanelToggleHitboxButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::TextButton::mouseEnter (e);
    animateHoverTo (1.0f);
}

void InfoPanelToggleHitboxButton::mouseExit (const juce::MouseEvent& e)
{
    juce::TextButton::mouseExit (e);
    animateHoverTo (0.0f);
}

void InfoPanelToggleHitboxButton::mouseDown (const juce::MouseEvent& e)
{
    // The base handler may run code that deletes this button, so the fade starts only if it is
    // still there.
    juce::Component::SafePointer<InfoPanelToggleHitboxButton> alive (this);
    juce::TextButton::mouseDown (e);
    if (alive != nullptr)
        animateHoverTo (1.0f);
}
