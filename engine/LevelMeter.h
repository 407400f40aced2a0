#pragma once

// Peak of a block in dB full scale: 20 log10 of the largest magnitude, or
// exactly -100 for silence (a peak at or below 10^-12). Quieter but
// non-silent blocks report their true level, down to about -240 dB. A block
// whose peak is not finite reports -100.
float peakLevelDb (const float* samples, int numSamples) noexcept;
