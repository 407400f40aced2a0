#include <gtest/gtest.h>

#include "engine/AnalogStage.h"
#include "engine/DspCurves.h"
#include "engine/Saturate.h"
#include "tests/support/DspTestUtils.h"

namespace
{
    using namespace DspTest;

    constexpr double fs = 48000.0;

    TEST (DspStages, FastSaturatorReachesFullScaleAtThree)
    {
        EXPECT_EQ (saturate (3.0f, true), 1.0f);
        EXPECT_EQ (saturate (10.0f, true), 1.0f);
        EXPECT_EQ (saturate (-3.0f, true), -1.0f);
        EXPECT_EQ (saturate (0.0f, true), 0.0f);
        // Close to tanh where it matters, and monotonic.
        float previous = -1.0f;
        for (float x = -3.0f; x <= 3.0f; x += 0.01f)
        {
            EXPECT_NEAR (saturate (x, true), std::tanh (x), 0.025f) << x;
            EXPECT_GE (saturate (x, true), previous - 1.0e-6f);
            previous = saturate (x, true);
        }
        // Both lanes of a stereo frame give exactly the single-channel result.
        const auto both = saturate (StereoFloat::of (0.7f, -2.2f), true);
        EXPECT_EQ (both.left(), saturate (0.7f, true));
        EXPECT_EQ (both.right(), saturate (-2.2f, true));
    }

    TEST (DspStages, DriveCurvesAndLimiterRelease)
    {
        EXPECT_FLOAT_EQ (tapeDriveCurve (0.5f), 0.48f);
        EXPECT_FLOAT_EQ (tapeDriveCurve (0.25f), 0.24f);
        EXPECT_FLOAT_EQ (tapeDriveCurve (1.0f), 1.0f);
        EXPECT_FLOAT_EQ (tubeDriveCurve (1.0f), 1.0f);
        EXPECT_NEAR (tubeDriveCurve (0.846f), 1.0f, 1.0e-3f);
        EXPECT_FLOAT_EQ (limiterReleaseCoefficient (2, 48000.0f), std::exp (-1.0f / 480.0f));
        EXPECT_FLOAT_EQ (limiterReleaseCoefficient (1, 48000.0f), std::exp (-1.0f / 7200.0f));
        EXPECT_FLOAT_EQ (limiterReleaseCoefficient (1, 0.0f), std::exp (-1.0f / 0.15f));
    }

    // A signal held at ±2 is limited to the threshold from its first sample.
    TEST (DspStages, LimiterHoldsPeaksAtTheThresholdFromTheFirstSample)
    {
        auto p = prepared (fs, 512, { { "trafoOn", 0.0f }, { "clipMode", 1.0f } });
        // The limiter on its own, fully on, on both lanes of a stereo block.
        Frames<StereoFloat> frames { p->dsp.interleaved.data() };
        for (int i = 0; i < 512; ++i)
            frames.store (i, StereoFloat::of (2.0f, -2.0f));
        p->dsp.limiter.process (frames, 512, p->dsp.smoothers.limiterOnSmoother, p->dsp.smoothers.limiterReleaseSmoother);
        for (int i = 0; i < 512; ++i)
        {
            ASSERT_NEAR (frames.load (i).left(), 0.99884937f, 1.0e-6f) << i;
            ASSERT_NEAR (frames.load (i).right(), -0.99884937f, 1.0e-6f) << i;
        }
        EXPECT_LE (PeakLimiter::threshold(), PeakLimiter::ceiling());
    }

    TEST (DspStages, AnalogStageAtAmountZeroChangesNothingButItsPhases)
    {
        auto off = prepared (fs, 512);
        auto on = prepared (fs, 512);
        on->analogStageOn = true;
        on->analogAmount = 0.0f;
        const auto phases = on->dsp.analog.analogPhase;
        EXPECT_EQ (phases[0], 0x10203040u);
        EXPECT_EQ (phases[1], 0x55667788u);

        auto a = noise (1000, 0.5f);
        auto b = a;
        run (*off, a, 500);
        run (*on, b, 500);
        EXPECT_TRUE (identical (a, b));
        EXPECT_EQ (on->dsp.analog.analogPhase[0], phases[0] + 709u * 1000u);
        EXPECT_EQ (on->dsp.analog.analogPhase[1], phases[1] + 858u * 1000u);

        // A new preparation leaves the phases where they are.
        on->prepareToPlay (44100.0, 256);
        EXPECT_EQ (on->dsp.analog.analogPhase[0], phases[0] + 709u * 1000u);
    }

