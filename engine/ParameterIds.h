#pragma once

#include <array>

// The parameter ids are the strings every subsystem addresses a parameter by:
// host automation, the state tree, preset files and the editor.
namespace ParamIds
{
    inline constexpr const char* bypassOn       = "bypassOn";
    inline constexpr const char* inputGain      = "inputGain";
    inline constexpr const char* outputGain     = "outputGain";
    inline constexpr const char* trafoOn        = "trafoOn";
    inline constexpr const char* outLowCutFreq  = "outLowCutFreq";
    inline constexpr const char* outHighCutFreq = "outHighCutFreq";
    inline constexpr const char* globalMix      = "globalMix";
    inline constexpr const char* clipMode       = "clipMode";
    inline constexpr const char* toneTilt       = "toneTilt";
    inline constexpr const char* tubeMix        = "tubeMix";
    inline constexpr const char* tapeMix        = "tapeMix";

    constexpr int numParameters = 11;
    constexpr int numTracked = 10;

    // Host order: the order of the layout, which is also the index of the
    // processor's raw-value cache.
    inline constexpr std::array<const char*, numParameters> hostOrder {
        bypassOn, inputGain, outputGain, trafoOn, outLowCutFreq, outHighCutFreq,
        globalMix, clipMode, toneTilt, tubeMix, tapeMix
    };

    // Every parameter but bypass, in the order that indexes every slot baseline.
    inline constexpr std::array<const char*, numTracked> tracked {
        inputGain, toneTilt, outputGain, tubeMix, tapeMix, clipMode, trafoOn,
        globalMix, outLowCutFreq, outHighCutFreq
    };

    // Indices into the raw-value cache (host order).
    enum RawIndex
    {
        rawBypassOn, rawInputGain, rawOutputGain, rawTrafoOn, rawOutLowCutFreq, rawOutHighCutFreq,
        rawGlobalMix, rawClipMode, rawToneTilt, rawTubeMix, rawTapeMix
    };
}
