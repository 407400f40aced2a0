#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/KelGlobalLNF.h"

// Look of the invisible button over the logo: a soft dark rounded shade that
// grows with the button's hover strength, and no text.
class KelvaneHitboxLNF : public juce::LookAndFeel_V4
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    // Alpha byte of the shade for a hover strength (0 at or below 0, 255 at or
    // above 1).
    static juce::uint8 shadeAlpha (float amount);
};

// Look of the editor's callout boxes: no arrow, frame or margin, so a box
// shows only its content, which paints its own panel.
class TransparentCalloutLaf_Global : public KelGlobalLNF
{
public:
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
};
