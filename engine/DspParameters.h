#pragma once

#include "engine/ParameterIds.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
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

    // A value that is not a finite number leaves the field at its default
    // (the layout's), and every value is held to its parameter's range: the
    // DSP never sees a level, cutoff or mix that could make it silent or
    // non-finite, whatever reached the parameter.
    static DspParameters read (const std::array<std::atomic<float>*, ParamIds::numParameters>& raw) noexcept
    {
        DspParameters p;
        auto load = [&raw] (ParamIds::RawIndex index, float& into, float minimum, float maximum)
        {
            if (auto* value = raw[(std::size_t) index])
            {
                const auto v = value->load (std::memory_order_relaxed);
                if (std::isfinite (v))
                    into = std::clamp (v, minimum, maximum);
            }
        };
        load (ParamIds::rawBypassOn, p.bypassOn, 0.0f, 1.0f);
        load (ParamIds::rawInputGain, p.inputGain, -24.0f, 24.0f);
        load (ParamIds::rawOutputGain, p.outputGain, -24.0f, 24.0f);
        load (ParamIds::rawTrafoOn, p.trafoOn, 0.0f, 1.0f);
        load (ParamIds::rawOutLowCutFreq, p.outLowCutFreq, 0.0f, 20000.0f);
        load (ParamIds::rawOutHighCutFreq, p.outHighCutFreq, 10.0f, 20001.0f);
        load (ParamIds::rawGlobalMix, p.globalMix, 0.0f, 100.0f);
        load (ParamIds::rawClipMode, p.clipMode, 0.0f, 2.0f);
        load (ParamIds::rawToneTilt, p.toneTilt, 0.0f, 100.0f);
        load (ParamIds::rawTubeMix, p.tubeMix, 0.0f, 100.0f);
        load (ParamIds::rawTapeMix, p.tapeMix, 0.0f, 100.0f);
        return p;
    }

    bool bypassed() const noexcept { return bypassOn > 0.5f; }
    int limiterMode() const noexcept { return (int) clipMode; }
    float mixTarget() const noexcept { return bypassed() ? 0.0f : globalMix / 100.0f; }
};
