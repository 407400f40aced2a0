/*
 * Runs a timed fade of a filled rectangle as a two-phase state machine. startFlash() resets the
 * state and starts the timer; each timerCallback() advances the phase, sets the component's alpha
 * and decides whether to switch phase, repeat or stop. flashesLeft is not reset by startFlash(),
 * so it has to be set before a repeated flash.
 */
#include "ui/EphemeralOverlay.h"

#include <algorithm>

EphemeralOverlay::EphemeralOverlay()
{
    setInterceptsMouseClicks (false, false);
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    setVisible (false);
    setAlpha (0.0f);
}

EphemeralOverlay::~EphemeralOverlay()
{
    stopTimer();
}

void EphemeralOverlay::startFlash()
{
    peakAlpha = std::clamp (peakAlpha, 0.0f, 1.0f);
    phaseStartAlpha = 0.0f;
    elapsedSeconds = 0.0f;
    fadingOut = 0;
    // Made transparent before it is shown, so a restart does not flash up at the previous opacity.
    setAlpha (0.0f);
    setVisible (true);
    toFront (false);
    startTimer (tickMs);
}

void EphemeralOverlay::paint (juce::Graphics& g)
{
    // The component's alpha multiplies the fill's own: the default fill at 0x33 (0.2) with a peak
    // of 0.2 covers at about 0.04.
    g.setColour (fillColour);
    const auto bounds = getLocalBounds().toFloat();
    if (cornerSize > 0.0f && (roundTopLeft || roundTopRight || roundBottomLeft || roundBottomRight))
    {
        juce::Path p;
        p.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), cornerSize, cornerSize,
                               roundTopLeft, roundTopRight, roundBottomLeft, roundBottomRight);
        g.fillPath (p);
    }
    else
    {
        g.fillRect (getLocalBounds());
    }
}

// Opacities land on whole 1/255 steps, as the compositor would draw them.
void EphemeralOverlay::setOpacity (float opacity)
{
    // For example, 0.33 gives 84.15, rounds to 84 and is set as 84/255, about 0.329.
    const int n = std::clamp (juce::roundToInt (opacity * 255.0f), 0, 255);
    setAlpha (static_cast<float> (n) / 255.0f);
}

void EphemeralOverlay::timerCallback()
{
    elapsedSeconds += 1.0f / 60.0f;

    if (fadingOut == 0)
    {
        // The minimum of 1 ms avoids dividing by zero; such a fade completes on its first tick.
        const float duration = static_cast<float> (std::max (fadeInMs, 1)) / 1000.0f;
        const float e = std::clamp (elapsedSeconds / duration, 0.0f, 1.0f);
        setOpacity (phaseStartAlpha + (peakAlpha - phaseStartAlpha) * e);

        if (e >= 1.0f)
        {
            if (holdAtPeak)
            {
                stopTimer();
            }
            else
            {
                // The fade-out scales down from this value, so from a peak of 0.2 it stands at
                // 0.15 a quarter of the way through.
                phaseStartAlpha = peakAlpha;
                fadingOut = 1;
                elapsedSeconds = 0.0f;
            }
        }
    }
    else
    {
        const float duration = static_cast<float> (std::max (fadeOutMs, 1)) / 1000.0f;
        const float e = std::clamp (elapsedSeconds / duration, 0.0f, 1.0f);
        setOpacity ((1.0f - e) * phaseStartAlpha);

        if (e >= 1.0f)
        {
            // Counted at the end of a cycle, so a count of 0 or 1 still gives one full flash, and
            // 2 gives two.
            --flashesLeft;
            if (! holdAtPeak && flashesLeft > 0)
            {
                elapsedSeconds = 0.0f;
                fadingOut = 0;
                phaseStartAlpha = 0.0f;
                setOpacity (0.0f);
                setVisible (true);
            }
            else
            {
                stopTimer();
                setVisible (false);
            }
        }
    }

    repaint();
}
