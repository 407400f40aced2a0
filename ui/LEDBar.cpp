/*
 * Turns the processor's published levels into two columns of glowing LEDs. Each timer tick reads
 * the levels, lets the shown level jump up or fall by a step, moves each LED's brightness towards
 * a target worked out from it, and asks for a repaint only if a brightness changed enough. paint
 * works from the stored brightness and bounds and never reads the processor. The processor must
 * outlive this component, since the timer keeps reading it.
 */
#include "ui/LEDBar.h"

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "ui/KelColours.h"

#include <cmath>

namespace
{
    constexpr float fullSizeColumnHeight = 165.0f;  // nine LEDs of 17 and eight gaps of 1.5
    constexpr float fullSizeLed = 17.0f;
    constexpr float fullSizeGap = 1.5f;
    constexpr float ledInset = 0.08f;
}

LEDBar::LEDBar (MorrowvaleQORAudioProcessor& p)
    : processor (p),
      litColours { KelColours::parse (KelColours::white),
                   juce::Colour::fromString ("FFF15A29"),
                   juce::Colour::fromString ("FFBE1E2D") },
      offColour (KelColours::parse (KelColours::panelGrey).withAlpha ((juce::uint8) 0xE6))
{
    resetMeter();
    startTimer (timerIntervalMs);
}

LEDBar::~LEDBar()
{
    stopTimer();
}

void LEDBar::resized()
{
    layoutLeds();
    resetMeter();
    repaint();
}

void LEDBar::layoutLeds()
{
    const float w = std::max ((float) getWidth() - 2.0f, 0.0f);
    const float h = std::max ((float) getHeight() - 2.0f, 0.0f);
    // Only the height sets the scale, which stops at 1. A height of 84.5 leaves 82.5 inside the
    // one-pixel margins, so s is 0.5 and an LED is 8.5.
    const float s = std::min (h / fullSizeColumnHeight, 1.0f);
    const float led = fullSizeLed * s;
    const float gap = fullSizeGap * s;

    const float x0 = 1.0f + (w - (2.0f * led + gap)) / 2.0f;
    const float x1 = x0 + led + gap;
    const float y0 = 1.0f + (h - ((float) numLeds * led + (float) (numLeds - 1) * gap)) / 2.0f;

    for (int i = 0; i < numLeds; ++i)
    {
        // Index 0 is the bottom LED, matching the thresholds, which rise with the index.
        const float y = y0 + (float) (numLeds - 1 - i) * (led + gap);
        ledBounds[0][(size_t) i] = { x0, y, led, led };
        ledBounds[1][(size_t) i] = { x1, y, led, led };
    }

    layoutDone = true;
}

void LEDBar::resetMeter()
{
    shownLevelDb = { silenceDb, silenceDb };
    for (auto& column : brightness)
        column.fill (0.0f);
    // Taking the current count as seen keeps blocks from before the reset from counting as new.
    lastSequence = processor.meterSequence.load (std::memory_order_relaxed);
    staleTicks = 0;
}

void LEDBar::timerCallback()
{
    float levels[numColumns];
    levels[0] = processor.meterLevelDb[0].load (std::memory_order_relaxed);
    levels[1] = processor.getTotalNumOutputChannels() > 1 ? processor.meterLevelDb[1].load (std::memory_order_relaxed)
                                                          : levels[0];
    const int sequence = processor.meterSequence.load (std::memory_order_relaxed);

    if (sequence == lastSequence)
    {
        // No block since the last tick: after a few, the last levels are
        // stale (the host stopped processing) and the meter falls to silence.
        if (++staleTicks >= staleTicksToSilence)
            levels[0] = levels[1] = silenceDb;
    }
    else
    {
        lastSequence = sequence;
        staleTicks = 0;
    }

    for (int column = 0; column < numColumns; ++column)
    {
        // An infinite level would stick in the shown value, since taking the fall step from
        // infinity leaves it infinite.
        float level = std::isfinite (levels[column]) ? levels[column] : silenceDb;
        auto& shown = shownLevelDb[(size_t) column];
        // Rises are taken at once, falls one step per tick: when silence follows -6 dB, the next
        // tick shows -7.3125.
        shown = level >= shown ? level : std::max (shown - fallDbPerTick, level);
    }

    // Both calls are made before the test, since calling them inside it would skip the right
    // column whenever the left one moved.
    const bool leftMoved = updateLedColumn (shownLevelDb[0], 0);
    const bool rightMoved = updateLedColumn (shownLevelDb[1], 1);

    if (leftMoved || rightMoved)
        repaint();
}

bool LEDBar::updateLedColumn (float levelDb, int column)
{
    bool moved = false;

    for (int i = 0; i < numLeds; ++i)
    {
        const float threshold = thresholdsDb[(size_t) i];
        float target = 0.0f;

        if (levelDb >= threshold)
        {
            target = 1.0f;
        }
        else if (i >= 1 && levelDb > thresholdsDb[(size_t) i - 1])
        {
            // Between this LED's threshold and the one below: a partial glow
            // on a smoothstep, cut off near the lower end.
            const float lower = thresholdsDb[(size_t) i - 1];
            // Level -27 between thresholds -30 and -24 gives t = 0.5 and s = 0.5, so the target is
            // 0.1 + 0.42 / 0.92 * 0.82, about 0.47. The bottom LED has no lower threshold, so its
            // target is only 0 or 1.
            const float t = juce::jlimit (0.0f, 1.0f, (levelDb - lower) / std::max (threshold - lower, 0.001f));
            const float s = t * t * (3.0f - 2.0f * t);
            if (s >= partialCutoff)
                target = juce::jlimit (0.0f, partialMax,
                                       partialMin + (s - partialCutoff) / (1.0f - partialCutoff) * (partialMax - partialMin));
        }

        auto& b = brightness[(size_t) column][(size_t) i];
        const float previous = b;
        // A tick covers 45% of the way up or 15% of the way down. The snap below ends an approach
        // that would otherwise just creep closer.
        float next = previous + (target - previous) * (target > previous ? riseCoeff : fallCoeff);
        if (std::abs (next - target) < snapEpsilon)
            next = target;
        b = juce::jlimit (0.0f, 1.0f, next);

        if (std::abs (b - previous) > repaintEpsilon)
            moved = true;
    }

    return moved;
}

void LEDBar::paint (juce::Graphics& g)
{
    if (! layoutDone)
        layoutLeds();

    for (int column = 0; column < numColumns; ++column)
    {
        for (int i = 0; i < numLeds; ++i)
        {
            // LEDs 0 to 4 take the first colour, 5 to 7 the second and the top one the third.
            const auto& lit = i == numLeds - 1 ? litColours[2] : (i >= 5 ? litColours[1] : litColours[0]);
            const auto area = ledBounds[(size_t) column][(size_t) i].reduced (ledInset);

            g.setColour (offColour);
            g.fillRect (area);

            const float b = juce::jlimit (0.0f, 1.0f, brightness[(size_t) column][(size_t) i]);
            if (b > 0.001f)
            {
                g.setColour (lit.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (b * 255.0f))));
                g.fillRect (area);
            }
        }
    }
}
