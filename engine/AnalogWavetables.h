#pragma once

#include <array>

// Four slow, smooth, zero-mean periodic waveforms of 2048 points that wobble
// the analog stage's bias and gain. Each peaks at exactly +1.0 and has an RMS
// of about 0.4; most of its energy lies in the first eight harmonics and it
// holds nothing above harmonic 490. Built once, on first use, from fixed
// seeds, so every instance and every run gets the same tables.
using AnalogWavetable = std::array<float, 2048>;

const std::array<AnalogWavetable, 4>& analogWavetables();
