#include "engine/FilterBank.h"

#include "engine/DspCurves.h"

#include <cmath>

namespace
{
    // Designed in double precision, where every design of the chain is stable
    // at every rate the engine accepts (SampleRateRange) by a wide margin (the
    // pairs round it to single precision where they run in float); the
    // single-precision makers put the poles of the low corners on or past the
    // unit circle at high rates.
    using Make = juce::dsp::IIR::ArrayCoefficients<double>;

    // Every Q of the chain is a single-precision value, handed to the double
    // makers as it is: 0.707 as a float (0.70700001716...), a hair above
    // 0.707 and well short of the maximally flat 1/sqrt(2), and 0.3 as a
    // float (0.30000001192...). The designs, and so the sound, are those of
    // these values.
    constexpr float q0707 = 0.707f;

    // Every corner is kept below Nyquist, so that low sample rates still get
    // stable designs; the top low-pass sits just under it.
    double belowNyquist (double sampleRate, float hz) { return std::min ((float) (0.45 * sampleRate), hz); }
    double topLowPassCutoff (double sampleRate) { return std::min ((float) (0.49 * sampleRate), 20000.0f); }

    struct Designer
    {
        double fs;

        FilterPair::Design lowShelf (float hz, float q, float gain) const { return Make::makeLowShelf (fs, belowNyquist (fs, hz), q, gain); }
        FilterPair::Design highShelf (float hz, float q, float gain) const { return Make::makeHighShelf (fs, belowNyquist (fs, hz), q, gain); }
        FilterPair::Design peak (float hz, float q, float gain) const { return Make::makePeakFilter (fs, belowNyquist (fs, hz), q, gain); }
        FilterPair::Design highPass (float hz) const { return Make::makeHighPass (fs, belowNyquist (fs, hz), q0707); }
        FilterPair::Design topLowPass() const { return Make::makeLowPass (fs, topLowPassCutoff (fs), q0707); }
    };
}

void FilterBank::prepare (double fs)
{
    forEachPair ([] (FilterPair& p) { p.reset(); });
    doublePrecision = runsInDoublePrecision (fs);

    const Designer make { fs };
    const auto unity = 1.0f;
    toneLowShelf.prepare (make.lowShelf (100.0f, q0707, unity));
    toneHighShelf.prepare (make.highShelf (3000.0f, q0707, unity));
    tonePeak.prepare (make.peak (1500.0f, q0707, unity));
    tubeInputPeak.prepare (make.peak (1500.0f, q0707, unity));
    tubeOutputPeak.prepare (make.peak (5500.0f, 3.0f, unity));
    tapeHeadBump.prepare (make.peak (50.0f, 1.0f, unity));
    topLowPass.prepare (make.topLowPass());
    dcBlocker.prepare (make.highPass (10.0f));
    tapeEmphasis.prepare (make.highShelf (9500.0f, q0707, gainFromDb (2.0f)));
    tapeDeEmphasis.prepare (make.highShelf (9500.0f, q0707, gainFromDb (-2.0f)));
    tapeSplitHighPass.prepare (make.highPass (700.0f));
    tapeShelf4k.prepare (make.highShelf (4000.0f, q0707, unity));
    tapeShelf10k.prepare (make.highShelf (10000.0f, q0707, unity));
    tapeMidPeak.prepare (make.peak (752.0f, 0.5f, unity));
    tapeNotch5k5.prepare (make.peak (5500.0f, 3.0f, unity));
    tapeLowEnd.prepare (make.peak (80.0f, 0.3f, gainFromDb (6.0f)));
    transformerPeak.prepare (make.peak (90.0f, 0.5f, gainFromDb (1.5f)));

    invalidateDesignCaches();
}

void FilterBank::invalidateDesignCaches() noexcept
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    cachedSampleRate = 0.0f;
    cachedTone = cachedTapeDrive = cachedTape = cachedTube = nan;
}

FilterBank::Redesigned FilterBank::update (float sampleRate, float tone, float tapeDrive, float tape, float tube) noexcept
{
    const bool rate = exceedsTolerance (cachedSampleRate, sampleRate, 0.5f);
    Redesigned remade;
    remade.rate = rate;
    remade.tone = rate || exceedsTolerance (cachedTone, tone, 0.02f);
    remade.tube = rate || exceedsTolerance (cachedTube, tube, 0.0005f);
    remade.tape = rate || exceedsTolerance (cachedTapeDrive, tapeDrive, 0.0002f) || exceedsTolerance (cachedTape, tape, 0.0001f);
    if (! remade)
        return remade;

    cachedSampleRate = sampleRate;
    const Designer make { sampleRate };

    if (remade.rate)
    {
        topLowPass.redesign (make.topLowPass());
        tapeSplitHighPass.redesign (make.highPass (700.0f));
    }

    if (remade.tone)
    {
        cachedTone = tone;
        const float lowShelfDb = tone < 50.0f ? (50.0f - tone) * 24.0f / 50.0f : 0.0f;
        const float highShelfDb = tone > 50.0f ? (tone - 50.0f) * 12.0f / 50.0f : 0.0f;
        const float presenceDb = tone > 50.0f ? 7.5f * juce::jlimit (0.0f, 1.0f, (tone - 50.0f) / 50.0f) : 0.0f;
        toneLowShelf.redesign (make.lowShelf (100.0f, q0707, gainFromDb (lowShelfDb)));
        toneHighShelf.redesign (make.highShelf (3000.0f, q0707, gainFromDb (highShelfDb)));
        tonePeak.redesign (make.peak (1500.0f, q0707, gainFromDb (presenceDb)));
    }

    if (remade.tube)
    {
        cachedTube = tube;
        const float T = juce::jlimit (0.0f, 1.0f, tube);
        tubeInputPeak.redesign (make.peak (1500.0f, q0707, gainFromDb (4.0f * T)));
        tubeOutputPeak.redesign (make.peak (5500.0f, 3.0f, gainFromDb (-2.0f * T)));
    }

    if (remade.tape)
    {
        cachedTapeDrive = tapeDrive;
        cachedTape = tape;
        const float P = juce::jlimit (0.0f, 1.0f, tape);
        const float X = juce::jlimit (0.0f, 1.0f, 2.0f * tape);
        const float d = tapeDrive;
        tapeHeadBump.redesign (make.peak (50.0f, 1.0f, gainFromDb (4.0f * X)));
        tapeEmphasis.redesign (make.highShelf (9500.0f, q0707, gainFromDb (2.0f * d + 1.5f)));
        tapeDeEmphasis.redesign (make.highShelf (9500.0f, q0707, gainFromDb (-(2.0f * d + 1.0f))));
        tapeShelf4k.redesign (make.highShelf (4000.0f, q0707, gainFromDb (4.0f * X)));
        tapeShelf10k.redesign (make.highShelf (10000.0f, q0707, gainFromDb (-4.0f * P)));
        tapeMidPeak.redesign (make.peak (752.0f, 0.5f, gainFromDb (2.0f * X)));
        tapeNotch5k5.redesign (make.peak (5500.0f, 3.0f, gainFromDb (-2.0f * P)));
    }
    return remade;
}
