#include <gtest/gtest.h>

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "tests/support/UiTestUtils.h"
#include "ui/LEDBar.h"

#include <cmath>
#include <limits>

namespace
{
    // A meter on a real processor whose meter values the test writes, as the
    // audio thread would once per block. The meter's timer is driven by hand.
    struct MeterFixture
    {
        MorrowvaleQORAudioProcessor processor;
        LEDBar meter { processor };

        MeterFixture() { meter.setSize (48, 272); }

        // One block with these levels, then one timer tick.
        void block (float leftDb, float rightDb)
        {
            processor.meterLevelDb[0] = leftDb;
            processor.meterLevelDb[1] = rightDb;
            ++processor.meterSequence;
            meter.timerCallback();
        }

        void blocks (int count, float leftDb, float rightDb)
        {
            for (int i = 0; i < count; ++i)
                block (leftDb, rightDb);
        }

        // A tick with no block processed since the last one.
        void idleTick() { meter.timerCallback(); }
    };

    // The colour at the centre of an LED in a headless paint (transparent
    // background, so the off colour keeps its alpha).
    juce::Colour ledPixel (const juce::Image& image, const LEDBar& meter, int column, int led)
    {
        const auto centre = meter.getLedBounds (column, led).getCentre().toInt();
        return image.getPixelAt (centre.x, centre.y);
    }

    const juce::Colour offColour = juce::Colour (0xff4c4c4cu).withAlpha ((juce::uint8) 0xe6);
    const juce::Colour litColour[9] = { juce::Colour (0xffffffffu), juce::Colour (0xffffffffu), juce::Colour (0xffffffffu),
                                        juce::Colour (0xffffffffu), juce::Colour (0xffffffffu), juce::Colour (0xfff15a29u),
                                        juce::Colour (0xfff15a29u), juce::Colour (0xfff15a29u), juce::Colour (0xffbe1e2du) };

    void expectColour (juce::Colour actual, juce::Colour expected, const char* what, int led)
    {
        EXPECT_NEAR (actual.getAlpha(), expected.getAlpha(), 1) << what << " LED " << led;
        EXPECT_NEAR (actual.getRed(), expected.getRed(), 2) << what << " LED " << led;
        EXPECT_NEAR (actual.getGreen(), expected.getGreen(), 2) << what << " LED " << led;
        EXPECT_NEAR (actual.getBlue(), expected.getBlue(), 2) << what << " LED " << led;
    }
}

TEST (LedMeter, LaysOutTwoColumnsOfNineAtTheEditorsSize)
{
    MeterFixture f;
    const auto& m = f.meter;

    EXPECT_EQ (m.getLedBounds (0, 0), juce::Rectangle<float> (6.25f, 201.5f, 17.0f, 17.0f));
    EXPECT_EQ (m.getLedBounds (1, 0), juce::Rectangle<float> (24.75f, 201.5f, 17.0f, 17.0f));
    EXPECT_EQ (m.getLedBounds (0, 8), juce::Rectangle<float> (6.25f, 53.5f, 17.0f, 17.0f));
    EXPECT_FLOAT_EQ (m.getLedBounds (0, 4).getY(), 53.5f + 4.0f * 18.5f);

    // Shorter than full size: everything scales and stays centred.
    f.meter.setSize (48, 84);
    const float s = 82.0f / 165.0f;
    EXPECT_NEAR (m.getLedBounds (0, 0).getWidth(), 17.0f * s, 1.0e-4f);
    EXPECT_NEAR (m.getLedBounds (0, 8).getY(), 1.0f, 1.0e-4f);
    EXPECT_NEAR (m.getLedBounds (0, 0).getBottom(), 83.0f, 1.0e-4f);
    EXPECT_NEAR (m.getLedBounds (1, 0).getX() - m.getLedBounds (0, 0).getRight(), 1.5f * s, 1.0e-4f);

    // Too small to show anything: LEDs of size 0, nothing painted.
    f.meter.setSize (1, 1);
    f.blocks (20, 0.0f, 0.0f);
    EXPECT_TRUE (m.getLedBounds (0, 0).isEmpty());
    const auto image = QorUiTest::paintComponent (f.meter);
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
}

