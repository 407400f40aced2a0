#pragma once

#include "engine/ParameterIds.h"
#include "engine/ParameterRanges.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>

// The live parameter values as the audio thread sees them for one block:
// one atomic load each, taken once at the start of the block.
struct DspParameters
{
    float bypassOn = ParamRanges::defaultOf (ParamIds::rawBypassOn);
    float inputGain = ParamRanges::defaultOf (ParamIds::rawInputGain);
    float outputGain = ParamRanges::defaultOf (ParamIds::rawOutputGain);
    float trafoOn = ParamRanges::defaultOf (ParamIds::rawTrafoOn);
    float outLowCutFreq = ParamRanges::defaultOf (ParamIds::rawOutLowCutFreq);
    float outHighCutFreq = ParamRanges::defaultOf (ParamIds::rawOutHighCutFreq);
    float globalMix = ParamRanges::defaultOf (ParamIds::rawGlobalMix);
    float clipMode = ParamRanges::defaultOf (ParamIds::rawClipMode);
    float toneTilt = ParamRanges::defaultOf (ParamIds::rawToneTilt);
    float tubeMix = ParamRanges::defaultOf (ParamIds::rawTubeMix);
    float tapeMix = ParamRanges::defaultOf (ParamIds::rawTapeMix);

    // The host's own bypass (the one a format adapter adds beside bypassOn)
    // is on for this block: it bypasses as bypassOn does.
    bool hostBypassed = false;

    // A value that is not a finite number leaves the field at its default,
    // and every value is held to its parameter's range: the DSP never sees a
    // level, cutoff or mix that could make it silent or non-finite, whatever
    // reached the parameter.
    static DspParameters read (const std::array<std::atomic<float>*, ParamIds::numParameters>& raw) noexcept
    {
        DspParameters p;
        auto load = [&raw] (ParamIds::RawIndex index, float& into)
        {
            if (auto* value = raw[(std::size_t) index])
            {
                const auto v = value->load (std::memory_order_relaxed);
                if (std::isfinite (v))
                    into = std::clamp (v, ParamRanges::of (index).minimum, ParamRanges::of (index).maximum);
            }
        };
        load (ParamIds::rawBypassOn, p.bypassOn);
        load (ParamIds::rawInputGain, p.inputGain);
        load (ParamIds::rawOutputGain, p.outputGain);
        load (ParamIds::rawTrafoOn, p.trafoOn);
        load (ParamIds::rawOutLowCutFreq, p.outLowCutFreq);
        load (ParamIds::rawOutHighCutFreq, p.outHighCutFreq);
        load (ParamIds::rawGlobalMix, p.globalMix);
        load (ParamIds::rawClipMode, p.clipMode);
        load (ParamIds::rawToneTilt, p.toneTilt);
        load (ParamIds::rawTubeMix, p.tubeMix);
        load (ParamIds::rawTapeMix, p.tapeMix);
        return p;
    }

    bool bypassed() const noexcept { return bypassOn > 0.5f || hostBypassed; }
    int limiterMode() const noexcept { return (int) clipMode; }
    float mixTarget() const noexcept { return bypassed() ? 0.0f : globalMix / 100.0f; }
};
