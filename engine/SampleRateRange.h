#pragma once

// The sample rates the engine runs at, stated here and nowhere else.
// prepareToPlay takes a rate in this range as it is and runs at the fallback
// rate for any other (zero, negative, NaN, infinite or absurd; no working
// host sends one).
//
// The range is what every formula of the engine carries, and the DSP tests
// check it at both ends and between: every filter design keeps its poles
// inside the unit circle, every one-pole coefficient lies strictly between
// 0 and 1, and the limiter and the tape compressor release fully after a
// burst. Beyond it they stop doing so one by one: from about 1e8 Hz the
// release coefficients round so close to 1 in single precision that a
// release stops part of the way (the limiter held at -6 or -12 dB for
// good), and below 8 kHz the high-frequency loss's approximated exponential
// strays far from the exponential it stands for.
namespace SampleRateRange
{
    constexpr double lowest = 8000.0;
    constexpr double highest = 768000.0;
    constexpr double fallback = 44100.0;

    constexpr bool accepts (double rate) noexcept { return rate >= lowest && rate <= highest; }
}
