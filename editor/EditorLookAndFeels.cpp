/*
 * Shades a button with a dark rounded rectangle whose opacity follows its hover amount, leaving it
 * unpainted at rest.
 */
#include "editor/EditorLookAndFeels.h"

#include "ui/InfoPanelToggleHitboxButton.h"

juce::uint8 KelvaneHitboxLNF::shadeAlpha (float amount)
{
    // Full hover gives 0.8, so alpha 204; the clamps below keep the cast within a byte.
    const auto alpha = 0.8f * amount;
    if (alpha <= 0.0f)
        return 0;
    if (alpha >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (alpha * 255.0f);
}

void KelvaneHitboxLNF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                             bool highlighted, bool down)
{
    float amount = 0.0f;
    // A hitbox's own amount allows partial shades; other buttons switch between none and full.
    if (auto* hitbox = dynamic_cast<InfoPanelToggleHitboxButton*> (&button))
        amount = hitbox->hoverAmount;
    else if (highlighted || down)
        amount = 1.0f;

    if (amount <= 0.001f)
        return;

    g.setColour (juce::Colour (0xff1c1c1c).withAlpha (shadeAlpha (amount)));
    g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 12.0f);
}
