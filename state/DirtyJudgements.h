#pragma once

#include <atomic>
#include <thread>

// Dirty judgements (parameterChanged on any thread, the audio thread among
// them) that have passed the suppression check and not yet stored their
// result. An operation that raises the suppression before it rewrites the
// slot flags or names another active slot waits for these to end first:
// a judgement begun just before the suppression could otherwise store a flag
// judged against the slot that was active before, after the operation has
// restored it. Shared by every instance in the process; a wait lasts one
// judgement at most, and a judgement never waits.
namespace DirtyJudgements
{
    inline std::atomic<int> inFlight { 0 };

    // Held around a judgement, from before its suppression check.
    struct Scope
    {
        Scope() noexcept { inFlight.fetch_add (1); }
        ~Scope() { inFlight.fetch_sub (1); }
        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };

    // Called after raising the suppression (both sequentially consistent, so a
    // judgement either sees the suppression or is waited for).
    inline void waitForJudgementsInFlight()
    {
        while (inFlight.load() != 0)
            std::this_thread::yield();
    }
}
