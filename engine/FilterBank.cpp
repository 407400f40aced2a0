#include "engine/FilterBank.h"

#include "engine/DspCurves.h"

#include <cmath>

namespace
{
    using Make = juce::dsp::IIR::ArrayCoefficients<float>;

    constexpr float butterworthQ = 0.707f;

    // Filters that sit high in the spectrum are kept below Nyquist, so that
    // low sample rates still get stable designs.
    float belowNyquist (double sampleRate, float hz) { return std::min ((float) (0.45 * sampleRate), hz); }
    float topLowPassCutoff (double sampleRate) { return std::min ((float) (0.49 * sampleRate), 20000.0f); }

    // The tape's pre-emphasis and de-emphasis shelves.
    float emphasisFrequency (double sampleRate) { return belowNyquist (sampleRate, 9500.0f); }
}

void FilterBank::prepare (double fs)
{
    forEachPair ([] (FilterPair& p) { p.reset(); });

    const auto unity = 1.0f;
    toneLowShelf.prepare (Make::makeLowShelf (fs, 100.0f, butterworthQ, unity));
    toneHighShelf.prepare (Make::makeHighShelf (fs, 3000.0f, butterworthQ, unity));
    tonePeak.prepare (Make::makePeakFilter (fs, belowNyquist (fs, 1500.0f), butterworthQ, unity));
    tubeInputPeak.prepare (Make::makePeakFilter (fs, belowNyquist (fs, 1500.0f), butterworthQ, unity));
    tubeOutputPeak.prepare (Make::makePeakFilter (fs, belowNyquist (fs, 5500.0f), 3.0f, unity));
    tapeHeadBump.prepare (Make::makePeakFilter (fs, 50.0f, 1.0f, unity));
    topLowPass.prepare (Make::makeLowPass (fs, topLowPassCutoff (fs), butterworthQ));
    dcBlocker.prepare (Make::makeHighPass (fs, 10.0f, butterworthQ));
    tapeEmphasis.prepare (Make::makeHighShelf (fs, emphasisFrequency (fs), butterworthQ, gainFromDb (2.0f)));
    tapeDeEmphasis.prepare (Make::makeHighShelf (fs, emphasisFrequency (fs), butterworthQ, gainFromDb (-2.0f)));
    tapeSplitHighPass.prepare (Make::makeHighPass (fs, 700.0f, butterworthQ));
    tapeShelf4k.prepare (Make::makeHighShelf (fs, 4000.0f, butterworthQ, unity));
    tapeShelf10k.prepare (Make::makeHighShelf (fs, belowNyquist (fs, 10000.0f), butterworthQ, unity));
    tapeMidPeak.prepare (Make::makePeakFilter (fs, 752.0f, 0.5f, unity));
    tapeNotch5k5.prepare (Make::makePeakFilter (fs, belowNyquist (fs, 5500.0f), 3.0f, unity));
    tapeLowEnd.prepare (Make::makePeakFilter (fs, 80.0f, 0.3f, gainFromDb (6.0f)));
    transformerPeak.prepare (Make::makePeakFilter (fs, 90.0f, 0.5f, gainFromDb (1.5f)));

    invalidateDesignCaches();
}

void FilterBank::invalidateDesignCaches() noexcept
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    cachedSampleRate = 0.0f;
    cachedTone = cachedTapeDrive = cachedTape = cachedTube = nan;
}

bool FilterBank::update (float sampleRate, float tone, float tapeDrive, float tape, float tube) noexcept
{
    if (! (exceedsTolerance (cachedSampleRate, sampleRate, 0.5f)
           || exceedsTolerance (cachedTone, tone, 0.02f)
           || exceedsTolerance (cachedTapeDrive, tapeDrive, 0.0002f)
           || exceedsTolerance (cachedTape, tape, 0.0001f)
           || exceedsTolerance (cachedTube, tube, 0.0005f)))
        return false;

    cachedSampleRate = sampleRate;
    cachedTone = tone;
    cachedTapeDrive = tapeDrive;
    cachedTape = tape;
    cachedTube = tube;

    const double fs = sampleRate;
    const float T = juce::jlimit (0.0f, 1.0f, tube);
    const float P = juce::jlimit (0.0f, 1.0f, tape);
    const float X = juce::jlimit (0.0f, 1.0f, 2.0f * tape);
    const float d = tapeDrive;

    const float lowShelfDb = tone < 50.0f ? (50.0f - tone) * 24.0f / 50.0f : 0.0f;
    const float highShelfDb = tone > 50.0f ? (tone - 50.0f) * 12.0f / 50.0f : 0.0f;
    const float presenceDb = tone > 50.0f ? 7.5f * juce::jlimit (0.0f, 1.0f, (tone - 50.0f) / 50.0f) : 0.0f;

    toneLowShelf.redesign (Make::makeLowShelf (fs, 100.0f, butterworthQ, gainFromDb (lowShelfDb)));
    toneHighShelf.redesign (Make::makeHighShelf (fs, 3000.0f, butterworthQ, gainFromDb (highShelfDb)));
    tonePeak.redesign (Make::makePeakFilter (fs, belowNyquist (fs, 1500.0f), butterworthQ, gainFromDb (presenceDb)));
    tubeInputPeak.redesign (Make::makePeakFilter (fs, belowNyquist (fs, 1500.0f), butterworthQ, gainFromDb (4.0f * T)));
    tubeOutputPeak.redesign (Make::makePeakFilter (fs, belowNyquist (fs, 5500.0f), 3.0f, gainFromDb (-2.0f * T)));
    tapeHeadBump.redesign (Make::makePeakFilter (fs, 50.0f, 1.0f, gainFromDb (4.0f * X)));
    tapeEmphasis.redesign (Make::makeHighShelf (fs, emphasisFrequency (fs), butterworthQ, gainFromDb (2.0f * d + 1.5f)));
    tapeDeEmphasis.redesign (Make::makeHighShelf (fs, emphasisFrequency (fs), butterworthQ, gainFromDb (-(2.0f * d + 1.0f))));
    topLowPass.redesign (Make::makeLowPass (fs, topLowPassCutoff (fs), butterworthQ));
    tapeSplitHighPass.redesign (Make::makeHighPass (fs, 700.0f, butterworthQ));
    tapeShelf4k.redesign (Make::makeHighShelf (fs, 4000.0f, butterworthQ, gainFromDb (4.0f * X)));
    tapeShelf10k.redesign (Make::makeHighShelf (fs, belowNyquist (fs, 10000.0f), butterworthQ, gainFromDb (-4.0f * P)));
    tapeMidPeak.redesign (Make::makePeakFilter (fs, 752.0f, 0.5f, gainFromDb (2.0f * X)));
    tapeNotch5k5.redesign (Make::makePeakFilter (fs, belowNyquist (fs, 5500.0f), 3.0f, gainFromDb (-2.0f * P)));
    return true;
}
