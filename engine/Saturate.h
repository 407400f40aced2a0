#pragma once

#include "engine/StereoFloat.h"

#include <cmath>

// The one shaper of the chain. The fast form is a rational approximation of
// tanh that reaches exactly ±1 at |x| ≥ 3; the other is tanh itself.
template <typename V>
inline V saturate (V x, bool fast) noexcept
{
    if (! fast)
        return perLane (x, [] (float v) { return std::tanh (v); });

    const V t = vclamp (-3.0f, 3.0f, x);
    const V t2 = t * t;
    return t * (27.0f + t2) / (27.0f + 9.0f * t2);
}
