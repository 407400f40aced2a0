#pragma once

#include "engine/DspSmoothers.h"
#include "engine/FilterPair.h"

// The input transformer: a driven saturator whose output is scaled back by
// the square root of the drive, and a broad +1.5 dB bump at 90 Hz. The
// on/off smoother crossfades it with the clean signal, one step per sample.
// V is float for mono (channel 0) and StereoFloat for stereo; the filter
// pairs run in precision S.
template <typename V, typename S>
void processTransformerStage (Frames<V> frames, int numSamples, bool fast, float drivePercent,
                              DspSmoothers::Linear& trafoOnSmoother, FilterPair& transformerPeak) noexcept;
