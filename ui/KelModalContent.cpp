#include "ui/KelModalContent.h"

#include "ui/KelColours.h"
#include "ui/PanelPainter.h"

namespace KelDialog
{
    KelModalContent::KelModalContent()
    {
        dialogLookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, KelColours::parse (KelColours::panelGrey));
        setOpaque (false);

        // The owner installs the same look-and-feel on the host; the content
        // carries it too, so it draws the same when shown on its own.
        setLookAndFeel (&dialogLookAndFeel);
    }

    KelModalContent::~KelModalContent()
    {
        setLookAndFeel (nullptr);
    }

    void KelModalContent::paint (juce::Graphics& g)
    {
        auto style = defaultPanelStyle();
        style.cornerSize = 12.0f;
        drawGlossyPanel (g, getLocalBounds().toFloat(), style);
    }
}
