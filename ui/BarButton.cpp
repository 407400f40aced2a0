/*
 * Draws a flat labelled button and handles its mouse and key input. Painting runs in layers:
 * background, text, optional outline, then the default mode's hover rim, with colours picked from
 * the current mode, where custom mode wins over accent and accent over default. The mouse handlers
 * start hover fades through animateHoverTo, and the painting code reads the fade's progress from
 * hoverAmount. A right press runs its own action and stays hidden from the base button, so it
 * can't become a click.
 */
#include "ui/BarButton.h"

#include "ui/KelColours.h"

#include <algorithm>

namespace
{
    // The shared colours, and the accent mode's own two greys.
    const juce::Colour darkText = KelColours::parse (KelColours::darkText);
    const juce::Colour lightText = KelColours::parse (KelColours::lightText);
    const juce::Colour defaultBackground = KelColours::parse (KelColours::panelGrey);
    const juce::Colour customDefaultBackground = KelColours::parse (KelColours::darkGrey);
    const juce::Colour customDefaultText = KelColours::parse (KelColours::white);
    const juce::Colour defaultHoverTint = KelColours::parse (KelColours::pinkTint);
    const juce::Colour outlineColour = KelColours::parse (KelColours::darkText);
    const juce::Colour accentBackground { 0xff383838u };
    const juce::Colour accentHoverBackground { 0xff4c4c4cu };

    // A colour stored in a component property as an integer (JUCE keeps
    // ARGB values above 0x7fffffff as negative ints or as int64s).
    juce::Colour colourFromProperty (const juce::var& value)
    {
        // Going through int64 keeps the bit pattern whichever way the value was stored: opaque
        // red, 0xffff0000, may arrive as the int -65536, and the cast to 32 unsigned bits turns it
        // back into 0xffff0000.
        return juce::Colour (static_cast<juce::uint32> (static_cast<juce::int64> (value)));
    }
}

BarButton::BarButton (const juce::String& buttonName, const juce::Font& textFont)
    : HoverFading (buttonName), font (textFont)
{
}

void BarButton::setCustomColours (juce::Colour background, juce::Colour foreground)
{
    // These colours show only while customColourMode is on, which this setter leaves as it is.
    customBackground = background;
    customText = foreground;
    hasCustomColours = true;
    repaint();
}

void BarButton::setAccentStyle()
{
    accentStyle = true;
    repaint();
}

void BarButton::setRoundedCorners (bool topLeft, bool topRight, bool bottomLeft, bool bottomRight)
{
    roundTopLeft = topLeft;
    roundTopRight = topRight;
    roundBottomLeft = bottomLeft;
    roundBottomRight = bottomRight;
    repaint();
}

void BarButton::setCornerSize (float size)
{
    cornerSize = size;
    repaint();
}

void BarButton::setHighlighted (bool shouldBeHighlighted)
{
    // Setting the same state again costs no repaint.
    if (highlighted == shouldBeHighlighted)
        return;
    highlighted = shouldBeHighlighted;
    repaint();
}

bool BarButton::isRounded() const noexcept
{
    // A size of zero or less squares off the whole button, whatever the four corner flags say.
    return cornerSize > 0.0f && (roundTopLeft || roundTopRight || roundBottomLeft || roundBottomRight);
}

juce::Colour BarButton::backgroundColour() const
{
    if (customColourMode)
    {
        auto background = hasCustomColours ? customBackground : customDefaultBackground;
        const auto& hoverProperty = getProperties()["hoverARGB"];
        const bool hasTint = ! hoverProperty.isVoid();
        // The "hoverARGB" property is enough to switch the tint on and also wins over the default
        // tint. tintOnHover matters only when the property is absent.
        if ((tintOnHover || hasTint) && hoverAmount > 0.001f)
        {
            const auto tint = hasTint ? colourFromProperty (hoverProperty) : defaultHoverTint;
            background = background.interpolatedWith (tint, std::clamp (hoverAmount, 0.0f, 1.0f));
        }
        return background;
    }

    if (accentStyle)
    {
        // A disabled accent button ignores its hover amount, so it rests at the plain accent grey.
        // Enabled and half faded in, it is about 0xff424242, midway between 0x38 and 0x4c.
        const float h = isEnabled() ? std::clamp (hoverAmount, 0.0f, 1.0f) : 0.0f;
        return accentBackground.interpolatedWith (accentHoverBackground, h);
    }

    // Hover does not change this colour: paintButton adds the rim for that.
    return defaultBackground;
}

juce::Colour BarButton::textColour() const
{
    if (customColourMode)
    {
        if (forceLightText)
            return customDefaultText;
        return hasCustomColours ? customText : customDefaultText;
    }

    // Tested before forceLightText, so a disabled accent button has dark text even when light text
    // is forced.
    if (accentStyle && ! isEnabled())
        return darkText;

    return (getToggleState() || highlighted || forceLightText) ? lightText : darkText;
}

juce::Rectangle<int> BarButton::textArea() const
{
    juce::Rectangle<int> area (1, 0, std::max (getWidth() - 2, 0), std::max (getHeight(), 0));

    if (static_cast<bool> (getProperties()["isPresetDisplay"]))
        return area;

    if (textInset > 0)
    {
        // Each side takes at most what is left, so the width never goes negative. A button 100
        // wide with an inset of 10 leaves 78 for the text; one 12 wide with an inset of 8 loses 8
        // on the left, the last 2 on the right, and ends at 0.
        area.removeFromLeft (std::min (textInset, area.getWidth()));
        area.removeFromRight (std::min (textInset, area.getWidth()));
    }
    return area;
}

