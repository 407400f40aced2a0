/*
 * Builds and lays out a small question or notice from a title, a message and two button texts. The
 * constructor styles the children, adds them and sets the size last, which makes resized() place
 * them. It attaches no click handlers.
 */
#include "ui/ConfirmContent.h"

#include "ui/Fonts.h"
#include "ui/KelDialogStyle.h"

namespace KelDialog
{
    ConfirmContent::ConfirmContent (const juce::String& title, const juce::String& message,
                                    const juce::String& confirmText, const juce::String& cancelText)
        : confirmButton ("confirm", montserratMediumFontNoFallback (16.0f)),
          cancelButton ("cancel", montserratMediumFontNoFallback (16.0f))
    {
        // Empty texts fall back to defaults; for the cancel button the default is never seen, as
        // that button is hidden below. This must come after addAndMakeVisible, which would show it
        // again.
        Style::styleDialogButton (confirmButton, confirmText.isNotEmpty() ? confirmText : juce::String ("OK"));
        Style::styleDialogButton (cancelButton, cancelText.isNotEmpty() ? cancelText : juce::String ("CANCEL"));

        Style::styleHeaderLabel (headerLabel);
        Style::styleTitleLabel (titleLabel, title);
        Style::styleMessageLabel (messageLabel, message);

        for (auto* c : std::initializer_list<juce::Component*> { &headerLabel, &titleLabel, &messageLabel, &confirmButton, &cancelButton })
            addAndMakeVisible (c);

        // No cancel text: a notice with a single button.
        if (cancelText.isEmpty())
            cancelButton.setVisible (false);

        setSize (480, 180);
    }

    ConfirmContent::~ConfirmContent() = default;

    void ConfirmContent::resized()
    {
        const int w = getWidth(), h = getHeight();
        const int headerH = juce::jmin (h, 40);
        Style::layoutHeaderRow (headerLabel, titleLabel, { 12, 6, juce::jmax (w - 24, 0), juce::jmax (headerH - 12, 0) });

        // At the initial height of 180 the header takes 40 and the message band 80, so the label
        // sits at y 46 and is 68 high.
        const int messageH = juce::jmin (h - headerH, 80);
        messageLabel.setBounds (14, headerH + 6, juce::jmax (w - 28, 0), juce::jmax (messageH - 12, 0));

        Style::layoutButtons (confirmButton, cancelButton, w, h);
    }
}
