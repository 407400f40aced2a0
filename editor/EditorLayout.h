#pragma once

#include <juce_graphics/juce_graphics.h>

// Where every child of the window sits: x, y, width, height in its parent's
// coordinates. The editor's resized(), the layout tests and the background
// artwork (scripts/draw-artwork.py reads the Box lines of this file) all take
// their rectangles from here, so the wells, scales and seats painted into the
// background stay under the controls they frame.
namespace EditorLayout
{
    struct Box
    {
        int x, y, w, h;
        juce::Rectangle<int> rect() const { return { x, y, w, h }; }
    };

    constexpr int windowWidth = 752;
    constexpr int windowHeight = 384;

    // Top bar, laid out from the right edge: the bypass button first, then
    // each button to the left of the one before it. "<", the display and ">"
    // form one segmented bar, A and B another.
    constexpr int topBarY = 15;
    constexpr int topBarHeight = 34;
    constexpr int topButtonWidth = 34;
    constexpr int bypassWidth = 50;
    constexpr int bypassFromRight = 98;   // bypass x = window width - this
    constexpr int groupStep = 46;         // a button's width and a 12 px gap
    constexpr int presetDisplayX = 206;

    constexpr Box prevPresetButton { 172, 15, 34, 34 };

    struct TopBar
    {
        Box bypass, sidePanel, slotB, slotA, nextPreset, presetDisplay;
    };

    constexpr TopBar topBar (int width)
    {
        const int bypassX = width - bypassFromRight;
        const int sideX = bypassX - groupStep;
        const int slotBX = sideX - groupStep;
        const int slotAX = slotBX - topButtonWidth;
        const int nextX = slotAX - groupStep;
        return { { bypassX, topBarY, bypassWidth, topBarHeight },
                 { sideX, topBarY, topButtonWidth, topBarHeight },
                 { slotBX, topBarY, topButtonWidth, topBarHeight },
                 { slotAX, topBarY, topButtonWidth, topBarHeight },
                 { nextX, topBarY, topButtonWidth, topBarHeight },
                 { presetDisplayX, topBarY, nextX - presetDisplayX, topBarHeight } };
    }

    // Main knobs (editor).
    constexpr Box tubeMixKnob { 48, 144, 128, 128 };
    constexpr Box tapeMixKnob { 208, 144, 128, 128 };
    constexpr Box toneTiltKnob { 368, 176, 64, 64 };
    constexpr Box inputGainKnob { 448, 120, 64, 64 };
    constexpr Box outputGainKnob { 448, 232, 64, 64 };

    // Information panel and the hit box over the logo (editor).
    constexpr Box infoPanelHitbox { 32, 0, 128, 64 };
    constexpr Box infoPanel { 8, 72, 240, 288 };
    constexpr Box manualButton { 56, 152, 128, 32 };      // in infoPanel
    constexpr Box websiteButton { 56, 192, 128, 32 };     // in infoPanel
    constexpr Box shortcutsButton { 56, 232, 128, 32 };   // in infoPanel

    // Side panel (editor); the advanced panel shares its rectangle.
    constexpr Box sidePanel { 504, 72, 240, 256 };
    constexpr Box clipModeButton { 56, 24, 128, 32 };     // in sidePanel
    constexpr Box trafoButton { 56, 64, 128, 32 };        // in sidePanel
    constexpr Box outLowCutKnob { 16, 112, 64, 64 };      // in sidePanel
    constexpr Box globalMixKnob { 88, 112, 64, 64 };      // in sidePanel
    constexpr Box outHighCutKnob { 160, 112, 64, 64 };    // in sidePanel
    constexpr Box hpfLabel { 16, 184, 64, 16 };           // in sidePanel
    constexpr Box mixLabel { 88, 184, 64, 16 };           // in sidePanel
    constexpr Box lpfLabel { 160, 184, 64, 16 };          // in sidePanel
    constexpr Box versionLabel { 16, 216, 208, 16 };      // in sidePanel
    constexpr Box analogAmountKnob { 16, 112, 64, 64 };   // in advancedPanel
    constexpr Box analogAmountLabel { 16, 184, 64, 16 };  // in advancedPanel
    constexpr Box trafoDriveKnob { 160, 112, 64, 64 };    // in advancedPanel
    constexpr Box trafoDriveLabel { 160, 184, 64, 16 };   // in advancedPanel
    constexpr Box analogStageButton { 56, 24, 128, 32 };  // in advancedPanel
    constexpr Box fastSaturatorButton { 56, 64, 128, 32 }; // in advancedPanel

    // Output meter (editor).
    constexpr Box ledBar { 648, 72, 48, 272 };

    // The bypass veil covers everything below the top bar.
    constexpr int bypassVeilTop = 60;
    inline juce::Rectangle<int> bypassOverlay (int width, int height)
    {
        return { 0, bypassVeilTop, width, juce::jmax (height - bypassVeilTop, 0) };
    }
}
