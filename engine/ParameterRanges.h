#pragma once

#include "engine/CutFilterRanges.h"
#include "engine/ParameterIds.h"

#include <array>
#include <cstddef>

// The plain range and default of every parameter, in host order: the layout
// makes the parameters from them, and the engine holds every value it reads
// to them.
namespace ParamRanges
{
    struct Plain
    {
        float minimum, maximum, defaultValue;
    };

    inline constexpr std::array<Plain, ParamIds::numParameters> plain { {
        { 0.0f, 1.0f, 0.0f },                                                  // bypassOn
        { -24.0f, 24.0f, 0.0f },                                               // inputGain
        { -24.0f, 24.0f, 0.0f },                                               // outputGain
        { 0.0f, 1.0f, 1.0f },                                                  // trafoOn
        { CutFilter::hpfOffValue, CutFilter::maxOnHz, CutFilter::hpfOffValue }, // outLowCutFreq
        { CutFilter::minOnHz, CutFilter::lpfOffValue, CutFilter::lpfOffValue }, // outHighCutFreq
        { 0.0f, 100.0f, 100.0f },                                              // globalMix
        { 0.0f, 2.0f, 1.0f },                                                  // clipMode
        { 0.0f, 100.0f, 50.0f },                                               // toneTilt
        { 0.0f, 100.0f, 0.0f },                                                // tubeMix
        { 0.0f, 100.0f, 0.0f },                                                // tapeMix
    } };

    constexpr const Plain& of (ParamIds::RawIndex index) { return plain[(std::size_t) index]; }
    constexpr float defaultOf (ParamIds::RawIndex index) { return of (index).defaultValue; }
}
