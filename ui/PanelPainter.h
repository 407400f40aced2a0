#pragma once

#include <juce_graphics/juce_graphics.h>

// The glossy translucent panel shared by the information panel, the dialogs
// and the preset callout: a vertical gradient fill, a soft top highlight, a
// soft bottom shade, a thin border and two blurred shadows seen through the
// fill. Everything here runs on the message thread, inside paint().

struct PanelShadow
{
    juce::Colour colour;     // only its alpha counts: shadows take the brush the context carries
    int blurRadius = 0;      // StackBlur radius in pixels
    float spread = 0.0f;     // how far the shadow shape reaches past the panel on every side
    float offsetY = 0.0f;    // downward displacement
};

struct PanelStyle
{
    PanelShadow primaryShadow { {}, 52, 8.0f, 16.0f };
    PanelShadow secondaryShadow { {}, 28, 2.0f, 3.0f };
    juce::Colour fillTop, fillBottom, border, topHighlight, bottomShade;
    float cornerSize = 18.0f;
    float borderThickness = 1.0f;
};

// StackBlur (integer form, standard multiplier and shift tables) in place,
// horizontally then vertically, edges repeated. The radius is limited to
// 1..254; below 1 nothing changes. Each function takes only images of its own
// pixel format; ARGB blurs the premultiplied bytes as stored, alpha included.
void stackBlurSingleChannel (juce::Image& image, int radius);
void stackBlurRGB (juce::Image& image, int radius);
void stackBlurARGB (juce::Image& image, int radius);

// A cleared ARGB image with the rounded rectangle (width x height, at least
// 1 x 1) filled in colour, padded by 2 * radius + 6 pixels on every side and
// blurred with the radius limited to 2..254 (not blurred for radius 0 or less).
juce::Image makeShadowImage (int width, int height, float cornerSize, juce::Colour colour, int radius);

// The shadow image for these values, made once and kept: one entry per
// size, corner (to the hundredth), radius (at least 2) and colour. The cache
// is never evicted while the framework runs, so it grows with every new
// panel size; it is released when the framework shuts down.
const juce::Image& getCachedShadowImage (int width, int height, float cornerSize, juce::Colour colour, int radius);

// How many shadow images the cache holds.
size_t shadowCacheSize();

// One shadow layer under a panel with these bounds, filled with the context's
// current brush through the shadow image's alpha. A colour with alpha 0
// draws nothing.
void drawPanelShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerSize,
                      juce::Colour colour, int radius, float spread, float offsetY);

// A whole panel over the bounds. Everything, the shadows included, is drawn
// inside the panel's rounded outline, so the shadows show only through the
// translucent fill. Call it first in paint(): the shadows take the initial
// opaque black brush.
void drawGlossyPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style);

// The dark panel of the information panel and the dialogs.
PanelStyle defaultPanelStyle();

// A panel tinted from a base colour (its alpha is replaced).
PanelStyle panelStyleFromBase (juce::Colour base);