    TEST (DspStages, AnalogStageWobblesQuietlyAndKeepsSmallSignalLevel)
    {
        auto p = prepared (fs, 512, { { "trafoOn", 0.0f }, { "clipMode", 0.0f } });
        p->analogStageOn = true;
        p->analogAmount = 5.0f;
        auto audio = sine (1000.0, fs, 48000, 0.01f);
        run (*p, audio, 512);
        ASSERT_TRUE (allFinite (audio));
        EXPECT_NEAR (toneAmplitude (audio, 0, 1000.0, fs, 24000, 48000), 0.01, 0.0005);
    }

    TEST (DspStages, WavetablesAreSmoothZeroMeanAndPeakAtOne)
    {
        const auto& tables = analogWavetables();
        for (size_t t = 0; t < tables.size(); ++t)
        {
            const auto& w = tables[t];
            double sum = 0.0, squares = 0.0, largestStep = 0.0;
            for (size_t i = 0; i < w.size(); ++i)
            {
                sum += w[i];
                squares += (double) w[i] * w[i];
                largestStep = std::max (largestStep, (double) std::abs (w[(i + 1) % w.size()] - w[i]));
            }
            EXPECT_EQ (*std::max_element (w.begin(), w.end()), 1.0f) << t;
            const float trough = *std::min_element (w.begin(), w.end());
            EXPECT_TRUE (trough >= -0.88f && trough <= -0.79f) << t << ": " << trough;
            EXPECT_NEAR (sum / (double) w.size(), 0.0, 1.0e-3) << t;
            EXPECT_NEAR (std::sqrt (squares / (double) w.size()), 0.4, 0.05) << t;
            EXPECT_LT (largestStep, 0.05) << t;

            // Most of the energy in the first eight harmonics, nothing above 490.
            auto harmonic = [&w] (int h)
            {
                double re = 0.0, im = 0.0;
                for (size_t i = 0; i < w.size(); ++i)
                {
                    const double phase = juce::MathConstants<double>::twoPi * h * (double) i / (double) w.size();
                    re += w[i] * std::cos (phase);
                    im += w[i] * std::sin (phase);
                }
                return 2.0 * std::sqrt (re * re + im * im) / (double) w.size();
            };
            double low = 0.0;
            for (int h = 1; h <= 8; ++h)
                low += harmonic (h) * harmonic (h) / 2.0;
            EXPECT_GT (low / (squares / (double) w.size()), 0.85) << t;
            for (int h : { 340, 400 })
                EXPECT_LT (harmonic (h), 2.0e-4) << t << " @ " << h;
            for (int h : { 495, 600, 1000 })
                EXPECT_LT (harmonic (h), 1.0e-6) << t << " @ " << h;
            if (t > 0)
            {
                EXPECT_NE (std::memcmp (w.data(), tables[t - 1].data(), sizeof (w)), 0);
            }
        }
    }

