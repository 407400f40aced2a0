/*
 * Limits peaks with a gain that drops at once when a sample exceeds the threshold and climbs back
 * at a smoothed release rate. The clip mode and sample rate choose the release coefficient:
 * startOn() applies it immediately, while followMode() lets the smoother glide to it. process()
 * carries the gain from block to block and fades between dry and limited sound with the on
 * smoother.
 */
#include "engine/PeakLimiter.h"

#include "engine/DspCurves.h"

#include <cmath>

namespace
{
    const float limiterThreshold = std::pow (10.0f, -0.0005f); // -0.01 dBFS
    const float limiterCeiling = std::pow (10.0f, -0.00015f);  // -0.003 dBFS
}

float PeakLimiter::threshold() noexcept { return limiterThreshold; }
float PeakLimiter::ceiling() noexcept { return limiterCeiling; }

void PeakLimiter::startOn (int clipMode, float sampleRate, DspSmoothers::Linear& releaseSmoother) noexcept
{
    limiterReleaseCoeff = limiterReleaseCoefficient (clipMode, sampleRate);
    clipModeCache = clipMode;
    // Sets current value and target together, so the limiter starts without a glide from an older
    // coefficient.
    releaseSmoother.setCurrentAndTargetValue (limiterReleaseCoeff);
}

void PeakLimiter::followMode (int clipMode, float sampleRate, float designedSampleRate,
                              DspSmoothers::Linear& releaseSmoother) noexcept
{
    // Returning early keeps an unchanged mode from setting the smoother's target again on each
    // call; rates within half a hertz count as equal.
    if (clipMode == clipModeCache && std::abs (sampleRate - designedSampleRate) <= 0.5f)
        return;

    limiterReleaseCoeff = limiterReleaseCoefficient (clipMode, sampleRate);
    releaseSmoother.setTargetValue (limiterReleaseCoeff);
    clipModeCache = clipMode;
}

template <typename V>
void PeakLimiter::process (Frames<V> frames, int numSamples,
                           DspSmoothers::Linear& onSmoother, DspSmoothers::Linear& releaseSmoother) noexcept
{
    if (! isOnOrRamping (onSmoother))
    {
        resetGains();
        // The audio is left untouched, but both smoothers still advance by the block length so
        // that they keep time.
        onSmoother.skip (numSamples);
        releaseSmoother.skip (numSamples);
        return;
    }

    const V thr = splat<V> (limiterThreshold);
    const float ceil = limiterCeiling;
    const bool releaseRamping = releaseSmoother.isSmoothing();
    const bool onRamping = onSmoother.isSmoothing();
    V g = lanesOf<V> (limiterGain.data());

    // Instant attack to hold a peak at the threshold, smooth release.
    // thr / max(|x|, thr) is thr / |x| above the threshold and exactly 1 below it.
    auto limit = [&] (V x, float r)
    {
        const V target = thr / vmax (vabs (x), thr);
        // With r = 0.9, a gain of 0.5 and a target of 1, the gain goes to 0.55 and then 0.595. For
        // r between 0 and 1 it never passes the target, so the clamp below only has rounding to
        // catch.
        g = select (lessThan (target, g), target, (1.0f - r) * target + r * g);
        return vclamp (-ceil, ceil, g * x);
    };

    if (onRamping || releaseRamping)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // The gain is tracked during a fade as well, but the ceiling holds only once the fade
            // is complete.
            const float on = onRamping ? onSmoother.getNextValue() : onSmoother.getCurrentValue();
            const float r = releaseRamping ? releaseSmoother.getNextValue() : releaseSmoother.getCurrentValue();
            const V x = frames.load (i);
            const V y = limit (x, r);
            // Fully on, the limited sample itself: x + (y - x) could round a hot
            // input's sample back over the ceiling.
            frames.store (i, on >= 1.0f ? y : x + on * (y - x));
        }
    }
    else
    {
        // Settled fully on (a limiter settled off does not get here).
        const float r = releaseSmoother.getCurrentValue();
        jassert (onSmoother.getCurrentValue() >= 1.0f);
        for (int i = 0; i < numSamples; ++i)
            frames.store (i, limit (frames.load (i), r));
    }

    storeLanes (g, limiterGain.data());

    // A ramping release was already advanced sample by sample in the loop, so skipping here too
    // would count the block twice.
    if (! releaseRamping)
        releaseSmoother.skip (numSamples);
}

template void PeakLimiter::process<float> (Frames<float>, int, DspSmoothers::Linear&, DspSmoothers::Linear&) noexcept;
template void PeakLimiter::process<StereoFloat> (Frames<StereoFloat>, int, DspSmoothers::Linear&, DspSmoothers::Linear&) noexcept;
