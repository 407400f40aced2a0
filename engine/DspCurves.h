#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// Small shared laws of the DSP chain: gain rules, ramp lengths, one-pole
// coefficients, the drive curves of tube and tape, and the limiter release.

// 10^(dB/20), and 0 at or below -100 dB.
inline float gainFromDb (float dB) noexcept
{
    return juce::Decibels::decibelsToGain (dB, -100.0f);
}

// Number of steps of a linear ramp of the given length: floor(fs × t).
int rampSteps (double sampleRate, double seconds) noexcept;

// exp(-1 / (fs × t)), in single precision.
float onePoleCoefficient (float sampleRate, float seconds) noexcept;

float driveShape (float x) noexcept;
float tapeDriveCurve (float x) noexcept;
float tubeDriveCurve (float x) noexcept;

// Release pole of the limiter: 10 ms for "AGGRO" (mode 2), 150 ms otherwise.
float limiterReleaseCoefficient (int clipMode, float sampleRate) noexcept;

// True when either value is not finite or they differ by more than the tolerance.
bool exceedsTolerance (float cached, float value, float tolerance) noexcept;

// The output high-pass cutoff kept below Nyquist the same way the low-pass
// is: a cutoff at or above half the sample rate makes the filter unstable.
float cappedHpfCutoff (float value, double sampleRate) noexcept;
