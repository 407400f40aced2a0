/*
 * Runs the tube shaper over a block in place, reading each frame and storing the result back over
 * it. The public entry turns the run-time glide flag into a template argument, so one of two
 * compiled loops does the work. Both peaks are taken from the bank before that loop and put back
 * after it, while the amount comes from the smoother, by sample or by block.
 */
#include "engine/TubeStage.h"

#include "engine/DspCurves.h"
#include "engine/Saturate.h"

namespace
{
    // The amount's laws, broadcast to every lane.
    template <typename V>
    struct TubeAmount
    {
        V drive, clean, inputDrive, level;

        // With a drive d of 0.5, clean is 0.5 and inputDrive is 6. The level follows u itself and
        // not the curve: u = 1 gives -10 dB, a gain of about 0.316.
        explicit TubeAmount (float u) noexcept
        {
            const float d = tubeDriveCurve (u);
            drive = splat<V> (d);
            clean = splat<V> (1.0f - d);
            inputDrive = splat<V> (1.0f + 10.0f * d);
            level = splat<V> (gainFromDb (-10.0f * u));
        }
    };

    // The clean share uses x from before the input peak, so that peak colours only the driven
    // share, while the output peak filters the sum of both. Both filters run even at zero drive,
    // which keeps their state following the signal.
    template <typename V, typename Filter>
    forcedinline V tubeSample (V x, const TubeAmount<V>& a, bool fast, Filter& inputPeak, Filter& outputPeak) noexcept
    {
        const V driven = saturate (inputPeak.process (x) * a.inputDrive, fast);
        return a.level * outputPeak.process (a.clean * x + a.drive * driven);
    }

    template <typename V, typename S, bool Glide>
    void runTubeStage (Frames<V> frames, int numSamples, bool fast,
                       DspSmoothers::Linear& tubeSmoother, FilterBank& filters) noexcept
    {
        auto inputPeak = takeFor<V, S, Glide> (filters.tubeInputPeak, numSamples);
        auto outputPeak = takeFor<V, S, Glide> (filters.tubeOutputPeak, numSamples);

        // Each getNextValue() call advances the ramp by one step, so it must be called exactly
        // once per sample. Once the ramp has ended, one set of amounts serves the whole block.
        if (tubeSmoother.isSmoothing())
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const TubeAmount<V> a (tubeSmoother.getNextValue());
                frames.store (i, tubeSample (frames.load (i), a, fast, inputPeak, outputPeak));
            }
        }
        else
        {
            const TubeAmount<V> a (tubeSmoother.getCurrentValue());
            for (int i = 0; i < numSamples; ++i)
                frames.store (i, tubeSample (frames.load (i), a, fast, inputPeak, outputPeak));
        }

        filters.tubeInputPeak.put (inputPeak);
        filters.tubeOutputPeak.put (outputPeak);
    }
}

template <typename V, typename S>
void processTubeStage (Frames<V> frames, int numSamples, bool fast,
                       DspSmoothers::Linear& tubeSmoother, FilterBank& filters, bool glide) noexcept
{
    if (glide)
        runTubeStage<V, S, true> (frames, numSamples, fast, tubeSmoother, filters);
    else
        runTubeStage<V, S, false> (frames, numSamples, fast, tubeSmoother, filters);
}

// The template's body exists only here, so a combination of V and S not listed below fails at link
// time.
template void processTubeStage<float, float> (Frames<float>, int, bool, DspSmoothers::Linear&, FilterBank&, bool) noexcept;
template void processTubeStage<StereoFloat, float> (Frames<StereoFloat>, int, bool, DspSmoothers::Linear&, FilterBank&, bool) noexcept;
template void processTubeStage<float, double> (Frames<float>, int, bool, DspSmoothers::Linear&, FilterBank&, bool) noexcept;
template void processTubeStage<StereoFloat, double> (Frames<StereoFloat>, int, bool, DspSmoothers::Linear&, FilterBank&, bool) noexcept;