TEST (LedMeter, LightsTheLedsForALevel)
{
    struct Case
    {
        float levelDb;
        int fullyLit;          // LEDs 0..fullyLit-1 fully lit
        float partialTarget;   // brightness LED 'fullyLit' settles at (0: dark)
    };
    const Case cases[] = {
        { -100.0f, 0, 0.0f },
        { -24.0f, 4, 0.0f },               // exactly LED 3's threshold
        { -29.0f, 3, 0.0f },               // LED 3's smoothstep below the cut-off
        { -27.0f, 3, 0.1f + 0.42f / 0.92f * 0.82f },
        { -25.0f, 3, 0.1f + (25.0f / 27.0f - 0.08f) / 0.92f * 0.82f },
        { 0.0f, 9, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.levelDb);
        MeterFixture f;
        f.blocks (60, c.levelDb, c.levelDb);

        const auto image = QorUiTest::paintComponent (f.meter);
        for (int column = 0; column < 2; ++column)
        {
            for (int led = 0; led < 9; ++led)
            {
                const float expected = led < c.fullyLit ? 1.0f : (led == c.fullyLit ? c.partialTarget : 0.0f);
                EXPECT_NEAR (f.meter.getBrightness (column, led), expected, 1.0e-3f) << "LED " << led;

                if (expected >= 1.0f)
                    expectColour (ledPixel (image, f.meter, column, led), litColour[led], "lit", led);
                else if (expected <= 0.0f)
                    expectColour (ledPixel (image, f.meter, column, led), offColour, "dark", led);
                else
                    expectColour (ledPixel (image, f.meter, column, led),
                                  offColour.overlaidWith (litColour[led].withAlpha (expected)), "partial", led);
            }
        }
    }
}

TEST (LedMeter, ColumnsFollowTheirChannels)
{
    MeterFixture f;
    f.blocks (60, -6.0f, -100.0f);
    EXPECT_EQ (f.meter.getBrightness (0, 6), 1.0f);
    EXPECT_EQ (f.meter.getBrightness (1, 0), 0.0f);

    // A non-finite level is silence.
    f.blocks (200, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity());
    for (int led = 0; led < 9; ++led)
    {
        EXPECT_EQ (f.meter.getBrightness (0, led), 0.0f);
        EXPECT_EQ (f.meter.getBrightness (1, led), 0.0f);
    }

    // With one output channel, both columns show channel 0.
    MeterFixture mono;
    mono.processor.setPlayConfigDetails (1, 1, 48000.0, 512);
    ASSERT_EQ (mono.processor.getTotalNumOutputChannels(), 1);
    mono.blocks (60, -6.0f, -100.0f);
    EXPECT_EQ (mono.meter.getBrightness (1, 6), 1.0f);
    EXPECT_EQ (mono.meter.getShownLevelDb (1), -6.0f);
}

