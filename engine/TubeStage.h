#pragma once

#include "engine/DspSmoothers.h"
#include "engine/FilterBank.h"
#include "engine/StereoFloat.h"

// The tube shaper: a presence peak into a driven saturator, blended with the
// clean signal by the drive, then a gentle dip at 5.5 kHz and a level trim.
// The amount comes from the tube smoother, stepped per sample while it ramps.
// V is float for mono (channel 0) and StereoFloat for stereo; the filter
// pairs run in precision S. With glide set, the two peaks glide from their
// previous designs to their current ones over the block.
template <typename V, typename S>
void processTubeStage (Frames<V> frames, int numSamples, bool fast,
                       DspSmoothers::Linear& tubeSmoother, FilterBank& filters, bool glide = false) noexcept;
