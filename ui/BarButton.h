#pragma once

#include "ui/HoverFade.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The labelled button of the window and of its dialogs: a flat rounded bar
// with a text, a smooth hover fade, three colour modes (default, custom,
// accent), per-corner rounding, an optional outline and a right-click action
// of its own. Owners configure it through its public members and setters and
// three component properties:
//   "isPresetDisplay" (bool)  the text is centred over the full width
//   "hoverARGB"       (int)   custom mode: the hover tint, and switches it on
//   "menuHoverLock"   (bool)  leaving the button keeps its hover
// Message thread only.
class BarButton : public HoverFading<juce::Button>
{
public:
    BarButton (const juce::String& buttonName, const juce::Font& textFont);

    // Runs on a right-button press instead of a click.
    std::function<void (const juce::MouseEvent&)> onRightClick;

    juce::Font font;
    bool highlighted = false;      // text drawn light, as if toggled on
    bool drawOutline = false;      // dark 2-px outline
    bool forceLightText = false;
    float cornerSize = 12.0f;
    bool roundTopLeft = true, roundTopRight = true, roundBottomLeft = true, roundBottomRight = true;
    bool customColourMode = false;
    bool accentStyle = false;
    bool tintOnHover = false;      // custom mode: tint even without "hoverARGB"
    bool hasCustomColours = false; // custom mode: use the two colours below
    juce::Colour customBackground { 0u };
    juce::Colour customText { 0u };
    bool rightClickPending = false; // the current press is a right press; its release is swallowed
    int textJustification = juce::Justification::centred;
    int textInset = 0;
    // An ending of the text that stays whole when the text is too long for
    // the button: only the part before it is shortened, with an ellipsis.
    // Empty: the whole text is shortened. Ignored while the text does not
    // end with it.
    juce::String keptEnding;

    void setCustomColours (juce::Colour background, juce::Colour foreground);
    void setCustomColourMode() { customColourMode = true; }
    void setTintOnHover() { tintOnHover = true; }
    void setAccentStyle();
    void setRoundedCorners (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight);
    void setCornerSize (float size);
    void setDrawOutline (bool shouldDraw) { drawOutline = shouldDraw; }
    void setHighlighted (bool shouldBeHighlighted);
    bool isRounded() const noexcept;

    // The background and text colours paintButton uses, for the current mode,
    // state and hover.
    juce::Colour backgroundColour() const;
    juce::Colour textColour() const;

    // Where the text goes (local coordinates) and how it is placed there.
    juce::Rectangle<int> textArea() const;
    juce::Justification textPlacement() const;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

protected:
    void paintButton (juce::Graphics&, bool shouldDrawAsHighlighted, bool shouldDrawAsDown) override;

private:
    // The bar's outline inset by 'inset' on every side, with the chosen
    // corners rounded by 'corner' when the button is rounded.
    juce::Path outlinePath (float inset, float corner) const;
    void drawButtonText (juce::Graphics&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BarButton)
};
