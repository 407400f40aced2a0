/*
 * Places six level meters side by side on one processor, feeds each its own pair of levels by hand
 * until it settles, and saves the row at 1x and 2x. A last check makes sure that the space between
 * two LEDs is left unpainted.
 */
#include <gtest/gtest.h>

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "tests/support/UiTestUtils.h"
#include "ui/LEDBar.h"

#include <memory>
#include <vector>

// The LED meter at the editor's size on the dark backdrop, settled at several
// levels (left and right channel).
TEST (LedMeterGallery, SettledAtSeveralLevels)
{
    const std::pair<float, float> levels[] = { { -100.0f, -100.0f }, { -45.0f, -52.0f }, { -27.0f, -25.0f },
                                               { -12.0f, -16.0f }, { -5.0f, -2.0f }, { 0.0f, 3.0f } };

    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2d2d2du)); }
    } backdrop;

    MorrowvaleQORAudioProcessor processor;
    std::vector<std::unique_ptr<LEDBar>> meters;
    int x = 16;
    for (size_t i = 0; i < std::size (levels); ++i)
    {
        auto& meter = *meters.emplace_back (std::make_unique<LEDBar> (processor));
        meter.setBounds (x, 16, 48, 272);
        backdrop.addAndMakeVisible (meter);
        x += 48 + 16;
    }
    // x ends at 16 + 6 * 64 = 400, which leaves a margin of 16 after the last meter.
    backdrop.setSize (x, 304);

    // Each meter reads the one processor: settle them one after the other.
    for (size_t i = 0; i < meters.size(); ++i)
    {
        for (int tick = 0; tick < 80; ++tick)
        {
            // Levels and sequence are written before each callback, so each tick meets a new
            // reading. The last pair stays in the processor, so ticking an earlier meter again
            // afterwards would feed it that pair.
            processor.meterLevelDb[0] = levels[i].first;
            processor.meterLevelDb[1] = levels[i].second;
            ++processor.meterSequence;
            meters[i]->timerCallback();
        }
    }

    const auto dir = QorUiTest::artefactDir ("LEDBar");
    for (float scale : { 1.0f, 2.0f })
    {
        const auto image = QorUiTest::paintComponent (backdrop, scale);
        EXPECT_TRUE (QorUiTest::writePng (image, dir.getChildFile ("levels@" + juce::String ((int) scale) + "x.png")));
    }

    // Between the LEDs the backdrop shows through.
    const auto image = QorUiTest::paintComponent (backdrop);
    const auto& m = *meters.back();
    // Halfway between the bottom of LED 4 and the top of LED 3, then 8 to the right of their left
    // edge. LED bounds are relative to the meter, hence its position is added.
    const auto gap = m.getBounds().getPosition().toFloat() + (m.getLedBounds (0, 4).getBottomLeft() + m.getLedBounds (0, 3).getTopLeft()) * 0.5f
                   + juce::Point<float> (8.0f, 0.0f);
    EXPECT_EQ (image.getPixelAt ((int) gap.x, (int) gap.y).getARGB(), 0xff2d2d2du);
}