    // The filter pairs run the framework's own filter arithmetic, in single
    // precision with the design rounded to float and in double precision
    // with the design as it is, and the output filters its state-variable
    // filter's, sample for sample, bit for bit.
    TEST (DspStages, FiltersComputeExactlyWhatTheFrameworksFiltersCompute)
    {
        const auto input = noise (4096, 0.8f, 1, 11);

        auto checkPair = [&input] (auto precision)
        {
            using S = decltype (precision);
            SCOPED_TRACE (sizeof (S) == sizeof (float) ? "single precision" : "double precision");
            FilterPair pair;
            pair.prepare (juce::dsp::IIR::ArrayCoefficients<double>::makePeakFilter (fs, 900.0, 0.7, 2.5));
            const double* k = pair.design().getRawCoefficients(); // b0, b1, b2, a1, a2, normalised
            juce::dsp::IIR::Filter<S> reference (new juce::dsp::IIR::Coefficients<S> ((S) k[0], (S) k[1], (S) k[2], (S) 1, (S) k[3], (S) k[4]));

            auto ours = input;
            juce::AudioBuffer<S> theirs (1, 4096);
            for (int i = 0; i < 4096; ++i)
                theirs.setSample (0, i, (S) input.getSample (0, i));
            for (int offset = 0; offset < 4096; offset += 512)
            {
                float* channel = ours.getWritePointer (0, offset);
                processCascade<float, S, 1> ({ &pair }, Frames<float> { channel }, 512);
                juce::dsp::AudioBlock<S> block (theirs);
                auto part = block.getSubBlock ((size_t) offset, 512);
                reference.process (juce::dsp::ProcessContextReplacing<S> (part));
            }
            for (int i = 0; i < 4096; ++i)
                ASSERT_EQ (ours.getSample (0, i), (float) theirs.getSample (0, i)) << i;
        };
        checkPair (0.0f);
        checkPair (0.0);

        // The output filters: settled on, a high-pass at 300 Hz into a low-pass at 5 kHz.
        auto p = prepared (fs, 512, { { "outLowCutFreq", 300.0f }, { "outHighCutFreq", 5000.0f } });
        juce::dsp::StateVariableTPTFilter<float> hp, lp;
        for (auto* f : { &hp, &lp })
        {
            f->prepare ({ fs, 512, 1 });
            f->setResonance (0.707f);
        }
        hp.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        lp.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        hp.setCutoffFrequency (300.0f);
        lp.setCutoffFrequency (5000.0f);

        auto cut = input;
        p->dsp.outputFilters.process (Frames<float> { cut.getWritePointer (0) }, 4096, (float) fs, p->dsp.smoothers);
        for (int i = 0; i < 4096; ++i)
        {
            const float x = input.getSample (0, i);
            const float x1 = x + 1.0f * (hp.processSample (0, x) - x);
            ASSERT_EQ (cut.getSample (0, i), x1 + 1.0f * (lp.processSample (0, x1) - x1)) << i;
        }
    }

    TEST (DspStages, RedesignOnlyWhenAnInputMovesBeyondItsTolerance)
    {
        FilterBank bank;
        bank.prepare (fs);
        EXPECT_TRUE (bank.update (48000.0f, 50.0f, 0.0f, 0.0f, 0.5f));
        EXPECT_FALSE (bank.update (48000.0f, 50.0f, 0.0f, 0.0f, 0.5004f));
        EXPECT_TRUE (bank.update (48000.0f, 50.0f, 0.0f, 0.0f, 0.5006f));
        EXPECT_FALSE (bank.update (48000.0f, 50.01f, 0.0f, 0.00005f, 0.5006f));
        EXPECT_TRUE (bank.update (48000.0f, 50.03f, 0.0f, 0.0f, 0.5006f));
        EXPECT_TRUE (bank.update (48000.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.5006f));
    }

    // The redesign writes into the coefficient object the pair already holds.
    TEST (DspStages, RedesignKeepsEachPairsSharedCoefficientObject)
    {
        FilterBank bank;
        bank.prepare (fs);
        const auto* before = &bank.tapeEmphasis.design();
        const auto* storage = bank.tapeEmphasis.design().getRawCoefficients();
        const auto b0 = storage[0];
        bank.update (48000.0f, 80.0f, 1.0f, 1.0f, 1.0f);
        EXPECT_EQ (&bank.tapeEmphasis.design(), before);
        EXPECT_EQ (bank.tapeEmphasis.design().getRawCoefficients(), storage);
        EXPECT_NE (storage[0], b0);
    }

    TEST (DspStages, ToneFiltersStopAfterTheHoldOnceNeutral)
    {
        auto p = prepared (fs, 480, { { "toneTilt", 80.0f } });
        auto audio = noise (4800, 0.2f);
        run (*p, audio, 480);
        EXPECT_EQ (p->dsp.toneHoldCounter, 1104);

        // Back to neutral: the 20 ms ramp ends within the second block, and
        // from that block's end the 23 ms hold (1104 samples) counts down
        // block by block.
        TestUtils::setReal (*p, "toneTilt", 50.0f);
        for (int expected : { 1104, 1104, 624, 144, 0, 0 })
        {
            auto block = noise (480, 0.2f);
            run (*p, block, 480);
            EXPECT_EQ (p->dsp.toneHoldCounter, expected);
        }
    }

