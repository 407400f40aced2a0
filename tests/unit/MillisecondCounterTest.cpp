#include <gtest/gtest.h>

#include "editor/MillisecondCounter.h"

namespace
{
    using MillisecondCounter::deadlineAfter;
    using MillisecondCounter::msUntil;
    constexpr juce::uint32 top = 0xffffffffu;

    struct DeadlineCase { juce::uint32 deadline; juce::uint32 now; juce::uint32 left; };

    // A 200 ms deadline reads the same anywhere on the counter, across its
    // wrap too; one never set (0), or set long ago, reads as passed however
    // far the counter has run since, past half its range included.
    TEST (MillisecondCounter, DeadlinesAcrossTheWrapAndStaleOnes)
    {
        constexpr juce::uint32 window = 200;
        for (auto c : { DeadlineCase { 1200, 1000, 200 }, { 1200, 1199, 1 }, { 1200, 1200, 0 }, { 1200, 1201, 0 },
                        { 1200, 999, 0 },                                   // more than the window ahead: stale
                        { 149, top - 50, 200 }, { 149, top, 150 }, { 149, 0, 149 }, { 149, 148, 1 }, { 149, 149, 0 },
                        { top, top - 199, 199 }, { 1, top - 199, 0 },
                        { 0, 5, 0 }, { 0, top, 0 }, { 0, top - 150, 0 },       // never set
                        { 1200, 1200 + 0x80000010u, 0 }, { 1200, 1200 - 0x80000010u, 0 } })
        {
            EXPECT_EQ (msUntil (c.deadline, c.now, window), c.left) << c.deadline << " at " << c.now;
        }

        // Set where it would land on 0, a deadline still counts (for a
        // millisecond less), in a window as long as itself too.
        EXPECT_EQ (deadlineAfter (top - 199, 200), top);
        EXPECT_EQ (msUntil (deadlineAfter (top - 199, 200), top - 199, window), 199u);
        EXPECT_EQ (msUntil (deadlineAfter (top - 50, 200), top, window), 150u);
    }
}
