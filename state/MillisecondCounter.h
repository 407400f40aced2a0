#pragma once

#include <juce_core/juce_core.h>

// juce::Time::getMillisecondCounter() wraps to 0 after 2^32 ms (49.7 days of
// uptime). Two readings are compared by their signed difference, which stays
// right across the wrap as long as they lie less than 24.8 days apart.
namespace MillisecondCounter
{
    // True when counter value a comes before b.
    constexpr bool isBefore (juce::uint32 a, juce::uint32 b) noexcept
    {
        return static_cast<juce::int32> (a - b) < 0;
    }

    // A deadline `ms` after `now`. 0 stands for "no deadline", so a deadline
    // that lands on 0 after the wrap moves on by one millisecond.
    constexpr juce::uint32 deadlineAfter (juce::uint32 now, juce::uint32 ms) noexcept
    {
        const auto deadline = now + ms;
        return deadline != 0 ? deadline : 1u;
    }

    // True while `deadline` (0: none) lies ahead of `now`.
    constexpr bool isPending (juce::uint32 now, juce::uint32 deadline) noexcept
    {
        return deadline != 0 && isBefore (now, deadline);
    }
}
