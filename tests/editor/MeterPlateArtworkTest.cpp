#include "tests/editor/EditorFixture.h"

#include "editor/EditorLayout.h"

#include <algorithm>
#include <vector>

// The meter plate as the background picture draws it, measured on the full
// picture (twice the window's size) next to the LEDs the meter paints: the
// strip between the plate's left edge and the meter window carries the level
// marks and nothing a user could take for a second meter.
namespace
{
    constexpr int pictureScale = 2;

    float luma (juce::Colour c)
    {
        return 0.2126f * c.getRed() + 0.7152f * c.getGreen() + 0.0722f * c.getBlue();
    }

    // A band of consecutive picture rows holding ink (a pixel brighter than
    // the threshold) somewhere in the area: one level mark, or a bare tick.
    struct InkRun
    {
        int top = 0, bottom = 0;
        float peak = 0.0f;
        int height() const { return bottom - top; }
    };

    // Columns that hold ink over most of the area are a vertical rule (the
    // scale's spine), not part of any one mark: they are left out.
    std::vector<InkRun> inkRuns (const juce::Image& picture, juce::Rectangle<int> area, float ink)
    {
        std::vector<int> columns;
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            int inked = 0;
            for (int y = area.getY(); y < area.getBottom(); ++y)
                inked += luma (picture.getPixelAt (x, y)) > ink ? 1 : 0;
            if (inked * 2 < area.getHeight())
                columns.push_back (x);
        }

        std::vector<InkRun> runs;
        bool open = false;
        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            float peak = 0.0f;
            for (auto x : columns)
                peak = std::max (peak, luma (picture.getPixelAt (x, y)));

            if (peak <= ink)
            {
                open = false;
                continue;
            }
            if (! open)
                runs.push_back ({ y, y, 0.0f });
            runs.back().bottom = y + 1;
            runs.back().peak = std::max (runs.back().peak, peak);
            open = true;
        }
        return runs;
    }

    struct MeterPlate
    {
        juce::Image picture;
        juce::Rectangle<int> strip;   // in picture pixels
        float ledPitch = 0.0f;        // in picture pixels
    };

    // The strip level with the LED rows, from the plate's left part up to
    // just short of the meter window around the LEDs.
    MeterPlate meterPlate (MorrowvaleQORAudioProcessorEditor& e)
    {
        const auto origin = e.ledBar.getPosition().toFloat();
        const auto top = e.ledBar.getLedBounds (0, LEDBar::numLeds - 1) + origin;
        const auto bottom = e.ledBar.getLedBounds (0, 0) + origin;
        const auto left = (float) EditorLayout::ledBar.x - 90.0f;
        const auto right = bottom.getX() - 8.0f;

        MeterPlate plate;
        plate.picture = e.backgroundImage;
        plate.strip = juce::Rectangle<float>::leftTopRightBottom (left, top.getY(), right, bottom.getBottom())
                          .toNearestIntEdges() * pictureScale;
        plate.ledPitch = (bottom.getY() - e.ledBar.getLedBounds (0, 1).getY() - origin.y) * pictureScale;
        return plate;
    }

    constexpr float inkLevel = 80.0f;   // the plate itself stays under 60
    constexpr int tallestTick = 5;      // a bare tick is a line; a number is taller
}

// Dark slots level with the LEDs read as a second meter that never lights:
// the strip beside the meter is plain plate apart from the marks. (The
// picture's filtering leaves a faint dark fringe right at the strokes of the
// numbers; that close to ink is not counted.)
TEST_F (EditorFixture, NothingBesideTheMeterLooksLikeAnUnlitLight)
{
    auto& e = open();
    const auto plate = meterPlate (e);
    ASSERT_TRUE (plate.picture.isValid());

    const auto& strip = plate.strip;
    const auto at = [&] (int x, int y) { return luma (plate.picture.getPixelAt (x, y)); };

    std::vector<float> levels;
    for (int y = strip.getY(); y < strip.getBottom(); ++y)
        for (int x = strip.getX(); x < strip.getRight(); ++x)
            levels.push_back (at (x, y));
    std::nth_element (levels.begin(), levels.begin() + (long) levels.size() / 2, levels.end());
    const auto median = levels[levels.size() / 2];
    EXPECT_GT (median, 20.0f) << "the plate's face";

    constexpr int fringe = 3;
    const auto nearInk = [&] (int x, int y)
    {
        for (int v = y - fringe; v <= y + fringe; ++v)
            for (int u = x - fringe; u <= x + fringe; ++u)
                if (strip.contains (u, v) && at (u, v) > inkLevel)
                    return true;
        return false;
    };

    int dark = 0;
    juce::Point<int> first;
    for (int y = strip.getY(); y < strip.getBottom(); ++y)
        for (int x = strip.getX(); x < strip.getRight(); ++x)
            if (at (x, y) < median * 0.6f && ! nearInk (x, y) && dark++ == 0)
                first = { x, y };

    EXPECT_EQ (dark, 0) << "dark holes or slots on the plate beside the meter, the first at picture pixel "
                        << first.x << ", " << first.y;
}

// The level marks read like the knob scales' "0" and "100" (same height and
// brightness) and stand apart: between two numbers lies at least one LED
// row of clear plate, so each reads as belonging to its own tick.
TEST_F (EditorFixture, MeterMarksAreAsLegibleAsTheKnobNumbersAndStandApart)
{
    auto& e = open();
    const auto plate = meterPlate (e);
    ASSERT_TRUE (plate.picture.isValid());

    const auto& knob = EditorLayout::tubeMixKnob;
    const auto under = juce::Rectangle<int> (knob.x - 8, knob.y + knob.h - 1, knob.w + 24, 15) * pictureScale;
    const auto knobNumbers = inkRuns (plate.picture, under, inkLevel);
    ASSERT_EQ (knobNumbers.size(), 1u) << "the \"0\" and \"100\" under the TUBE knob";
    const auto reference = knobNumbers.front();

    std::vector<InkRun> marks;
    for (const auto& run : inkRuns (plate.picture, plate.strip, inkLevel))
        if (run.height() > tallestTick)
            marks.push_back (run);
    ASSERT_GE (marks.size(), 3u);

    for (const auto& mark : marks)
    {
        EXPECT_GE (mark.height(), reference.height() - 1) << "mark at picture row " << mark.top;
        EXPECT_GE (mark.peak, reference.peak - 15.0f) << "mark at picture row " << mark.top;
    }
    for (size_t i = 1; i < marks.size(); ++i)
        EXPECT_GE ((float) (marks[i].top - marks[i - 1].bottom), plate.ledPitch)
            << "marks at picture rows " << marks[i - 1].top << " and " << marks[i].top;
}