juce::Justification BarButton::textPlacement() const
{
    if (static_cast<bool> (getProperties()["isPresetDisplay"]))
        return juce::Justification::centred;
    return juce::Justification (textJustification);
}

juce::Path BarButton::outlinePath (float inset, float corner) const
{
    // A button smaller than twice the inset gives an empty shape instead of a negative size.
    const float w = std::max (static_cast<float> (getWidth()) - 2.0f * inset, 0.0f);
    const float h = std::max (static_cast<float> (getHeight()) - 2.0f * inset, 0.0f);

    juce::Path p;
    if (isRounded())
        p.addRoundedRectangle (inset, inset, w, h, corner, corner,
                               roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
    else
        p.addRectangle (inset, inset, w, h);
    return p;
}

void BarButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (backgroundColour());
    if (isRounded())
        g.fillPath (outlinePath (0.0f, cornerSize));
    else
        g.fillRect (getLocalBounds());

    g.setColour (textColour());
    g.setFont (font);
    drawButtonText (g);

    if (drawOutline)
    {
        g.setColour (outlineColour);
        // A stroke is centred on its path, so the 2-px line needs an inset of 1 to stay inside the
        // bounds. The corner shrinks by the same amount to follow the background's curve: 12
        // becomes 11.
        g.strokePath (outlinePath (1.0f, std::max (cornerSize - 1.0f, 0.0f)),
                      juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // The default mode shows its hover as a fading white rim.
    if (! customColourMode && ! accentStyle && hoverAmount > 0.001f)
    {
        // An amount of 0.2 gives alpha 51. Full hover is pinned to 255 because a slightly larger
        // amount would wrap in eight bits: 1.01 rounds to 258, which would become 2.
        const auto alpha = static_cast<juce::uint8> (hoverAmount >= 1.0f ? 255 : juce::roundToInt (hoverAmount * 255.0f));
        g.setColour (juce::Colours::white.withAlpha (alpha));
        if (isRounded())
            g.strokePath (outlinePath (0.5f, std::max (cornerSize - 0.5f, 0.0f)),
                          juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        else
            g.drawRect (getLocalBounds(), 1);
    }
}

void BarButton::drawButtonText (juce::Graphics& g) const
{
    const auto shown = getButtonText();
    const auto area = textArea();
    const auto width = (float) area.getWidth();
    // The ordinary path serves text that fits, text without the kept ending, and text that is
    // nothing but the ending, where no head remains to shorten.
    if (keptEnding.isEmpty() || ! shown.endsWith (keptEnding) || shown == keptEnding
        || juce::GlyphArrangement::getStringWidth (font, shown) <= width)
    {
        g.drawText (shown, area, textPlacement(), true);
        return;
    }

    // The head shortened into what the ending leaves, the ending after it,
    // and the two placed together as the whole text would have been.
    const auto endingWidth = juce::GlyphArrangement::getStringWidth (font, keptEnding);
    juce::GlyphArrangement glyphs;
    // With 100 px available and an ending 30 px wide, the head is cut to 70 px, ellipsis included.
    // If the ending alone is wider than the area, the head gets 0 px.
    glyphs.addCurtailedLineOfText (font, shown.dropLastCharacters (keptEnding.length()), 0.0f, 0.0f,
                                   std::max (width - endingWidth, 0.0f), true);
    // Whitespace counts in this box, so a space at the end of the head still separates it from the
    // ending.
    const auto headEnd = glyphs.getNumGlyphs() > 0 ? glyphs.getBoundingBox (0, -1, true).getRight() : 0.0f;
    glyphs.addLineOfText (font, keptEnding, headEnd, 0.0f);
    glyphs.justifyGlyphs (0, glyphs.getNumGlyphs(), (float) area.getX(), (float) area.getY(), width,
                          (float) area.getHeight(), textPlacement());
    glyphs.draw (g);
}

void BarButton::mouseEnter (const juce::MouseEvent& e)
{
    juce::Button::mouseEnter (e);
    animateHoverTo (1.0f);
}

void BarButton::mouseExit (const juce::MouseEvent& e)
{
    juce::Button::mouseExit (e);
    // The base class has already handled the exit, so the lock holds back only the fade and not
    // the button's own state.
    if (! static_cast<bool> (getProperties()["menuHoverLock"]))
        animateHoverTo (0.0f);
}

void BarButton::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        rightClickPending = true;
        // The fade starts before the action because the button may be gone afterwards; nothing
        // after the action touches a member.
        animateHoverTo (1.0f);
        // A copy: the action may delete this button (a menu row that closes
        // its menu), and must not destroy the function while it runs.
        if (auto action = onRightClick)
            action (e);
        return;
    }

    // Clears a right press whose release never arrived, so that this press's own release is not
    // swallowed.
    rightClickPending = false;
    // The base handler can trigger a click straight away when the button is set to act on mouse
    // down, and a click handler may delete the button. The pointer then turns null and the fade is
    // skipped.
    juce::Component::SafePointer<BarButton> alive (this);
    juce::Button::mouseDown (e);
    if (alive != nullptr)
        animateHoverTo (1.0f);
}

void BarButton::mouseUp (const juce::MouseEvent& e)
{
    if (rightClickPending)
    {
        // The base button never saw this press, so it must not see the release either.
        rightClickPending = false;
        return;
    }
    juce::Button::mouseUp (e);
}

// The base class would turn Return into a click, so it is deliberately not called.
bool BarButton::keyPressed (const juce::KeyPress&)
{
    // A focused bar button never acts on keys: Return and Space go on to the
    // window's own shortcuts.
    return false;
}
