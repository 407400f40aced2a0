/*
 * Lays out a fixed-size name dialog on top of the shared text input, replacing only the
 * arrangement and the message font.
 */
#include "ui/PresetNameContent.h"

#include "ui/Fonts.h"
#include "ui/KelDialogStyle.h"

namespace KelDialog
{
    PresetNameContent::PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialText)
        : TextInputContent (title, message, initialText, true)
    {
        setSize (640, 224);
        messageLabel.setFont (montserratMediumFontNoFallback (15.0f));
    }

    void PresetNameContent::resized()
    {
        const int w = getWidth(), h = getHeight();
        const int rowW = juce::jmax (w - 24, 0);
        const int top = juce::jmin (h, 48);
        // 68 reaches from the header's end to the field's bottom (36 + 32), and 44 stays free
        // below. At height 224, pad is 32 and the field spans 116 to 148.
        const int pad = juce::jmax ((h - 44 - top - 68) / 2, 0);

        Style::layoutHeaderRow (headerLabel, titleLabel, { 12, 6, rowW, juce::jmax (top - 12, 0) });
        messageLabel.setBounds (12, top + 6 + pad, rowW, 16);
        textEditor.setBounds (24, top + 36 + pad, juce::jmax (w - 48, 0), 32);
        Style::layoutButtons (confirmButton, cancelButton, w, h);
    }
}
