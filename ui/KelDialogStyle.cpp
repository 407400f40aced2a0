/*
 * Styles the labels and buttons of a dialog and places them. The style functions set text, fonts
 * and colours; the layout functions set bounds from the state they find. So the header needs its
 * text before layoutHeaderRow measures it, and the cancel button's visibility must be settled
 * before layoutButtons runs.
 */
#include "ui/KelDialogStyle.h"

#include "ui/BarButton.h"
#include "ui/Fonts.h"
#include "ui/KelColours.h"

namespace KelDialog::Style
{
    namespace
    {
        const juce::String headerText { "Kelvane  |" };

        // Used both to style the header and to measure it, so the width fits the drawn text.
        juce::Font headerFont() { return montserratBoldFontNoFallback (16.0f); }

        void styleLabel (juce::Label& label, const juce::String& text, const juce::Font& font,
                         juce::Colour colour, juce::Justification justification)
        {
            label.setText (text, juce::dontSendNotification);
            label.setFont (font);
            label.setColour (juce::Label::textColourId, colour);
            label.setJustificationType (justification);
            label.setVisible (true);
        }
    }

    void styleHeaderLabel (juce::Label& label)
    {
        styleLabel (label, headerText, headerFont(), KelColours::parse (KelColours::lightText), juce::Justification::centredLeft);
    }

    void styleTitleLabel (juce::Label& label, const juce::String& title)
    {
        styleLabel (label, title, montserratMediumFontNoFallback (16.0f), KelColours::parse (KelColours::lightText), juce::Justification::centredLeft);
    }

    void styleMessageLabel (juce::Label& label, const juce::String& message, float fontHeight)
    {
        styleLabel (label, message, montserratMediumFontNoFallback (fontHeight), juce::Colours::white, juce::Justification::centred);
    }

    void styleDialogButton (BarButton& button, const juce::String& text)
    {
        button.setButtonText (text.toUpperCase());
        button.forceLightText = true;
        button.drawOutline = false;
        button.customColourMode = true;
        button.tintOnHover = true;
        button.cornerSize = 12.0f;
        button.setRoundedCorners (true, true, true, true);
        button.setVisible (true);
    }

    void layoutHeaderRow (juce::Label& header, juce::Label& title, juce::Rectangle<int> row)
    {
        // The row is a copy, so cutting it leaves the caller's rectangle alone. A 90-pixel text in
        // a 300-pixel row leaves the title 210; in a 70-pixel row it leaves 0.
        const int headerWidth = juce::jmin (textWidth (header.getText(), headerFont()), row.getWidth());
        header.setBounds (row.removeFromLeft (headerWidth));
        title.setBounds (row);
    }

    void layoutButtons (juce::Component& confirm, juce::Component& cancel, int width, int height)
    {
        const int y = height - buttonBottomGap;

        if (cancel.isVisible())
        {
            // At width 400 confirm starts at 62 and cancel at 210, ending at 338, so 62 remains on
            // the right too. This needs buttonPairWidth to stay buttonPitch + buttonWidth.
            const int x = (width - buttonPairWidth) / 2;
            confirm.setBounds (x, y, buttonWidth, buttonHeight);
            cancel.setBounds (x + buttonPitch, y, buttonWidth, buttonHeight);
        }
        else
        {
            confirm.setBounds ((width - buttonWidth) / 2, y, buttonWidth, buttonHeight);
        }
    }
}
