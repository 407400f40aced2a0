#include "engine/TubeStage.h"

#include "engine/DspCurves.h"
#include "engine/Saturate.h"

namespace
{
    struct TubeAmount
    {
        float drive, level;
        explicit TubeAmount (float u) noexcept : drive (tubeDriveCurve (u)), level (gainFromDb (-10.0f * u)) {}
    };
}

template <typename V>
void processTubeStage (Frames<V> frames, int numSamples, bool fast,
                       DspSmoothers::Linear& tubeSmoother, FilterBank& filters) noexcept
{
    auto inputPeak = filters.tubeInputPeak.take<V>();
    auto outputPeak = filters.tubeOutputPeak.take<V>();

    const bool ramping = tubeSmoother.isSmoothing();
    TubeAmount a (tubeSmoother.getCurrentValue());

    for (int i = 0; i < numSamples; ++i)
    {
        if (ramping)
            a = TubeAmount (tubeSmoother.getNextValue());

        const V x = frames.load (i);
        const V driven = saturate (inputPeak.process (x) * (1.0f + 10.0f * a.drive), fast);
        frames.store (i, a.level * outputPeak.process ((1.0f - a.drive) * x + a.drive * driven));
    }

    filters.tubeInputPeak.put (inputPeak);
    filters.tubeOutputPeak.put (outputPeak);
}

template void processTubeStage<float> (Frames<float>, int, bool, DspSmoothers::Linear&, FilterBank&) noexcept;
template void processTubeStage<StereoFloat> (Frames<StereoFloat>, int, bool, DspSmoothers::Linear&, FilterBank&) noexcept;
