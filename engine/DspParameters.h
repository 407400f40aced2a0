#pragma once

#include "engine/ParameterIds.h"

#include <array>
#include <atomic>
#include <cstddef>

// The live parameter values as the audio thread sees them for one block:
// one atomic load each, taken once at the start of the block.
struct DspParameters
{
    float bypassOn = 0.0f;
    float inputGain = 0.0f;
    float outputGain = 0.0f;
    float trafoOn = 1.0f;
    float outLowCutFreq = 0.0f;
    float outHighCutFreq = 20001.0f;
    float globalMix = 100.0f;
    float clipMode = 1.0f;
    float toneTilt = 50.0f;
    float tubeMix = 0.0f;
    float tapeMix = 0.0f;

    static DspParameters read (const std::array<std::atomic<float>*, ParamIds::numParameters>& raw) noexcept
    {
        DspParameters p;
        auto load = [&raw] (ParamIds::RawIndex index, float& into)
        {
            if (auto* value = raw[(std::size_t) index])
                into = value->load (std::memory_order_relaxed);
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

    bool bypassed() const noexcept { return bypassOn > 0.5f; }
    int limiterMode() const noexcept { return (int) clipMode; }
    float mixTarget() const noexcept { return bypassed() ? 0.0f : globalMix / 100.0f; }
};
