#include <gtest/gtest.h>

#include "tests/support/DspTestUtils.h"

namespace
{
    using namespace DspTest;

    constexpr double fs = 48000.0;

    // Small-signal gain (dB) of channel 0 for a tone through a processor with
    // these settings, measured over whole periods after the chain has settled.
    double gainDb (double frequency, std::initializer_list<Setting> settings, double sampleRate = fs, float amplitude = 0.001f)
    {
        auto p = prepared (sampleRate, 512, settings);
        const int n = (int) sampleRate; // one second
        auto audio = sine (frequency, sampleRate, n, amplitude);
        run (*p, audio, 512);
        const int periods = (int) std::floor (0.5 * frequency);
        const int length = (int) std::round (periods * sampleRate / frequency);
        return toDb (toneAmplitude (audio, 0, frequency, sampleRate, n - length, n) / amplitude);
    }

    // Everything that colours the sound switched off, limiter included.
    const std::initializer_list<Setting> plain { { "trafoOn", 0.0f }, { "clipMode", 0.0f } };

    double magnitudeDb (const FilterPair& pair, double frequency, double sampleRate)
    {
        return toDb (pair.design().getMagnitudeForFrequency (frequency, sampleRate));
    }

    TEST (DspResponse, PlainChainIsFlatInTheMidrange)
    {
        // Only the 10 Hz DC blocker, the top low-pass and the crossfeed (a stereo
        // tone picks up 0.001 of itself from the other side) remain.
        EXPECT_NEAR (gainDb (1000.0, plain), toDb (1.001), 0.01);
    }

    TEST (DspResponse, TransformerAddsItsSmallSignalGain)
    {
        const double off = gainDb (1000.0, plain);
        const double on = gainDb (1000.0, { { "trafoOn", 1.0f }, { "clipMode", 0.0f } });
        EXPECT_NEAR (on - off, 2.42, 0.02);
    }

    TEST (DspResponse, ToneTiltExtremesFollowTheirDesigns)
    {
        struct Case { float tone; double frequency; };
        for (auto c : { Case { 0.0f, 100.0 }, Case { 0.0f, 40.0 }, Case { 100.0f, 15000.0 }, Case { 100.0f, 1500.0 },
                        Case { 25.0f, 100.0 }, Case { 75.0f, 5000.0 } })
        {
            auto p = prepared (fs, 512, { { "toneTilt", c.tone } });
            auto warmUp = sine (c.frequency, fs, 4800, 0.001f);
            run (*p, warmUp, 512);
            const auto& f = p->dsp.filters;
            const double designed = magnitudeDb (f.toneLowShelf, c.frequency, fs) + magnitudeDb (f.toneHighShelf, c.frequency, fs)
                                  + magnitudeDb (f.tonePeak, c.frequency, fs);

            const double measured = gainDb (c.frequency, { { "toneTilt", c.tone }, { "trafoOn", 0.0f }, { "clipMode", 0.0f } })
                                  - gainDb (c.frequency, plain);
            EXPECT_NEAR (measured, designed, 0.05) << "tone " << c.tone << " at " << c.frequency << " Hz";
        }

        // The extremes themselves: +24 dB low shelf (half of it at its corner),
        // +12 dB high shelf with the +7.5 dB presence peak.
        EXPECT_NEAR (gainDb (20.0, { { "toneTilt", 0.0f }, { "trafoOn", 0.0f }, { "clipMode", 0.0f } }) - gainDb (20.0, plain), 23.0, 1.0);
        EXPECT_NEAR (gainDb (15000.0, { { "toneTilt", 100.0f }, { "trafoOn", 0.0f }, { "clipMode", 0.0f } }) - gainDb (15000.0, plain), 12.3, 0.5);
    }

    TEST (DspResponse, OutputCutFiltersAreThreeDecibelsDownAtTheirCutoff)
    {
        const double hp = gainDb (1000.0, { { "trafoOn", 0.0f }, { "clipMode", 0.0f }, { "outLowCutFreq", 1000.0f } }) - gainDb (1000.0, plain);
        const double lp = gainDb (1000.0, { { "trafoOn", 0.0f }, { "clipMode", 0.0f }, { "outHighCutFreq", 1000.0f } }) - gainDb (1000.0, plain);
        EXPECT_NEAR (hp, -3.0, 0.1);
        EXPECT_NEAR (lp, -3.0, 0.1);
        // An octave into the stop band: about -12 dB per octave.
        EXPECT_LT (gainDb (250.0, { { "trafoOn", 0.0f }, { "clipMode", 0.0f }, { "outLowCutFreq", 1000.0f } }), -22.0);
        EXPECT_LT (gainDb (4000.0, { { "trafoOn", 0.0f }, { "clipMode", 0.0f }, { "outHighCutFreq", 1000.0f } }), -22.0);
    }

    // At rates under 40 kHz the top of the high-pass range (20 kHz) lies above
    // Nyquist; the cutoff is held below it, like the low-pass's, and the filter
    // stays stable: nothing but the very top of the band gets through.
    TEST (DspResponse, HighPassAtTheTopOfItsRangeStaysStableAtLowRates)
    {
        for (double rate : { 8000.0, 16000.0, 22050.0, 32000.0, 44100.0 })
        {
            auto p = prepared (rate, 256, { { "outLowCutFreq", 20000.0f }, { "clipMode", 0.0f } });
            auto audio = sine (rate / 8.0, rate, (int) rate, 0.5f);
            run (*p, audio, 256);
            ASSERT_TRUE (allFinite (audio)) << rate;
            EXPECT_LT (peak (audio, (int) rate / 2), 0.05) << rate;
        }
    }

    TEST (DspResponse, InputAndOutputGainsAreExact)
    {
        EXPECT_NEAR (gainDb (1000.0, { { "trafoOn", 0.0f }, { "clipMode", 0.0f }, { "inputGain", -12.0f } }) - gainDb (1000.0, plain), -12.0, 0.01);
        EXPECT_NEAR (gainDb (1000.0, { { "trafoOn", 0.0f }, { "clipMode", 0.0f }, { "outputGain", 9.0f } }) - gainDb (1000.0, plain), 9.0, 0.01);
        EXPECT_NEAR (gainDb (1000.0, { { "trafoOn", 0.0f }, { "clipMode", 0.0f }, { "globalMix", 50.0f }, { "outputGain", 6.0f } })
                         - gainDb (1000.0, plain), toDb (0.5 + 0.5 * std::pow (10.0, 6.0 / 20.0)), 0.02);
    }

    TEST (DspResponse, CrossfeedLeaksAThousandthIntoTheOtherChannel)
    {
        auto p = prepared (fs, 512, plain);
        auto audio = sine (1000.0, fs, 48000, 0.5f);
        audio.clear (1, 0, audio.getNumSamples());
        run (*p, audio, 512);
        const double leak = toneAmplitude (audio, 1, 1000.0, fs, 24000, 48000) / toneAmplitude (audio, 0, 1000.0, fs, 24000, 48000);
        EXPECT_NEAR (leak, 0.001, 1.0e-5);
    }
}
