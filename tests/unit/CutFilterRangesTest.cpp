/*
 * Checks the mapping between normalised values, hertz, text and filter cutoffs for a high-pass and
 * a low-pass frequency parameter. Each has an OFF position outside its audible span: 0 for the
 * high-pass, 20001 for the low-pass. The tests take each conversion alone, then chain hertz to
 * normalised and back with snapping, and finish with the text and DSP helpers. They share no state
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include "engine/CutFilterRanges.h"

#include <cmath>

namespace
{
    // A table row: the input and the exact value expected after snapping. The first row in each
    // table names its type, which fixes the element type for the plain braces after it.
    struct Normalised { float normalised; float snappedHz; };

    // The framework snaps every value set through a parameter, so compare what
    // a host reaches: from0To1 followed by the snap.
    TEST (CutFilterRanges, NormalisedToSnappedHz)
    {
        const auto hpf = makeHpfRange();
        // OFF fills 0 to 0.02 and the other 0.98 carries the frequencies: linear from 10 to 200 Hz
        // over its first half, logarithmic to 20000 above. So 0.265 gives (0.265 - 0.02) / 0.98 =
        // 0.25, midway along the linear part, or 105 Hz. Inputs outside 0 to 1 land on the ends.
        for (auto c : { Normalised { 0.0f, 0.0f }, { 0.01f, 0.0f }, { 0.02f, 0.0f }, { 0.265f, 105.0f },
                        { 0.51f, 200.0f }, { 1.0f, 20000.0f }, { -3.0f, 0.0f }, { 7.0f, 20000.0f } })
            EXPECT_EQ (hpf.snapToLegalValue (hpf.convertFrom0to1 (c.normalised)), c.snappedHz) << "hpf n=" << c.normalised;

        const auto lpf = makeLpfRange();
        // Here OFF is at the top, from 0.98 inclusive, and the linear part runs from 10 to 2000
        // Hz.
        for (auto c : { Normalised { 0.0f, 10.0f }, { 0.245f, 1005.0f }, { 0.49f, 2000.0f }, { 0.5f, 2096.0f },
                        { 0.98f, 20001.0f }, { 0.99f, 20001.0f }, { 1.0f, 20001.0f } })
            EXPECT_EQ (lpf.snapToLegalValue (lpf.convertFrom0to1 (c.normalised)), c.snappedHz) << "lpf n=" << c.normalised;

        // Unsnapped, to test the curve itself: 0.5 / 0.98 = 0.5102, and 2000 * 10^(2 * 0.0102) is
        // about 2096.2.
        EXPECT_NEAR (lpf.convertFrom0to1 (0.5f), 2096.2f, 0.05f);
    }

    struct ToNormalised { float hz; float normalised; };

    TEST (CutFilterRanges, HzToNormalised)
    {
        const auto hpf = makeHpfRange();
        // 1000 Hz lies ln 5 / ln 100 = 0.3495 along the logarithmic half, so 0.02 + 0.98 * (0.5 +
        // 0.3495 / 2) = 0.68125. Values that round below 10 give 0, not a point inside the OFF
        // zone.
        for (auto c : { ToNormalised { 0.0f, 0.0f }, { 5.0f, 0.0f }, { 9.4f, 0.0f }, { 10.0f, 0.02f },
                        { 100.0f, 0.25211f }, { 1000.0f, 0.68125f }, { 20000.0f, 1.0f }, { 50000.0f, 1.0f } })
            EXPECT_NEAR (hpf.convertTo0to1 (c.hz), c.normalised, 1.0e-5f) << "hpf hz=" << c.hz;

        const auto lpf = makeLpfRange();
        for (auto c : { ToNormalised { 10.0f, 0.0f }, { 1000.0f, 0.24377f }, { 5000.0f, 0.68499f },
                        { 20000.0f, 0.98f }, { 20001.0f, 1.0f }, { 30000.0f, 1.0f } })
            EXPECT_NEAR (lpf.convertTo0to1 (c.hz), c.normalised, 1.0e-5f) << "lpf hz=" << c.hz;
    }

    // 10 Hz normalises onto the edge of the OFF zone, so a round trip through
    // the normalised interface switches the high-pass off; 9.5 rounds to 10 and
    // does the same, 10.5 rounds to 11 and stays on. The low-pass mirrors it.
    TEST (CutFilterRanges, RoundTripThroughNormalisedEdges)
    {
        const auto hpf = makeHpfRange();
        const auto hpfTrip = [&] (float hz) { return hpf.snapToLegalValue (hpf.convertFrom0to1 (hpf.convertTo0to1 (hz))); };
        EXPECT_EQ (hpfTrip (10.0f), 0.0f);
        EXPECT_EQ (hpfTrip (9.5f), 0.0f);
        EXPECT_EQ (hpfTrip (10.5f), 11.0f);
        EXPECT_EQ (hpfTrip (11.0f), 11.0f);

        const auto lpf = makeLpfRange();
        const auto lpfTrip = [&] (float hz) { return lpf.snapToLegalValue (lpf.convertFrom0to1 (lpf.convertTo0to1 (hz))); };
        // 20000 maps to exactly 0.98, where OFF begins, so it returns as 20001.
        EXPECT_EQ (lpfTrip (20000.0f), 20001.0f);
        EXPECT_EQ (lpfTrip (19999.0f), 19999.0f);
        EXPECT_EQ (lpfTrip (1000.0f), 1000.0f);

        // Every whole frequency that stays on survives the trip.
        for (int hz = 11; hz <= 20000; hz += 7)
        {
            // Exact equality holds because snapping to whole hertz absorbs the small float error
            // of the curve.
            ASSERT_EQ (hpfTrip ((float) hz), (float) hz);
            if (hz < 20000)
            {
                ASSERT_EQ (lpfTrip ((float) hz), (float) hz);
            }
        }
    }

    struct Text { float value; const char* hpf; const char* lpf; };

    TEST (CutFilterRanges, ValueToText)
    {
        for (auto c : { Text { 0.0f, "OFF", "10" }, { 9.4f, "OFF", "9" }, { 10.0f, "10", "10" },
                        { 440.0f, "440", "440" }, { 20000.0f, "20000", "20000" }, { 20001.0f, "20001", "OFF" } })
        {
            // The text follows the value without clamping: the high-pass shows 20001 as a number,
            // as only the low-pass reads it as OFF.
            EXPECT_EQ (hpfValueToText (c.value, 0), c.hpf) << c.value;
            if (c.value >= 10.0f)
            {
                EXPECT_EQ (lpfValueToText (c.value, 0), c.lpf) << c.value;
            }
        }
        // Whole numbers round halfway cases to even when they become text.
        EXPECT_EQ (hpfValueToText (440.5f, 4), "440");
        // 441.5 goes up because 442 is the even neighbour, while 440.5 goes down to 440.
        EXPECT_EQ (hpfValueToText (441.5f, 4), "442");
    }

    struct Entry { const char* text; float hpf; float lpf; };

    TEST (CutFilterRanges, TextEntry)
    {
        // Unreadable text counts as 0, which is OFF for the high-pass but is raised to 10 for the
        // low-pass. 20000.6 is limited to 20000 by one and becomes OFF in the other.
        for (auto c : { Entry { "OFF", 0.0f, 20001.0f }, { "off", 0.0f, 20001.0f }, { " oFf ", 0.0f, 20001.0f },
                        { " Off ", 0.0f, 20001.0f }, { "5", 0.0f, 10.0f }, { "30000", 20000.0f, 20001.0f },
                        { "abc", 0.0f, 10.0f }, { "", 0.0f, 10.0f }, { "440.6", 441.0f, 441.0f },
                        { "  1000 Hz", 1000.0f, 1000.0f }, { "9.5", 10.0f, 10.0f }, { "20000", 20000.0f, 20000.0f },
                        { "20000.6", 20000.0f, 20001.0f },
                        // Text that reads as a non-finite number gives the sentinel.
                        { "nan", 0.0f, 20001.0f }, { "inf", 0.0f, 20001.0f }, { "-inf", 0.0f, 20001.0f },
                        { "1e39", 0.0f, 20001.0f } })
        {
            EXPECT_EQ (hpfTextToValue (c.text), c.hpf) << "hpf '" << c.text << "'";
            EXPECT_EQ (lpfTextToValue (c.text), c.lpf) << "lpf '" << c.text << "'";
        }
    }

    TEST (CutFilterRanges, DspHelpers)
    {
        EXPECT_FALSE (isHpfOn (0.0f));
        EXPECT_FALSE (isHpfOn (9.4f));
        EXPECT_TRUE (isHpfOn (9.5f));
        EXPECT_TRUE (isLpfOn (20000.0f));
        EXPECT_FALSE (isLpfOn (20001.0f));
        EXPECT_FALSE (isHpfOn (std::nanf ("")));
        EXPECT_FALSE (isLpfOn (std::nanf ("")));

        // OFF still yields a usable cutoff, the lowest one.
        EXPECT_EQ (hpfCutoffForDsp (0.0f), 10.0f);
        EXPECT_EQ (hpfCutoffForDsp (123.4f), 123.0f);
        EXPECT_EQ (hpfCutoffForDsp (50000.0f), 20000.0f);
        EXPECT_EQ (lpfCutoffForDsp (30000.0f, 44100.0), 20000.0f);
        // The cutoff is also capped at 0.49 of the sample rate: 0.49 * 32000 = 15680. At 44100
        // that cap is 21609, so the 20000 limit applies first.
        EXPECT_EQ (lpfCutoffForDsp (19000.0f, 32000.0), 15680.0f);
        EXPECT_EQ (lpfCutoffForDsp (5.0f, 48000.0), 10.0f);
        // NaN counts as OFF, which yields the highest cutoff, 20000.
        EXPECT_EQ (lpfCutoffForDsp (std::nanf (""), 48000.0), 20000.0f);

        EXPECT_EQ (snapHpfValue (99.6f), 100.0f);
        EXPECT_EQ (snapLpfValue (99.6f), 100.0f);
        EXPECT_EQ (snapLpfValue (3.0f), 10.0f);
        EXPECT_EQ (snapLpfValue (20000.5f), 20001.0f);
        EXPECT_EQ (snapHpfValue (std::nanf ("")), 0.0f);
    }
}
