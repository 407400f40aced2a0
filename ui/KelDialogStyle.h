#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BarButton;

// The look shared by the dialog contents: header, title and message labels,
// the dialog buttons and the header row / button row geometry.
namespace KelDialog::Style
{
    constexpr int buttonWidth = 128;
    constexpr int buttonHeight = 32;
    constexpr int buttonBottomGap = 44;  // button top = height - this
    constexpr int buttonPitch = 148;     // confirm x to cancel x
    constexpr int buttonPairWidth = 276;

    void styleHeaderLabel (juce::Label&);
    void styleTitleLabel (juce::Label&, const juce::String& title);
    void styleMessageLabel (juce::Label&, const juce::String& message, float fontHeight = 16.0f);
    void styleDialogButton (BarButton&, const juce::String& text);

    // The header keeps its measured width (at most the row's); the title
    // takes what is left.
    void layoutHeaderRow (juce::Label& header, juce::Label& title, juce::Rectangle<int> row);

    // Buttons at the bottom: a centred pair, or the confirm button alone
    // centred when the cancel button is hidden.
    void layoutButtons (juce::Component& confirm, juce::Component& cancel, int width, int height);
}
