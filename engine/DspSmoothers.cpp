#include "engine/DspSmoothers.h"

#include "engine/CutFilterRanges.h"
#include "engine/DspCurves.h"

namespace
{
    struct Targets
    {
        float mix, tube, tape, inputGain, outputGain, hpfCutoff, lpfCutoff, hpfOn, lpfOn, tone, trafoOn, limiterOn;
    };

    Targets targetsFor (const DspParameters& p, double sampleRate)
    {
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

void DspSmoothers::prepare (double fs, const DspParameters& params)
{
    // Ramp times are single-precision constants, except the two on/off fades
    // of the cut filters, which use the double value.
    auto single = [fs] (float seconds) { return rampSteps (fs, (double) seconds); };

    const auto t = targetsFor (params, fs);
    struct Setup { Linear& smoother; int steps; float value; };
    for (auto s : { Setup { mixSmoother, single (0.02f), t.mix },
                    Setup { tubeSmoother, single (0.02f), t.tube },
                    Setup { tapeSmoother, single (0.02f), t.tape },
                    Setup { inputGainSmoother, single (0.02f), t.inputGain },
                    Setup { outputGainSmoother, single (0.02f), t.outputGain },
                    Setup { hpfCutoffSmoother, single (0.04f), t.hpfCutoff },
                    Setup { lpfCutoffSmoother, single (0.025f), t.lpfCutoff },
                    Setup { hpfOnSmoother, rampSteps (fs, 0.04), t.hpfOn },
                    Setup { lpfOnSmoother, rampSteps (fs, 0.03), t.lpfOn },
                    Setup { toneSmoother, single (0.02f), t.tone },
                    Setup { trafoOnSmoother, single (0.01f), t.trafoOn },
                    Setup { limiterOnSmoother, single (0.023f), t.limiterOn } })
    {
        s.smoother.reset (s.steps);
        s.smoother.setCurrentAndTargetValue (s.value);
    }
    limiterReleaseSmoother.reset (single (0.023f));
}

void DspSmoothers::setTargets (const DspParameters& p, float sampleRate) noexcept
{
    const auto t = targetsFor (p, sampleRate);
    inputGainSmoother.setTargetValue (t.inputGain);
    outputGainSmoother.setTargetValue (t.outputGain);
    // A cut filter that is switched off keeps its last cutoff while it fades out.
    if (isHpfOn (p.outLowCutFreq))
        hpfCutoffSmoother.setTargetValue (t.hpfCutoff);
    if (isLpfOn (p.outHighCutFreq))
        lpfCutoffSmoother.setTargetValue (t.lpfCutoff);
    hpfOnSmoother.setTargetValue (t.hpfOn);
    lpfOnSmoother.setTargetValue (t.lpfOn);
    toneSmoother.setTargetValue (t.tone);
    tubeSmoother.setTargetValue (t.tube);
    tapeSmoother.setTargetValue (t.tape);
    trafoOnSmoother.setTargetValue (t.trafoOn);
    mixSmoother.setTargetValue (t.mix);
    limiterOnSmoother.setTargetValue (t.limiterOn);
}

void DspSmoothers::settleOnTargets() noexcept
{
    for (auto* s : { &mixSmoother, &tubeSmoother, &tapeSmoother, &inputGainSmoother, &outputGainSmoother,
                     &hpfCutoffSmoother, &lpfCutoffSmoother, &hpfOnSmoother, &lpfOnSmoother, &toneSmoother,
                     &trafoOnSmoother, &limiterOnSmoother })
        s->setCurrentAndTargetValue (s->getTargetValue());
}
