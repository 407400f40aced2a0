/*
 * Turns the block's parameters into smoother targets and drives the ramps. Both startOn and
 * setTargets take their values from targetsFor, so a jump and a ramp end on the same numbers. Call
 * prepare first, as it sets the ramp lengths; startOn then places the smoothers without a ramp,
 * and setTargets lets them glide from block to block.
 */
#include "engine/DspSmoothers.h"

#include "engine/CutFilterRanges.h"
#include "engine/DspCurves.h"

namespace
{
    struct Targets
    {
        // The initialiser in targetsFor fills these by position. They are all floats, so a swapped
        // pair would compile without complaint.
        float mix, tube, tape, inputGain, outputGain, hpfCutoff, lpfCutoff, hpfOn, lpfOn, tone, trafoOn, limiterOn;
    };

    Targets targetsFor (const DspParameters& p, double sampleRate)
    {
        // Percentages become 0 to 1, decibels become linear gains and switches become 0 or 1, so
        // that switching can fade. Bypass has no smoother of its own: mixTarget gives 0 while
        // bypassed.
        return { p.mixTarget(),
                 p.tubeMix / 100.0f,
                 p.tapeMix / 100.0f,
                 gainFromDb (p.inputGain),
                 gainFromDb (p.outputGain),
                 hpfCutoffForDsp (p.outLowCutFreq),
                 lpfCutoffForDsp (p.outHighCutFreq, sampleRate),
                 isHpfOn (p.outLowCutFreq) ? 1.0f : 0.0f,
                 isLpfOn (p.outHighCutFreq) ? 1.0f : 0.0f,
                 p.toneTilt,
                 p.trafoOn > 0.5f ? 1.0f : 0.0f,
                 p.limiterMode() != 0 ? 1.0f : 0.0f };
    }
}

// The precision matters because rampSteps rounds down. At 48 kHz, 0.04f is slightly below 0.04 and
// gives 1919 steps, while the double gives 1920.
void DspSmoothers::prepare (double fs)
{
    // Ramp times are single-precision constants, except the two on/off fades
    // of the cut filters, which use the double value.
    auto single = [fs] (float seconds) { return rampSteps (fs, (double) seconds); };

    // The reference lets the loop reset the member itself, although s is a copy of the list entry.
    struct Setup { Linear& smoother; int steps; };
    for (auto s : { Setup { mixSmoother, single (0.02f) },
                    Setup { tubeSmoother, single (0.02f) },
                    Setup { tapeSmoother, single (0.02f) },
                    Setup { inputGainSmoother, single (0.02f) },
                    Setup { outputGainSmoother, single (0.02f) },
                    Setup { hpfCutoffSmoother, single (0.04f) },
                    Setup { lpfCutoffSmoother, single (0.025f) },
                    Setup { hpfOnSmoother, rampSteps (fs, 0.04) },
                    Setup { lpfOnSmoother, rampSteps (fs, 0.03) },
                    Setup { toneSmoother, single (0.02f) },
                    Setup { trafoOnSmoother, single (0.01f) },
                    Setup { limiterOnSmoother, single (0.023f) },
                    Setup { limiterReleaseSmoother, single (0.023f) } })
        s.smoother.reset (s.steps);
}

// Unlike setTargets, this also places the cutoff of a filter that is off: 10 Hz for the high-pass,
// 20 kHz or the rate's cap for the low-pass. A filter switched on later glides from there.
void DspSmoothers::startOn (const DspParameters& params, double fs) noexcept
{
    const auto t = targetsFor (params, fs);
    struct Start { Linear& smoother; float value; };
    for (auto s : { Start { mixSmoother, t.mix },
                    Start { tubeSmoother, t.tube },
                    Start { tapeSmoother, t.tape },
                    Start { inputGainSmoother, t.inputGain },
                    Start { outputGainSmoother, t.outputGain },
                    Start { hpfCutoffSmoother, t.hpfCutoff },
                    Start { lpfCutoffSmoother, t.lpfCutoff },
                    Start { hpfOnSmoother, t.hpfOn },
                    Start { lpfOnSmoother, t.lpfOn },
                    Start { toneSmoother, t.tone },
                    Start { trafoOnSmoother, t.trafoOn },
                    Start { limiterOnSmoother, t.limiterOn } })
        s.smoother.setCurrentAndTargetValue (s.value);
}

void DspSmoothers::setTargets (const DspParameters& p, float sampleRate) noexcept
{
    // Setting an unchanged target leaves a running ramp alone, so this can be repeated for each
    // block.
    const auto t = targetsFor (p, sampleRate);
    inputGainSmoother.setTargetValue (t.inputGain);
    outputGainSmoother.setTargetValue (t.outputGain);
    // A cut filter that is switched off keeps its last cutoff while it fades out.
    if (isHpfOn (p.outLowCutFreq))
        hpfCutoffSmoother.setTargetValue (t.hpfCutoff);
    // An off value would translate to the top cutoff, and without this test the filter would sweep
    // upwards while it fades out.
    if (isLpfOn (p.outHighCutFreq))
        lpfCutoffSmoother.setTargetValue (t.lpfCutoff);
    hpfOnSmoother.setTargetValue (t.hpfOn);
    lpfOnSmoother.setTargetValue (t.lpfOn);
    toneSmoother.setTargetValue (t.tone);
    tubeSmoother.setTargetValue (t.tube);
    tapeSmoother.setTargetValue (t.tape);
    trafoOnSmoother.setTargetValue (t.trafoOn);
    mixSmoother.setTargetValue (t.mix);
    // Every mode but 0 has the target 1, so changing between two active modes starts no fade here.
    limiterOnSmoother.setTargetValue (t.limiterOn);
}