    // Switching the high-pass on ramps its cutoff from where it was while it
    // fades in over 40 ms; switching it off fades it out and leaves the cutoff.
    TEST (DspStages, OutputHighPassFadesInAndOutWithItsCutoffRamp)
    {
        auto p = prepared (fs, 480);
        auto block = [&p]
        {
            auto audio = noise (480, 0.2f);
            run (*p, audio, 480);
        };
        block();
        const auto& filters = p->dsp.outputFilters;
        const auto& s = p->dsp.smoothers;
        EXPECT_EQ (filters.cachedHpfCutoff, 10.0f);

        TestUtils::setReal (*p, "outLowCutFreq", 200.0f);
        block();
        EXPECT_GT (filters.cachedHpfCutoff, 10.0f);
        EXPECT_LT (filters.cachedHpfCutoff, 200.0f);
        EXPECT_NEAR (s.hpfOnSmoother.getCurrentValue(), 0.25f, 0.01f);
        for (int i = 0; i < 3; ++i)
            block();
        EXPECT_EQ (filters.cachedHpfCutoff, 200.0f);
        EXPECT_EQ (s.hpfOnSmoother.getCurrentValue(), 1.0f);

        TestUtils::setReal (*p, "outLowCutFreq", 0.0f);
        for (int i = 0; i < 4; ++i)
            block();
        EXPECT_EQ (filters.cachedHpfCutoff, 200.0f);
        EXPECT_EQ (s.hpfOnSmoother.getCurrentValue(), 0.0f);
    }

    TEST (DspStages, TapeOffAndSettledKeepsItsStatesAtZero)
    {
        auto withTape = prepared (fs, 512, { { "tapeMix", 0.0f } });
        auto audio = noise (4096, 0.5f);
        run (*withTape, audio, 512);
        const auto& t = withTape->dsp.tape;
        EXPECT_EQ (t.tapeEngage, 0.0f);
        EXPECT_EQ (t.compEnvelope, 0.0f);
        EXPECT_EQ (t.drift, 0.0f);
        EXPECT_EQ (t.tapeEnvelope[0], 0.0f);
    }

    TEST (DspStages, TapeEngagesWithATenMillisecondTimeConstant)
    {
        auto p = prepared (fs, 480);
        auto first = noise (480, 0.3f);
        run (*p, first, 480);
        TestUtils::setReal (*p, "tapeMix", 100.0f);
        auto audio = noise (480, 0.3f);
        run (*p, audio, 480);
        EXPECT_NEAR (p->dsp.tape.tapeEngage, 1.0f - std::exp (-1.0f), 1.0e-3f);
        EXPECT_GT (p->dsp.tape.compEnvelope, 0.0f);

        // Turned off, it fades out, then clears its states once inactive.
        TestUtils::setReal (*p, "tapeMix", 0.0f);
        auto rest = noise (48000, 0.3f);
        run (*p, rest, 480);
        EXPECT_EQ (p->dsp.tape.tapeEngage, 0.0f);
        EXPECT_EQ (p->dsp.tape.compEnvelope, 0.0f);
        EXPECT_EQ (p->dsp.tape.hfLossState[0], 0.0f);
    }

    // The same frames through the stereo and the mono form of the chain give
    // the same channel 0 when the right channel is silent and nothing links
    // the channels (no crossfeed into the left from silence, no tape detector).
    TEST (DspStages, StereoLaneMatchesTheMonoChain)
    {
        const std::initializer_list<Setting> settings { { "toneTilt", 30.0f }, { "tubeMix", 80.0f }, { "outLowCutFreq", 120.0f },
                                                         { "outHighCutFreq", 6000.0f }, { "clipMode", 2.0f }, { "outputGain", 10.0f } };
        auto stereo = prepared (fs, 512, settings);
        auto mono = prepared (fs, 512, settings);
        for (auto* p : { stereo.get(), mono.get() })
        {
            p->analogStageOn = true;
            p->analogAmount = 3.0f;
        }
        auto a = noise (8192, 0.7f, 2);
        a.clear (1, 0, a.getNumSamples());
        juce::AudioBuffer<float> b (1, 8192);
        b.copyFrom (0, 0, a, 0, 0, 8192);
        run (*stereo, a, 512);
        run (*mono, b, 512);
        EXPECT_EQ (std::memcmp (a.getReadPointer (0), b.getReadPointer (0), sizeof (float) * 8192), 0);
    }
}
