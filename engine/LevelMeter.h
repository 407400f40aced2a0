#pragma once

// Peak of a block in dB full scale: 20 log10 of the largest magnitude, or
// exactly -100 for silence (a peak at or below 10^-12). Quieter but
// non-silent blocks report their true level, down to about -240 dB. A block
// whose peak is not finite reports -100.
//
// A louder block reports its level up to the meter's top, +24 dBFS, and the
// top above it. Audio runs over full scale by a few dB, rarely by 20; a
// higher reading says nothing more on a meter whose top light stands at
// -0.5 dB, but keeps it lit while the shown level falls back from it, at
// 1.3 dB a tick of 16 ms: many seconds after a block holding 1e30 (+600 dB),
// which reaches the meter unchanged while the plug-in is bypassed.
constexpr float meterTopDb = 24.0f;
float peakLevelDb (const float* samples, int numSamples) noexcept;
