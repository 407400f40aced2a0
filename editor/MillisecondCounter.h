#pragma once

#include <juce_core/juce_core.h>

// juce::Time::getMillisecondCounter() wraps to 0 after 2^32 ms (49.7 days of
// uptime). A deadline is read by how far it lies ahead of now, and only
// within the longest span it can have been set for: one set long ago lies
// "ahead" by far more than that and reads as passed, however long the
// counter has run since (a plain signed comparison would take it for the
// future again once the counter has run on by half its range). 0 stands for
// a deadline never set.
namespace MillisecondCounter
{
    // A deadline `ms` after `now`; one that would land on 0 (none) at the
    // wrap comes a millisecond earlier, still within any window of `ms`.
    constexpr juce::uint32 deadlineAfter (juce::uint32 now, juce::uint32 ms) noexcept
    {
        const auto deadline = now + ms;
        return deadline != 0 ? deadline : deadline - 1;
    }

    // The milliseconds from `now` to `deadline`: 0 once it has passed, for
    // none (0), and for a deadline more than `window` ms ahead, which no one
    // set.
    constexpr juce::uint32 msUntil (juce::uint32 deadline, juce::uint32 now, juce::uint32 window) noexcept
    {
        const auto remaining = deadline - now;
        return deadline != 0 && remaining <= window ? remaining : 0;
    }
}
