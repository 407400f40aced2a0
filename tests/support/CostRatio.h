#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <limits>

// Whether an input costs no more than a comparable ordinary one, told by time
// on a machine that may be busy: the two run in turn, so that load falls on
// both alike, and each keeps its quickest run. A busy machine only makes runs
// slower, never quicker, so the quickest runs are the fairest comparison.
// Further rounds run only while the crafted input still looks too slow: one
// round settles it when all is well, and only a real fault (or a machine
// that stalled the crafted runs again and again) runs them all. The limits
// are for telling a cost that grows with the square of the input from one
// that grows with the input, not for fine differences.
namespace CostRatio
{
    struct Costs
    {
        double ordinaryMs = std::numeric_limits<double>::max();
        double craftedMs = std::numeric_limits<double>::max();
    };

    // The crafted input's quickest run is within `factor` times the ordinary
    // one's quickest plus `slackMs` (what a timer tick or a page fault adds
    // to a run of a few milliseconds).
    struct Limit
    {
        double factor = 3.0;
        double slackMs = 20.0;
        bool holds (const Costs& c) const { return c.craftedMs < factor * c.ordinaryMs + slackMs; }
    };

    template <typename Operation>
    double timeMs (Operation&& operation)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        operation();
        return juce::Time::getMillisecondCounterHiRes() - start;
    }

    // A run whose cost is the time of the whole operation.
    template <typename Operation>
    auto timed (Operation operation)
    {
        return [operation]() mutable { return timeMs (operation); };
    }

    // Each run is called once a round and answers what it cost, in
    // milliseconds (timed() makes one of an operation; a run that has to set
    // something up first times only its own part).
    template <typename OrdinaryRun, typename CraftedRun>
    Costs quickest (OrdinaryRun&& ordinary, CraftedRun&& crafted, Limit limit = {}, int maxRounds = 5)
    {
        Costs c;
        for (int round = 0; round < maxRounds; ++round)
        {
            c.ordinaryMs = std::min (c.ordinaryMs, ordinary());
            c.craftedMs = std::min (c.craftedMs, crafted());
            if (limit.holds (c))
                break;
        }
        return c;
    }
}
