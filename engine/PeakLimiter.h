#pragma once

#include "engine/DspSmoothers.h"
#include "engine/StereoFloat.h"

#include <array>

// The output peak limiter: an instant-attack gain computer per channel that
// holds every peak at the threshold (-0.01 dBFS), a hard clip at the ceiling
// (-0.003 dBFS) as a safety net, and a release of 150 ms ("SAFE") or 10 ms
// ("AGGRO"). Its on/off smoother crossfades it with its input.
class PeakLimiter
{
public:
    static float threshold() noexcept;
    static float ceiling() noexcept;

    std::array<float, 2> limiterGain { 1.0f, 1.0f };
    float limiterReleaseCoeff = 0.0f;
    int clipModeCache = -1;

    // The release for the mode, with the release smoother on it.
    void startOn (int clipMode, float sampleRate, DspSmoothers::Linear& releaseSmoother) noexcept;

    // A new release when the mode or the rate changed since it was last computed.
    void followMode (int clipMode, float sampleRate, float designedSampleRate,
                     DspSmoothers::Linear& releaseSmoother) noexcept;

    // V is float for mono (channel 0) and StereoFloat for stereo.
    template <typename V>
    void process (Frames<V> frames, int numSamples,
                  DspSmoothers::Linear& onSmoother, DspSmoothers::Linear& releaseSmoother) noexcept;

    void resetGains() noexcept { limiterGain = { 1.0f, 1.0f }; }
};
