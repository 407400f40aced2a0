#include "engine/AnalogWavetables.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr int tableSize = 2048;
    constexpr int highestHarmonic = 490;

    // Harmonic amplitudes fall as exp(-h / 110) / h^0.9: about 90 % of the
    // energy in harmonics 1 to 8, below 10^-4 of the peak from about 340 on.
    double harmonicAmplitude (int h)
    {
        return std::exp (-h / 110.0) / std::pow ((double) h, 0.9);
    }

    std::vector<double> synthesise (juce::int64 seed)
    {
        std::vector<double> sine (tableSize), cosine (tableSize), x (tableSize, 0.0);
        for (int i = 0; i < tableSize; ++i)
        {
            const double angle = juce::MathConstants<double>::twoPi * i / tableSize;
            sine[(size_t) i] = std::sin (angle);
            cosine[(size_t) i] = std::cos (angle);
        }

        juce::Random random (seed);
        for (int h = 1; h <= highestHarmonic; ++h)
        {
            const double a = harmonicAmplitude (h);
            const double phase = juce::MathConstants<double>::twoPi * random.nextDouble();
            const double ca = a * std::cos (phase), sa = a * std::sin (phase);
            for (int n = 0; n < tableSize; ++n)
            {
                const auto j = (size_t) ((h * n) % tableSize);
                x[(size_t) n] += ca * sine[j] + sa * cosine[j];
            }
        }
        return x;
    }

    // Normalised to a peak of exactly +1; accepted when the trough and the
    // RMS fall in the intended ranges.
    bool normaliseAndCheck (const std::vector<double>& x, AnalogWavetable& table)
    {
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
