#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A translucent, optionally rounded rectangle that fades in to a peak
// opacity and out again, once or several times, or holds at its peak (the
// bypass veil). It never takes a mouse click or the keyboard focus, so
// whatever lies beneath keeps working while it shows.
//
// The owner sets the public members and starts the timer; startFlash() does
// the usual start of a flash from nothing. The fade is timed in ticks of a
// fixed 1/60 s, not by the clock.
class EphemeralOverlay : public juce::Component,
                         public juce::Timer
{
public:
    EphemeralOverlay();
    ~EphemeralOverlay() override;

    static constexpr int tickMs = 16;

    bool holdAtPeak = false;      // stop at the peak after fading in
    int fadeInMs = 50;
    int fadeOutMs = 300;
    float peakAlpha = 0.2f;
    float phaseStartAlpha = 0.0f; // opacity at the start of the current phase
    float elapsedSeconds = 0.0f;  // time spent in the current phase
    int fadingOut = 0;            // 0 fading in, 1 fading out
    int flashesLeft = 0;          // fade-in/fade-out cycles still to run
    float cornerSize = 12.0f;
    bool roundTopLeft = true, roundTopRight = true, roundBottomLeft = true, roundBottomRight = true;
    juce::Colour fillColour { juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x33)) };

    // Restarts a flash from opacity 0 with the members as set: clamps
    // peakAlpha, resets the phase, shows the overlay in front of its
    // siblings (without focus) and starts the timer.
    void startFlash();

    void paint (juce::Graphics&) override;
    void timerCallback() override;

private:
    void setOpacity (float opacity);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EphemeralOverlay)
};
