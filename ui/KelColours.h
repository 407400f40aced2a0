#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours that more than one widget uses, as ARGB hexadecimal text; each
// component parses them where it is built (KelColours::parse).
namespace KelColours
{
    inline constexpr const char* panelGrey = "FF4C4C4C";     // default button face, callout base, LED off, link hover
    inline constexpr const char* darkGrey = "FF2D2D2D";      // custom-mode buttons, dialog buttons, backdrop
    inline constexpr const char* lightText = "FFF2F0E9";     // text on dark faces, dialog headers and titles
    inline constexpr const char* darkText = "FF1C1C1C";      // text on light faces
    inline constexpr const char* pinkTint = "FFD368AC";      // hover tint of custom-mode buttons
    inline constexpr const char* white = "FFFFFFFF";

    inline juce::Colour parse (const char* argbHex) { return juce::Colour::fromString (argbHex); }
}
