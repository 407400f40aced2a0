/*
 * Paints the default glossy panel over the whole component, with its own corner size.
 */
#include "ui/InfoPanel.h"

#include "ui/PanelPainter.h"

void InfoPanel::paint (juce::Graphics& g)
{
    auto style = defaultPanelStyle();
    style.cornerSize = cornerSize;
    drawGlossyPanel (g, getLocalBounds().toFloat(), style);
}
