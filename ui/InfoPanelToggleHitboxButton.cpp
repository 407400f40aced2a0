#include "ui/InfoPanelToggleHitboxButton.h"

#include "ui/HoverFade.h"

#include <algorithm>

InfoPanelToggleHitboxButton::InfoPanelToggleHitboxButton (const juce::String& buttonName)
    : juce::TextButton (buttonName)
{
}

InfoPanelToggleHitboxButton::~InfoPanelToggleHitboxButton()
{
    stopTimer();
}

void InfoPanelToggleHitboxButton::animateHoverTo (float target)
{
    hoverFrom = hoverAmount;
    hoverTarget = std::clamp (target, 0.0f, 1.0f);
    hoverStartMs = juce::Time::getMillisecondCounter();
    startTimer (HoverFade::tickMs);
}

void InfoPanelToggleHitboxButton::timerCallback()
{
    if (HoverFade::step (hoverAmount, hoverFrom, hoverTarget, hoverStartMs, juce::Time::getMillisecondCounter()))
        stopTimer();
    repaint();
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
    juce::Component::SafePointer<InfoPanelToggleHitboxButton> alive (this);
    juce::TextButton::mouseDown (e);
    if (alive != nullptr)
        animateHoverTo (1.0f);
}
