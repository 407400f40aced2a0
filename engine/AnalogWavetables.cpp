/*
 * Builds the four drift tables from a fixed spectrum with random phases. Each candidate goes
 * through an inverse FFT, is scaled to its peak and is tested, and the next seed is tried until
 * one passes. The first call to analogWavetables does all of this work and allocates memory, while
 * later calls only return the finished tables.
 */
#include "engine/AnalogWavetables.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
    // Must match the length of AnalogWavetable, since normaliseAndCheck writes one entry per
    // sample, and must be a power of two for the FFT.
    constexpr int tableSize = 2048;
    constexpr int highestHarmonic = 490;

    // Harmonic amplitudes fall as exp(-h / 110) / h^0.9: about 90 % of the
    // energy in harmonics 1 to 8, below 10^-4 of the peak from about 340 on.
    double harmonicAmplitude (int h)
    {
        return std::exp (-h / 110.0) / std::pow ((double) h, 0.9);
    }

    // Sum of the first 490 harmonics with random phases, by an inverse FFT
    // (radix 2, in place, double precision).
    std::vector<double> synthesise (juce::int64 seed)
    {
        std::vector<std::complex<double>> x ((size_t) tableSize);
        juce::Random random (seed);
        for (int h = 1; h <= highestHarmonic; ++h)
        {
            const double phase = juce::MathConstants<double>::twoPi * random.nextDouble();
            x[(size_t) h] = std::polar (harmonicAmplitude (h), phase);
            // The mirrored conjugate makes the transform's result real. Bin 0 stays zero, which
            // gives the waveform its zero mean.
            x[(size_t) (tableSize - h)] = std::conj (x[(size_t) h]);
        }

        // Bit-reversal reordering: j counts with its carry running down from the top bit, so i =
        // 1, 2, 3 gives j = 1024, 512, 1536. Testing i < j swaps each pair once, as a second swap
        // would undo the first.
        for (size_t i = 1, j = 0; i < x.size(); ++i)
        {
            size_t bit = x.size() >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (x[i], x[j]);
        }

        for (size_t length = 2; length <= x.size(); length <<= 1)
        {
            // The positive angle makes this the inverse transform. The usual division by the size
            // is left out because the peak normalisation sets the level.
            const auto step = std::polar (1.0, juce::MathConstants<double>::twoPi / (double) length);
            for (size_t start = 0; start < x.size(); start += length)
            {
                std::complex<double> w (1.0, 0.0);
                for (size_t k = 0; k < length / 2; ++k)
                {
                    const auto u = x[start + k];
                    const auto v = x[start + k + length / 2] * w;
                    x[start + k] = u + v;
                    x[start + k + length / 2] = u - v;
                    w *= step;
                }
            }
        }

        std::vector<double> samples ((size_t) tableSize);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = x[i].real();
        return samples;
    }

    // Normalised to a peak of exactly +1; accepted when the trough and the
    // RMS fall in the intended ranges.
    bool normaliseAndCheck (const std::vector<double>& x, AnalogWavetable& table)
    {
        // This is the highest positive value, not the largest magnitude, so the trough needs its
        // own test below.
        const double peak = *std::max_element (x.begin(), x.end());
        double sumSquares = 0.0;
        for (size_t i = 0; i < x.size(); ++i)
        {
            table[i] = (float) (x[i] / peak);
            sumSquares += (double) table[i] * table[i];
        }
        const float trough = *std::min_element (table.begin(), table.end());
        const double rms = std::sqrt (sumSquares / tableSize);
        return trough >= -0.88f && trough <= -0.79f && rms > 0.36 && rms < 0.44;
    }

    std::array<AnalogWavetable, 4> build()
    {
        std::array<AnalogWavetable, 4> tables {};
        juce::int64 seed = 0x51a7e;
        // The seed runs on from table to table, so no two tables start from the same one.
        for (auto& table : tables)
            while (! normaliseAndCheck (synthesise (seed++), table)) {}
        return tables;
    }
}

const std::array<AnalogWavetable, 4>& analogWavetables()
{
    static const auto tables = build();
    return tables;
}
