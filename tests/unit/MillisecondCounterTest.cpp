#include <gtest/gtest.h>

#include "state/MillisecondCounter.h"

namespace
{
    using namespace MillisecondCounter;
    constexpr juce::uint32 top = 0xffffffffu;

    struct WindowCase { juce::uint32 openedAt; juce::uint32 now; bool pending; };

    // A 200 ms window opened just before the counter wraps stays open across
    // the wrap and closes 200 ms later, as it does anywhere else.
    TEST (MillisecondCounter, WindowsAcrossTheWrap)
    {
        for (auto c : { WindowCase { 1000, 1000, true }, { 1000, 1199, true }, { 1000, 1200, false }, { 1000, 999, true },
                        { top - 50, top - 50, true }, { top - 50, top, true }, { top - 50, 0, true }, { top - 50, 148, true },
                        { top - 50, 149, false }, { top - 50, 5000, false }, { top - 199, top, true }, { top - 199, 1, false },
                        { top, 198, true }, { top, 199, false } })
        {
            const auto deadline = deadlineAfter (c.openedAt, 200);
            EXPECT_NE (deadline, 0u);
            EXPECT_EQ (isPending (c.now, deadline), c.pending) << c.openedAt << " " << c.now;
        }
        EXPECT_FALSE (isPending (top, 0));
        EXPECT_FALSE (isPending (5, 0));
        EXPECT_TRUE (isBefore (top, 0));
        EXPECT_FALSE (isBefore (0, top));
        EXPECT_EQ (deadlineAfter (top - 199, 200), 1u);
    }
}
