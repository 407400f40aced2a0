#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class MorrowvaleQORAudioProcessor;

// The level meter: two columns of nine square LEDs (left column channel 0,
// right column channel 1), lit from the bottom up by the peak levels the
// audio thread publishes. A 16 ms timer polls them, lets the shown level fall
// at a fixed rate, goes dark when blocks stop arriving, and eases each LED's
// brightness so that an LED near its threshold glows partly.
class LEDBar : public juce::Component,
               public juce::Timer
{
public:
    static constexpr int numColumns = 2;
    static constexpr int numLeds = 9;
    static constexpr int timerIntervalMs = 16;
    static constexpr float silenceDb = -100.0f;
    static constexpr float fallDbPerTick = 1.3125f;
    static constexpr int staleTicksToSilence = 6;

    explicit LEDBar (MorrowvaleQORAudioProcessor&);
    ~LEDBar() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;

    juce::Rectangle<float> getLedBounds (int column, int led) const { return ledBounds[(size_t) column][(size_t) led]; }
    float getBrightness (int column, int led) const { return brightness[(size_t) column][(size_t) led]; }
    float getShownLevelDb (int column) const { return shownLevelDb[(size_t) column]; }

private:
    void layoutLeds();
    bool updateLedColumn (float levelDb, int column);
    void resetMeter();

    MorrowvaleQORAudioProcessor& processor;

    std::array<juce::Colour, 3> litColours;
    juce::Colour offColour;
    static constexpr std::array<float, numLeds> thresholdsDb { -50.0f, -40.0f, -30.0f, -24.0f, -18.0f, -12.0f, -7.0f, -3.0f, -0.5f };

    bool layoutDone = false;
    std::array<std::array<juce::Rectangle<float>, numLeds>, numColumns> ledBounds {};
    std::array<std::array<float, numLeds>, numColumns> brightness {};
    int lastSequence = 0;
    int staleTicks = 0;
    std::array<float, numColumns> shownLevelDb { silenceDb, silenceDb };

    static constexpr float riseCoeff = 0.45f;
    static constexpr float fallCoeff = 0.15f;
    static constexpr float partialCutoff = 0.08f;
    static constexpr float partialMin = 0.1f;
    static constexpr float partialMax = 0.92f;
    static constexpr float snapEpsilon = 0.002f;
    static constexpr float repaintEpsilon = 0.003f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LEDBar)
};
