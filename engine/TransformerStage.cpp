#include "engine/TransformerStage.h"

#include "engine/Saturate.h"

#include <cmath>

template <typename V>
void processTransformerStage (Frames<V> frames, int numSamples, bool fast, float drivePercent,
                              DspSmoothers::Linear& trafoOnSmoother, FilterPair& transformerPeak) noexcept
{
    const float w = juce::jlimit (0.5f, 1.5f, drivePercent / 100.0f);
    const float o = 1.85f * w;
    const float G = 1.0f / std::sqrt (o);
    const float inputScale = o * 0.966051f;

    auto peak = transformerPeak.take<V>();
    const bool ramping = trafoOnSmoother.isSmoothing();
    float m = trafoOnSmoother.getCurrentValue();

    for (int i = 0; i < numSamples; ++i)
    {
        if (ramping)
            m = trafoOnSmoother.getNextValue();

        const V x = frames.load (i);
        const V y = peak.process (G * saturate (inputScale * x, fast));
        frames.store (i, x + m * (y - x));
    }

    transformerPeak.put (peak);
}

template void processTransformerStage<float> (Frames<float>, int, bool, float, DspSmoothers::Linear&, FilterPair&) noexcept;
template void processTransformerStage<StereoFloat> (Frames<StereoFloat>, int, bool, float, DspSmoothers::Linear&, FilterPair&) noexcept;
