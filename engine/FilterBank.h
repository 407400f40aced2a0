#pragma once

#include "engine/FilterPair.h"

#include <limits>

// The chain's seventeen IIR filter pairs with their designs. prepare()
// designs every pair for a sample rate; update() redesigns the fourteen
// signal-dependent pairs in place when the tone, tube or tape settings (or
// the rate) moved beyond their tolerances since the last design.
struct FilterBank
{
    // Which groups of designs an update remade: the three tone pairs, the two
    // tube pairs, the seven tape pairs that follow the tape amount, and (for
    // a new rate, with all the others) the top low-pass and the tape's split
    // high-pass, whose designs follow the rate alone.
    struct Redesigned
    {
        bool tone = false, tube = false, tape = false, rate = false;
        operator bool() const noexcept { return tone || tube || tape; }
    };

    FilterPair toneLowShelf, toneHighShelf, tonePeak;
    FilterPair tubeInputPeak, tubeOutputPeak;
    FilterPair tapeHeadBump;
    FilterPair topLowPass, dcBlocker;
    FilterPair tapeEmphasis, tapeDeEmphasis, tapeSplitHighPass;
    FilterPair tapeShelf4k, tapeShelf10k, tapeMidPeak, tapeNotch5k5, tapeLowEnd;
    FilterPair transformerPeak;

    // Inputs of the last design; NaN forces the next update to redesign.
    float cachedSampleRate = 0.0f;
    float cachedTone = std::numeric_limits<float>::quiet_NaN();
    float cachedTapeDrive = std::numeric_limits<float>::quiet_NaN();
    float cachedTape = std::numeric_limits<float>::quiet_NaN();
    float cachedTube = std::numeric_limits<float>::quiet_NaN();

    // Whether the pairs run in double precision, chosen by prepare() for the
    // rate (the top low-pass and the DC blocker always do; see the wet path).
    bool doublePrecision = false;

    // Up to this rate every design, rounded to single precision, keeps its
    // poles well inside the unit circle, even with its feedback coefficients
    // several float steps off, so the pairs run in float, the cheaper way.
    // Above it the low corners' poles come so close to z = 1 that a step or
    // two of rounding can put one of them outside: only double precision
    // places them reliably.
    static constexpr double singlePrecisionRateLimit = 50000.0;
    static bool runsInDoublePrecision (double sampleRate) noexcept { return sampleRate > singlePrecisionRateLimit; }

    // Zeroes every filter state and gives every pair a fresh design for the rate.
    void prepare (double sampleRate);
    void invalidateDesignCaches() noexcept;

    // tone is 0..100, tape and tube 0..1. A group is remade when one of its
    // own inputs (or the rate) moved beyond its tolerance: a group whose
    // inputs stand still keeps its design, which is what remaking it would
    // give. The previous design of every remade pair stays at hand for a
    // glide (FilterPair::takeGliding).
    Redesigned update (float sampleRate, float tone, float tapeDrive, float tape, float tube) noexcept;

    template <typename Fn>
    void forEachPair (Fn&& fn)
    {
        for (auto* p : { &toneLowShelf, &toneHighShelf, &tonePeak, &tubeInputPeak, &tubeOutputPeak, &tapeHeadBump,
                         &topLowPass, &dcBlocker, &tapeEmphasis, &tapeDeEmphasis, &tapeSplitHighPass, &tapeShelf4k,
                         &tapeShelf10k, &tapeMidPeak, &tapeNotch5k5, &tapeLowEnd, &transformerPeak })
            fn (*p);
    }
};
