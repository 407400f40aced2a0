/*
 * Saturates each sample, filters the result through a peak filter and crossfades it with the dry
 * input in place, the smoothed on/off value setting the mix.
 */
#include "engine/TransformerStage.h"

#include "engine/Saturate.h"

#include <cmath>

template <typename V, typename S>
void processTransformerStage (Frames<V> frames, int numSamples, bool fast, float drivePercent,
                              DspSmoothers::Linear& trafoOnSmoother, FilterPair& transformerPeak) noexcept
{
    // Drive is held to 50..150 %, so 0 % still saturates: 100 % gives o = 1.85 and G of about
    // 0.74, 200 % stops at o = 2.775 and G of about 0.60.
    const float w = juce::jlimit (0.5f, 1.5f, drivePercent / 100.0f);
    const float o = 1.85f * w;
    const float G = 1.0f / std::sqrt (o);
    const float inputScale = o * 0.966051f;

    auto peak = transformerPeak.take<V, S>();
    const V gain = splat<V> (G), scale = splat<V> (inputScale);
    auto sample = [&] (V x, V m)
    {
        // The filter runs even at m = 0, so its state keeps following the signal.
        const V y = peak.process (gain * saturate (scale * x, fast));
        return x + m * (y - x);
    };

    if (trafoOnSmoother.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            // One smoother step per sample, shared by both channels.
            const V m = splat<V> (trafoOnSmoother.getNextValue());
            frames.store (i, sample (frames.load (i), m));
        }
    }
    else
    {
        const V m = splat<V> (trafoOnSmoother.getCurrentValue());
        for (int i = 0; i < numSamples; ++i)
            frames.store (i, sample (frames.load (i), m));
    }

    // Hands the advanced filter state back, so the next block continues from it.
    transformerPeak.put (peak);
}

template void processTransformerStage<float, float> (Frames<float>, int, bool, float, DspSmoothers::Linear&, FilterPair&) noexcept;
template void processTransformerStage<StereoFloat, float> (Frames<StereoFloat>, int, bool, float, DspSmoothers::Linear&, FilterPair&) noexcept;
template void processTransformerStage<float, double> (Frames<float>, int, bool, float, DspSmoothers::Linear&, FilterPair&) noexcept;
template void processTransformerStage<StereoFloat, double> (Frames<StereoFloat>, int, bool, float, DspSmoothers::Linear&, FilterPair&) noexcept;