TEST (LedMeter, RisesAtOnceAndFallsAtItsRate)
{
    MeterFixture f;

    // Up from silence: the shown level jumps, each LED covers 0.45 of the way per tick.
    f.block (0.0f, 0.0f);
    EXPECT_EQ (f.meter.getShownLevelDb (0), 0.0f);
    EXPECT_NEAR (f.meter.getBrightness (0, 8), 0.45f, 1.0e-6f);
    f.block (0.0f, 0.0f);
    EXPECT_NEAR (f.meter.getBrightness (0, 8), 0.45f + 0.55f * 0.45f, 1.0e-6f);
    f.blocks (30, 0.0f, 0.0f);
    EXPECT_EQ (f.meter.getBrightness (0, 0), 1.0f);

    // Back to silence: 1.3125 dB per tick; -50 dB is passed on the 39th tick.
    f.blocks (38, -100.0f, -100.0f);
    EXPECT_FLOAT_EQ (f.meter.getShownLevelDb (0), -38.0f * 1.3125f);
    EXPECT_EQ (f.meter.getBrightness (0, 0), 1.0f);
    f.block (-100.0f, -100.0f);
    EXPECT_FLOAT_EQ (f.meter.getShownLevelDb (0), -39.0f * 1.3125f);
    EXPECT_NEAR (f.meter.getBrightness (0, 0), 0.85f, 1.0e-6f);   // fading at 0.15 per tick
    f.block (-100.0f, -100.0f);
    EXPECT_NEAR (f.meter.getBrightness (0, 0), 0.85f * 0.85f, 1.0e-6f);

    f.blocks (100, -100.0f, -100.0f);
    EXPECT_EQ (f.meter.getShownLevelDb (0), -100.0f);
    EXPECT_EQ (f.meter.getBrightness (0, 0), 0.0f);
}

TEST (LedMeter, GoesDarkWhenBlocksStop)
{
    MeterFixture f;
    f.blocks (40, -6.0f, -6.0f);

    // The host stops processing: the last levels stay for five ticks...
    for (int tick = 1; tick <= 5; ++tick)
    {
        f.idleTick();
        EXPECT_EQ (f.meter.getShownLevelDb (0), -6.0f) << tick;
    }

    // ...and from the sixth the meter falls to silence.
    f.idleTick();
    EXPECT_FLOAT_EQ (f.meter.getShownLevelDb (0), -6.0f - 1.3125f);
    for (int tick = 0; tick < 200; ++tick)
        f.idleTick();
    for (int led = 0; led < 9; ++led)
        EXPECT_EQ (f.meter.getBrightness (0, led), 0.0f);

    // Blocks again: it follows at once.
    f.block (-6.0f, -6.0f);
    EXPECT_EQ (f.meter.getShownLevelDb (0), -6.0f);
}

TEST (LedMeter, ResizingStartsDark)
{
    MeterFixture f;
    f.blocks (40, 0.0f, 0.0f);
    f.meter.setSize (48, 200);
    EXPECT_EQ (f.meter.getShownLevelDb (0), -100.0f);
    EXPECT_EQ (f.meter.getBrightness (0, 0), 0.0f);
}

TEST (LedMeter, RepaintsOnlyWhileAnLedMoves)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display (scripts/with-xvfb.sh)");

    struct CountingMeter : LEDBar
    {
        using LEDBar::LEDBar;
        void paint (juce::Graphics& g) override { ++paints; LEDBar::paint (g); }
        int paints = 0;
    };

    MorrowvaleQORAudioProcessor processor;
    juce::Component window;
    CountingMeter meter { processor };
    meter.stopTimer();   // ticks come from the test
    window.setSize (100, 300);
    meter.setBounds (20, 10, 48, 272);
    window.addAndMakeVisible (meter);
    window.addToDesktop (0);
    window.setVisible (true);

    auto settle = [] { QorUiTest::pump (60); };
    auto tickWithoutPainting = [&] (float db)
    {
        processor.meterLevelDb[0] = db;
        processor.meterLevelDb[1] = db;
        ++processor.meterSequence;
        meter.timerCallback();
    };
    auto tick = [&] (float db)
    {
        tickWithoutPainting (db);
        settle();
    };

    settle();
    tick (-100.0f);
    const int afterSilence = meter.paints;
    tick (-100.0f);
    tick (-100.0f);
    EXPECT_EQ (meter.paints, afterSilence);  // silence: nothing moves, nothing painted

    tick (-6.0f);
    EXPECT_GT (meter.paints, afterSilence);
    for (int i = 0; i < 30; ++i)
        tickWithoutPainting (-6.0f);
    settle();
    const int steady = meter.paints;
    tick (-6.0f);
    tick (-6.0f);
    EXPECT_EQ (meter.paints, steady);        // a steady level: no repaints either
}
