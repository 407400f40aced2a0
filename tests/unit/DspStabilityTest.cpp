#include <gtest/gtest.h>

#include "engine/CutFilterRanges.h"
#include "engine/DspCurves.h"
#include "engine/SampleRateRange.h"
#include "tests/support/DspTestUtils.h"

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace
{
    using namespace DspTest;

    // Every rate a host may run the plug-in at, from the lowest the engine
    // accepts to the highest.
    constexpr double hostRates[] = { SampleRateRange::lowest, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0,
                                     176400.0, 192000.0, 352800.0, 384000.0, 705600.0, SampleRateRange::highest };

    // Every pole of every recursive filter keeps at least this distance from
    // the unit circle. The slowest design, the 10 Hz DC blocker at 768 kHz,
    // has its poles about 5.8e-5 inside it.
    constexpr long double poleMargin = 1.0e-5L;

    // Largest pole magnitude of a second-order section with the (normalised)
    // feedback coefficients a1 and a2.
    long double largestPole (long double a1, long double a2)
    {
        const long double disc = a1 * a1 - 4.0L * a2;
        if (disc < 0.0L)
            return std::sqrt (a2); // a complex pair: |p|² = a2
        const long double root = std::sqrt (disc);
        return std::max (std::abs ((-a1 + root) / 2.0L), std::abs ((-a1 - root) / 2.0L));
    }

    // x moved by the given number of float steps (ulps), up or down.
    float stepped (float x, int steps)
    {
        for (int i = 0; i < std::abs (steps); ++i)
            x = std::nextafter (x, steps > 0 ? std::numeric_limits<float>::max() : std::numeric_limits<float>::lowest());
        return x;
    }

    // Where the bank runs in single precision, a design must keep its margin
    // with each feedback coefficient up to this many float steps off its
    // rounded value, eight times the rounding's own error: the rate limit of
    // single precision then holds by a margin, not by how one rounding fell.
    // (Near that limit a low corner's poles are a pair of complex poles so
    // close to z = 1 that a few steps make them real, one of them outside.)
    constexpr int roundingSteps = 4;

    // Of the coefficients the pair runs with: in single precision, the worst
    // over the feedback coefficients moved by up to roundingSteps (a box that
    // holds the double-precision design too, which the pairs that always run
    // in double use).
    long double largestPole (const FilterBank& bank, const FilterPair& pair)
    {
        if (bank.doublePrecision)
        {
            const auto k = pair.runningCoefficients<double>(); // b0, b1, b2, a1, a2
            return largestPole ((long double) k[3], (long double) k[4]);
        }
        const auto k = pair.runningCoefficients<float>();
        long double worst = 0.0L;
        for (int s1 : { -roundingSteps, 0, roundingSteps })
            for (int s2 : { -roundingSteps, 0, roundingSteps })
                worst = std::max (worst, largestPole ((long double) stepped (k[3], s1), (long double) stepped (k[4], s2)));
        return worst;
    }

    // The output filters' state-variable form, one step with no input, as a
    // matrix on (s1, s2): its eigenvalues are the filter's poles, for the
    // coefficient values the filter actually runs with.
    long double largestPole (const TptFilterChannel& f)
    {
        const long double g = f.g, h = f.h, c = (float) (f.g + f.R2);
        const long double m11 = 1.0L - 2.0L * g * h * c, m12 = -2.0L * g * h;
        const long double m21 = 2.0L * g - 2.0L * g * g * h * c, m22 = 1.0L - 2.0L * g * g * h;
        return largestPole (-(m11 + m22), m11 * m22 - m12 * m21);
    }

    // Every design the filter bank makes at a rate, as it runs there (rounded
    // to float at the rates that run in single precision): the preparation,
    // then redesigns across the whole range of the tone, tape and tube
    // amounts (each pair follows one of them, so one joint sweep covers every
    // pair).
    TEST (DspStability, EveryDesignKeepsItsPolesInsideTheUnitCircle)
    {
        for (double rate : { SampleRateRange::lowest, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 64000.0, 88200.0, 96000.0,
                             176400.0, 192000.0, 352800.0, 384000.0, 705600.0, SampleRateRange::highest })
        {
            SCOPED_TRACE (testing::Message() << rate << " Hz");
            FilterBank bank;
            bank.prepare (rate);
            for (int step = -1; step <= 200; ++step)
            {
                if (step >= 0)
                {
                    const float amount = (float) step / 200.0f;
                    bank.update ((float) rate, 100.0f * amount, tapeDriveCurve (amount), amount, amount);
                }
                int index = 0;
                bank.forEachPair ([&] (const FilterPair& pair)
                {
                    const auto pole = largestPole (bank, pair);
                    EXPECT_LE (pole, 1.0L - poleMargin) << "pair " << index << ", step " << step << ": pole at " << (double) pole;
                    ++index;
                });
                if (testing::Test::HasFailure())
                    return;
            }

            // The output filters over their whole cutoff ranges, as the chain
            // caps them, and at the cutoffs they rest at when switched off.
            for (float value : { 0.0f, 10.0f, 20.0f, 100.0f, 1000.0f, 5000.0f, 10000.0f, 19999.0f, 20000.0f, 20001.0f })
            {
                OutputCutFilters filters;
                filters.prepare (rate, cappedHpfCutoff (value, rate), lpfCutoffForDsp (value, rate));
                for (const auto* f : { &filters.outputHighPass[0], &filters.outputLowPass[0] })
                    EXPECT_LE (largestPole (*f), 1.0L - poleMargin) << "output filter at " << f->cutoffFrequency << " Hz";
            }

            // The one-pole smoothers of the tape stage and the limiter release.
            TapeStage tape;
            tape.prepare ((float) rate, true, 64);
            for (float coefficient : { tape.tapeEnvAttackCoeff, tape.tapeEnvReleaseCoeff, tape.driftSmoothCoeff, tape.compAttackCoeff,
                                       tape.compReleaseFastCoeff, tape.compReleaseSlowCoeff, tape.detectorDcCoeff, tape.tapeEngageCoeff,
                                       limiterReleaseCoefficient (1, (float) rate), limiterReleaseCoefficient (2, (float) rate) })
            {
                EXPECT_GE (coefficient, 0.0f);
                EXPECT_LT (coefficient, 1.0f);
            }
        }
    }

    // Mean of a channel over samples [start, end).
    double mean (const juce::AudioBuffer<float>& b, int channel, int start, int end)
    {
        double sum = 0.0;
        for (int i = start; i < end; ++i)
            sum += b.getSample (channel, i);
        return sum / (end - start);
    }

    struct ToneAtRate
    {
        bool finite = false;
        double dc = 0.0;    // largest mean of a channel over the last second
        double level = 0.0; // amplitude of the tone in channel 0 over the last second
    };

    // Two seconds of a 1 kHz tone at 0.1 through the default chain, stereo,
    // in 512-sample blocks, as a host plays it.
    ToneAtRate toneAt (double rate, bool limiter)
    {
        constexpr double frequency = 1000.0;
        auto p = prepared (rate, 512, { { "clipMode", limiter ? 1.0f : 0.0f } });
        const int n = (int) (2.0 * rate);
        auto audio = sine (frequency, rate, n, 0.1f);
        run (*p, audio, 512);

        ToneAtRate t;
        t.finite = allFinite (audio);
        const int lastSecond = n - (int) rate;
        for (int c = 0; c < 2; ++c)
            t.dc = std::max (t.dc, std::abs (mean (audio, c, lastSecond, n)));
        t.level = toneAmplitude (audio, 0, frequency, rate, lastSecond, n);
        return t;
    }

    // At every rate, with the limiter on and off, the default chain passes a
    // tone as it does at 48 kHz: finite, with no DC, at the same level. No DC
    // means below -120 dBFS: a DC blocker running in single precision leaves
    // an offset of its own rounding, about -84 dBFS here at 48 kHz.
    TEST (DspStability, DefaultChainPassesAToneAlikeAtEveryRate)
    {
        for (bool limiter : { true, false })
        {
            const auto reference = toneAt (48000.0, limiter);
            for (double rate : hostRates)
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, limiter " << (limiter ? "on" : "off"));
                const auto t = juce::exactlyEqual (rate, 48000.0) ? reference : toneAt (rate, limiter);
                ASSERT_TRUE (t.finite);
                EXPECT_LT (t.dc, 1.0e-6);
                EXPECT_NEAR (toDb (t.level / reference.level), 0.0, 0.05);
            }
        }
    }

    double rms (const juce::AudioBuffer<float>& b, int channel, int start, int end)
    {
        double sum = 0.0;
        for (int i = start; i < end; ++i)
            sum += (double) b.getSample (channel, i) * b.getSample (channel, i);
        return std::sqrt (sum / (end - start));
    }

    // A burst 12 dB over full scale, 10 ms long, into a steady tone: at both
    // ends of the accepted range, the limiter (either release) and the tape
    // compressor let the tone back to its level before the burst. Their
    // release coefficients come close to 1 as the rate rises; in single
    // precision a step towards the target can round away, and the release
    // would stop short.
    TEST (DspStability, LimiterAndTapeCompressorReleaseAfterABurstAcrossTheRange)
    {
        struct Case { const char* name; std::initializer_list<Setting> settings; };
        const Case cases[] = {
            { "limiter SAFE", { { "trafoOn", 0.0f }, { "clipMode", 1.0f } } },
            { "limiter AGGRO", { { "trafoOn", 0.0f }, { "clipMode", 2.0f } } },
            { "tape, limiter off", { { "trafoOn", 0.0f }, { "tapeMix", 100.0f }, { "clipMode", 0.0f } } },
        };
        for (double rate : { SampleRateRange::lowest, 48000.0, SampleRateRange::highest })
            for (const auto& c : cases)
            {
                SCOPED_TRACE (testing::Message() << c.name << " @ " << rate << " Hz");
                auto p = prepared (rate, 4096, c.settings);
                const int before = (int) (0.5 * rate), burst = (int) (0.01 * rate), after = (int) (2.0 * rate), window = (int) (0.1 * rate);
                const int n = before + burst + after;
                auto audio = sine (rate / 96.0, rate, n, 0.25f, 1);
                audio.applyGain (before, burst, 16.0f);
                run (*p, audio, 4096);
                const double level = rms (audio, 0, before - window, before);
                const double released = rms (audio, 0, n - window, n);
                EXPECT_NEAR (toDb (released / level), 0.0, 0.1);
            }
    }

    struct Recovery
    {
        const char* name;
        std::initializer_list<Setting> settings;
        bool analog = false;
    };

    const Recovery recoveries[] = {
        { "defaults", {} },
        { "plain, cuts and limiter off", { { "trafoOn", 0.0f }, { "clipMode", 0.0f } } },
        { "every stage, AGGRO, half mix", { { "toneTilt", 0.0f }, { "tubeMix", 100.0f }, { "tapeMix", 100.0f }, { "outLowCutFreq", 80.0f },
                                            { "outHighCutFreq", 12000.0f }, { "clipMode", 2.0f }, { "globalMix", 50.0f } }, true },
        { "bright tape, limiter off", { { "toneTilt", 100.0f }, { "tapeMix", 60.0f }, { "tubeMix", 30.0f }, { "clipMode", 0.0f } } },
    };

    // One NaN or infinite input sample: the output may be non-finite while it
    // lasts, but is finite again within a few milliseconds, plays the tone as
    // a clean run does, and the meters never read NaN. With bypass switched on
    // after the bad sample and off again later, and with a second bad sample
    // arriving while bypassed.
    TEST (DspStability, OneNonFiniteInputSampleLeavesNoTrace)
    {
        constexpr double rate = 48000.0;
        constexpr int blockSize = 512;
        constexpr int recoverySamples = (int) (0.003 * rate);
        const int n = (int) (0.6 * rate);
        const int firstBad = 12077, secondBad = 16301;          // the second arrives on the bypass path
        const int bypassFrom = 12800, bypassTo = 19456;         // block starts

        for (const auto& r : recoveries)
            for (bool withBypass : { false, true })
                for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
                    for (int channels : { 1, 2 })
                    {
                        SCOPED_TRACE (testing::Message() << r.name << (withBypass ? ", bypass toggled" : "") << ", " << bad << ", " << channels << " ch");
                        auto run1 = [&] (bool withBad)
                        {
                            auto p = prepared (rate, blockSize, r.settings);
                            p->analogStageOn = r.analog;
                            auto audio = sine (1000.0, rate, n, 0.25f, channels);
                            if (withBad)
                                for (int c = 0; c < channels; ++c)
                                {
                                    audio.setSample (c, firstBad, bad);
                                    if (withBypass)
                                        audio.setSample (c, secondBad, bad);
                                }
                            bool meterReadNaN = false;
                            auto readMeters = [&]
                            {
                                for (int c = 0; c < 2; ++c)
                                    meterReadNaN = meterReadNaN || std::isnan (p->getMeterLevelDb (c));
                            };
                            run (*p, audio, blockSize, [&] (int offset)
                            {
                                if (withBypass)
                                    TestUtils::setReal (*p, "bypassOn", offset >= bypassFrom && offset < bypassTo ? 1.0f : 0.0f);
                                readMeters();
                            });
                            readMeters();
                            EXPECT_FALSE (meterReadNaN);
                            return audio;
                        };

                        const auto clean = run1 (false);
                        const auto audio = run1 (true);
                        int nonFinite = 0, firstNonFinite = -1;
                        for (int c = 0; c < channels; ++c)
                            for (int i = 0; i < n; ++i)
                            {
                                const bool settling = (i >= firstBad && i < firstBad + recoverySamples)
                                                   || (withBypass && i >= secondBad && i < secondBad + recoverySamples);
                                if (! settling && ! std::isfinite (audio.getSample (c, i)))
                                {
                                    firstNonFinite = nonFinite++ == 0 ? i : firstNonFinite;
                                }
                            }
                        EXPECT_EQ (nonFinite, 0) << "from sample " << firstNonFinite;

                        const int tail = n - (int) (0.1 * rate);
                        EXPECT_NEAR (toDb (toneAmplitude (audio, 0, 1000.0, rate, tail, n) / toneAmplitude (clean, 0, 1000.0, rate, tail, n)), 0.0, 0.05);
                    }
    }

    // Bad input samples, alone or streaming, never cut a block: each block
    // moves the meter counter once and plays as if those samples were silent.
    TEST (DspStability, BadSamplesNeverCutABlock)
    {
        constexpr int n = 4096;
        std::vector<int> everySecond, all;
        for (int i = 1; i < n; i += 2)
            everySecond.push_back (i);
        for (int i = 0; i < n; ++i)
            all.push_back (i);

        struct Case { const char* name; std::vector<int> bad; };
        const Case cases[] = {
            { "first sample", { 0 } },
            { "last sample", { n - 1 } },
            { "every sample", all },
            { "every second sample", everySecond },
            { "two, 48 apart", { 100, 148 } },
            { "three, far apart", { 100, 2000, 3900 } },
        };

        for (const auto& k : cases)
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (testing::Message() << k.name << ", " << channels << " ch");
                auto play = [&] (bool withBad)
                {
                    auto p = prepared (48000.0, n);
                    auto audio = sine (1000.0, 48000.0, n, 0.25f, channels);
                    for (int i : k.bad)
                        audio.setSample (channels - 1, i, ! withBad ? 0.0f
                                                                    : i % 3 == 0 ? std::numeric_limits<float>::infinity()
                                                                                 : std::numeric_limits<float>::quiet_NaN());
                    const int before = p->getMeterSequence();
                    run (*p, audio, n);
                    EXPECT_EQ (p->getMeterSequence() - before, 1);
                    return audio;
                };
                EXPECT_TRUE (identical (play (true), play (false)));
            }
    }
}

