#include "engine/TapeStage.h"

#include "engine/DspCurves.h"
#include "engine/Saturate.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr float engagedThreshold = 0.0001f;

    // [4/4] Padé approximation of e^p: the high-frequency-loss cutoff can move
    // every sample, and this is far cheaper than a library exponential.
    template <typename V>
    inline V padeExp (V p) noexcept
    {
        const V p2 = p * p, p3 = p2 * p, p4 = p2 * p2;
        return (1680.0f + 840.0f * p + 180.0f * p2 + 20.0f * p3 + p4)
             / (1680.0f - 840.0f * p + 180.0f * p2 - 20.0f * p3 + p4);
    }

    // 10^(dB/20) = 2^(dB × log2(10) / 20), and 20 log10(x) = 20 log10(2) × log2(x):
    // the base-2 functions are the fast ones of the maths library.
    constexpr float decibelsPerOctave = 6.0205999132796239f;
    constexpr float octavesPerDecibel = 0.16609640474436813f;

    // Coefficient of the high-frequency-loss one-pole for the darkening F
    // (0..0.08): its cutoff falls from 18 kHz to 12 kHz.
    template <typename V>
    inline V hfLossCoefficient (V F, float sampleRate) noexcept
    {
        const V fc = 18000.0f - 6000.0f * F / 0.08f;
        const V p = -2.0f * juce::MathConstants<float>::pi * fc / sampleRate;
        return 1.0f - padeExp (p);
    }

    // Level of the compressor envelope in dB, floored at -160.
    inline float envelopeDb (float envelope) noexcept
    {
        // log2 (0) is -inf, which the floor turns into -160.
        return std::max (decibelsPerOctave * std::log2 (envelope), -160.0f);
    }
}

void TapeStage::prepare (float fs, bool tapeOn, int blockCapacity)
{
    scratch.assign ((size_t) (scratchFloatsPerSample * std::max (blockCapacity, 1)), 0.0f);
    clearStates();
    tapeEnvAttackCoeff = onePoleCoefficient (fs, 0.0005f);
    tapeEnvReleaseCoeff = onePoleCoefficient (fs, 0.01f);
    driftSmoothCoeff = onePoleCoefficient (fs, 1.0f);
    compAttackCoeff = onePoleCoefficient (fs, 0.004f);
    compReleaseFastCoeff = onePoleCoefficient (fs, 0.05f);
    compReleaseSlowCoeff = onePoleCoefficient (fs, 0.2f);
    detectorDcCoeff = std::exp (-2.0f * juce::MathConstants<float>::pi * 90.0f / fs);
    tapeEngageCoeff = onePoleCoefficient (fs, 0.01f);
    startEngage (tapeOn);
}

void TapeStage::clearStates() noexcept
{
    compEnvelope = compGainReductionDb = 0.0f;
    detectorPrevIn = detectorPrevOut = 0.0f;
    tapeEnvelope.fill (0.0f);
    hfLossState.fill (0.0f);
    drift = driftSmoothed = 0.0f;
}

void TapeStage::blockStep (bool active) noexcept
{
    if (! active)
    {
        clearStates();
        return;
    }

    // The drift wanders by at most 0.0025 per block and is smoothed once per block.
    const float u = driftRandom.nextFloat();
    drift = juce::jlimit (-1.0f, 1.0f, drift + (2.0f * u - 1.0f) * 0.0025f);
    driftSmoothed = driftSmoothCoeff * driftSmoothed + (1.0f - driftSmoothCoeff) * drift;
}

void TapeStage::advanceEngage (int numSamples, bool tapeOn) noexcept
{
    const float target = tapeOn ? 1.0f : 0.0f;
    tapeEngage = target + (tapeEngage - target) * std::pow (tapeEngageCoeff, (float) numSamples);
}

TapeStage::Amount TapeStage::amountFor (float v) noexcept
{
    Amount a;
    a.drive = tapeDriveCurve (v);
    a.drive15 = std::pow (std::max (a.drive, 0.0f), 1.5f);
    a.level = gainFromDb (-8.5f * v);
    return a;
}

// The tape model below selects rather than branches where the audio decides:
// audio flips such comparisons back and forth, and a mispredicted branch costs
// more than computing both sides. The loops work on local copies of the
// states, which the compiler can keep in registers.

// The stereo-linked compressor: coefficients and states of one block.
struct TapeStage::Compressor
{
    float detectorDcCoeff, compAttackCoeff, compReleaseFastCoeff, compReleaseSlowCoeff;
    float detectorPrevIn, detectorPrevOut, compEnvelope, compGainReductionDb;

    // Envelopes safely below 1 dB and above 6 dB of gain reduction, where the
    // release blend is at its ends: there the release follows from the
    // envelope directly, and the next sample need not wait for the logarithm.
    // The margins keep the result identical to the reduction-based rule.
    float releaseFastBelow = -1.0f;
    float releaseSlowAbove = std::numeric_limits<float>::infinity();

    void setThreshold (float thresholdDb) noexcept
    {
        auto envelopeAt = [thresholdDb] (double reductionDb) { return std::pow (2.0, (thresholdDb + reductionDb / 0.75) / decibelsPerOctave); };
        releaseFastBelow = (float) (envelopeAt (1.0) * 0.999);
        releaseSlowAbove = (float) (envelopeAt (6.0) * 1.001);
    }

    // Gain reduction at 4:1 above the threshold, which falls with the tape amount.
    static float reductionFor (float envelope, float v) noexcept
    {
        const float levelDb = envelopeDb (envelope);
        const float threshold = -12.0f - 28.0f * v;
        return std::max (0.0f, 0.75f * (levelDb - threshold));
    }

    // Make-up of up to 2 dB at full drive, never more than half the
    // reduction, minus the reduction. The make-up never reaches the -100 dB
    // floor of the decibel rule, so the two factors combine into one
    // exponential; a reduction of 100 dB or more is silence (-inf dB).
    static float gainChangeDb (float reduction, float drive) noexcept
    {
        const float makeUp = std::max (0.0f, std::min (2.0f * drive, reduction / 2.0f));
        return reduction >= 100.0f ? -std::numeric_limits<float>::infinity() : makeUp - reduction;
    }

    // One step of the envelope from the detector input s. previousReduction is
    // the gain reduction of the previous step, asked for only when the
    // release blend needs it.
    template <typename PreviousReduction>
    forcedinline void envelopeStep (float s, PreviousReduction&& previousReduction) noexcept
    {
        // DC-blocked detector.
        const float y = detectorDcCoeff * (s - detectorPrevIn + detectorPrevOut);
        detectorPrevIn = s;
        detectorPrevOut = y;

        // Release slows from 50 ms to 200 ms as the gain reduction grows from 1 dB to 6 dB.
        float t;
        if (compEnvelope >= releaseSlowAbove)
            t = 1.0f;
        else if (compEnvelope <= releaseFastBelow)
            t = 0.0f;
        else
            t = juce::jlimit (0.0f, 1.0f, (previousReduction() - 1.0f) / 5.0f);
        const float release = compReleaseFastCoeff + t * t * (3.0f - 2.0f * t) * (compReleaseSlowCoeff - compReleaseFastCoeff);

        const float a = std::abs (y);
        const float pole = a > compEnvelope ? compAttackCoeff : release;
        compEnvelope = pole * compEnvelope + (1.0f - pole) * a;
    }

    // The gain for a net gain change in dB.
    static float gainFor (float netDb) noexcept
    {
        return std::exp2 (netDb * octavesPerDecibel);
    }
};

// The pairs whose designs follow the tape amount are Moving: they glide
// when Glide is set.
template <typename V, typename S, bool Glide>
struct TapeStage::Channel
{
    using Moving = BiquadFor<V, S, Glide>;
    Moving emphasis;
    Biquad<V, S> splitHighPass;
    Moving deEmphasis, shelf4k, midPeak, shelf10k, notch5k5, headBump;
    Biquad<V, S> lowEnd;
    V envelope, hfLoss;

    // High-frequency-loss coefficient of the last darkening, reused while the
    // darkening stands still (at 0 or at its limit most of the time).
    V lastF, lastLossCoefficient;
};

template <typename V, typename S, bool Glide>
TapeStage::Channel<V, S, Glide> TapeStage::takeChannel (FilterBank& f, int n) const noexcept
{
    return { takeFor<V, S, Glide> (f.tapeEmphasis, n), f.tapeSplitHighPass.take<V, S>(), takeFor<V, S, Glide> (f.tapeDeEmphasis, n),
             takeFor<V, S, Glide> (f.tapeShelf4k, n), takeFor<V, S, Glide> (f.tapeMidPeak, n), takeFor<V, S, Glide> (f.tapeShelf10k, n),
             takeFor<V, S, Glide> (f.tapeNotch5k5, n), takeFor<V, S, Glide> (f.tapeHeadBump, n), f.tapeLowEnd.take<V, S>(),
             lanesOf<V> (tapeEnvelope.data()), lanesOf<V> (hfLossState.data()),
             splat<V> (-1.0f), splat<V> (0.0f) };
}

template <typename V, typename S, bool Glide>
void TapeStage::putChannel (const Channel<V, S, Glide>& ch, FilterBank& f) noexcept
{
    f.tapeEmphasis.put (ch.emphasis);
    f.tapeSplitHighPass.put (ch.splitHighPass);
    f.tapeDeEmphasis.put (ch.deEmphasis);
    f.tapeShelf4k.put (ch.shelf4k);
    f.tapeMidPeak.put (ch.midPeak);
    f.tapeShelf10k.put (ch.shelf10k);
    f.tapeNotch5k5.put (ch.notch5k5);
    f.tapeHeadBump.put (ch.headBump);
    f.tapeLowEnd.put (ch.lowEnd);
    storeLanes (ch.envelope, tapeEnvelope.data());
    storeLanes (ch.hfLoss, hfLossState.data());
}

// Everything of one sample that is the same for both channels, broadcast
// once per block (or per sample while the tape amount ramps).
template <typename V>
struct TapeStage::SampleConstants
{
    V amount, driveGain, driftBias, cubic, dry, wet, level, drive15, attack, release;

    SampleConstants (float v, const Amount& a, const Block& block, float attackCoeff, float releaseCoeff) noexcept
        : amount (splat<V> (v)),
          driveGain (splat<V> (4.0f * a.drive + 1.0f)),
          driftBias (splat<V> (0.0005f * block.driftSmoothed)),
          cubic (splat<V> (0.04f * juce::jlimit (0.0f, 0.15f, 0.1f * a.drive * (1.0f + 0.002f * block.driftSmoothed)))),
          dry (splat<V> (1.0f - a.drive)),
          wet (splat<V> (a.drive)),
          level (splat<V> (a.level)),
          drive15 (splat<V> (a.drive15)),
          attack (splat<V> (1.0f - attackCoeff)),
          release (splat<V> (1.0f - releaseCoeff))
    {
    }
};

// The per-channel tape model of one sample, in three parts that the block
// runs as three passes (each pass keeps its own filter states in registers):
// the driven front end up to the darkening F and the signal z into the
// filter chain, the linear filter chain, and the high-frequency loss with
// the blend back into the engage amount.
template <typename V, typename S, bool Glide>
forcedinline V TapeStage::tapeFront (Channel<V, S, Glide>& ch, V& x, const SampleConstants<V>& K, float Q,
                                     float compGain, float k, bool fast, V& F) const noexcept
{
    // Compression, blended in at half the engage amount, with a gentle cubic softening.
    if (Q > engagedThreshold)
    {
        const V m = compGain * x;
        x = x + (m - k * m * m * m - x) * Q / 2.0f;
    }

    // Pre-emphasis and an asymmetric saturation (negative swings are driven less).
    const V t = ch.emphasis.process (x);
    const V tSoft = select (greaterThan (vabs (t), 0.25f), t - 0.006f * t * t * t, t);
    const V u = K.driveGain * tSoft + K.driftBias;
    const V s = saturate (select (greaterThan (u, 0.0f), 1.0f, 0.8f) * u, fast);

    // A cubic term on the high band only.
    const V h = ch.splitHighPass.process (s);
    const V w = s - K.cubic * h * h * h;

    // Level envelope: driven hard, the tape darkens (F = 0 up to an envelope of 0.3).
    const V aw = vabs (w);
    V& e = ch.envelope;
    e = e + (aw - e) * select (greaterThan (aw, e), K.attack, K.release);
    F = vmin (0.08f, vmax (0.3f * (e - 0.3f) * K.drive15, 0.0f));

    return (K.dry * t + K.wet * w) * K.level;
}

template <typename V, typename S, bool Glide>
forcedinline V TapeStage::tapeFilters (Channel<V, S, Glide>& ch, V z, V amount) const noexcept
{
    auto y = ch.deEmphasis.processWorking (lanesAs<LanesIn<V, S>> (z));
    y = ch.shelf4k.processWorking (y);
    y = ch.midPeak.processWorking (y);
    y = ch.shelf10k.processWorking (y);
    y = ch.notch5k5.processWorking (y);
    y = ch.headBump.processWorking (y);
    const V M = lanesAs<V> (y);
    const V N = lanesAs<V> (ch.lowEnd.processWorking (y));
    return M + amount * (N - M);
}

template <typename V, typename S, bool Glide>
forcedinline V TapeStage::tapeBack (Channel<V, S, Glide>& ch, V x, V n, V F, float Q, float sampleRate) const noexcept
{
    // High-frequency loss: a one-pole low-pass from 18 kHz down to 12 kHz as the tape darkens.
    if (! sameInBothLanes (F, ch.lastF))
    {
        ch.lastF = F;
        ch.lastLossCoefficient = hfLossCoefficient (F, sampleRate);
    }
    const V a = ch.lastLossCoefficient;
    ch.hfLoss = ch.hfLoss + a * (n - ch.hfLoss);

    const V r = (1.0f - F) * n + F * ch.hfLoss;
    return x + Q * (r - x);
}

namespace
{
    // The compressor's detector listens to the mid signal.
    inline float detectorInput (float x) noexcept { return x; }
    inline float detectorInput (StereoFloat x) noexcept { return (x.left() + x.right()) / 2.0f; }
}

// Two passes over the block. The compressor (with the engage envelope) hears
// only the stage's input, never its output, so it runs first and leaves its
// gain for every sample; the tape model then runs without calling into the
// maths library, which lets the compiler keep the filter states in registers.
template <typename V, typename S>
void TapeStage::process (Frames<V> frames, int numSamples, const Block& blockIn,
                         DspSmoothers::Linear& tapeSmoother, FilterBank& filters, bool glide) noexcept
{
    jassert (numSamples <= (int) scratch.size() / scratchFloatsPerSample);
    Block block = blockIn;
    block.driftSmoothed = driftSmoothed;

    float* const amountAt = scratch.data();
    float* const engageAt = amountAt + numSamples;
    float* const gainAt = engageAt + numSamples;

    const bool ramping = tapeSmoother.isSmoothing();
    const float v0 = tapeSmoother.getCurrentValue();

    // Pass 1: tape amount, engage amount and compressor gain of every sample.
    {
        const float engageTarget = block.tapeOn ? 1.0f : 0.0f;
        const float engageCoeff = tapeEngageCoeff;
        float engage = tapeEngage;
        Compressor comp { detectorDcCoeff, compAttackCoeff, compReleaseFastCoeff, compReleaseSlowCoeff,
                          detectorPrevIn, detectorPrevOut, compEnvelope, compGainReductionDb };
        float v = v0;
        float drive = amountFor (v).drive;
        if (! ramping)
            comp.setThreshold (-12.0f - 28.0f * v);

        // The envelope's recursion. The gain reduction (a logarithm) enters it
        // only while it lies between 1 and 6 dB; it is left for the next loop
        // otherwise, and there the envelope's recursion need not wait for it.
        float* const envelopeAt = gainAt;
        float reductionBefore = compGainReductionDb;
        float vBefore = 0.0f;
        bool reductionBeforeKnown = true;
        for (int i = 0; i < numSamples; ++i)
        {
            if (ramping)
                v = tapeSmoother.getNextValue();
            amountAt[i] = v;

            engage = (1.0f - engageCoeff) * engageTarget + engageCoeff * engage;
            engageAt[i] = engage;

            if (engage > engagedThreshold)
            {
                const float envelopeBefore = comp.compEnvelope;
                comp.envelopeStep (detectorInput (frames.load (i)), [&]
                {
                    return reductionBeforeKnown ? reductionBefore : Compressor::reductionFor (envelopeBefore, vBefore);
                });
                reductionBeforeKnown = false;
                vBefore = v;
            }
            envelopeAt[i] = comp.compEnvelope;
        }

        // Gain reduction, make-up and gain of every engaged sample.
        for (int i = 0; i < numSamples; ++i)
        {
            float netDb = 0.0f;
            if (engageAt[i] > engagedThreshold)
            {
                const float reduction = Compressor::reductionFor (envelopeAt[i], amountAt[i]);
                comp.compGainReductionDb = reduction;
                netDb = Compressor::gainChangeDb (reduction, ramping ? tapeDriveCurve (amountAt[i]) : drive);
            }
            gainAt[i] = Compressor::gainFor (netDb);
        }

        tapeEngage = engage;
        detectorPrevIn = comp.detectorPrevIn;
        detectorPrevOut = comp.detectorPrevOut;
        compEnvelope = comp.compEnvelope;
        compGainReductionDb = comp.compGainReductionDb;
    }

    if (glide)
        runModel<V, S, true> (frames, numSamples, block, ramping, v0, filters);
    else
        runModel<V, S, false> (frames, numSamples, block, ramping, v0, filters);
}

// Passes 2 to 4: the tape model. The front end leaves the compressed input
// in place, the chain input and the darkening in scratch.
template <typename V, typename S, bool Glide>
void TapeStage::runModel (Frames<V> frames, int numSamples, const Block& block, bool ramping, float v0, FilterBank& filters) noexcept
{
    float* const amountAt = scratch.data();
    float* const engageAt = amountAt + numSamples;
    float* const gainAt = engageAt + numSamples;

    auto ch = takeChannel<V, S, Glide> (filters, numSamples);
    const Frames<V> chain { gainAt + numSamples };
    const Frames<V> darkening { gainAt + numSamples + 2 * numSamples };
    const Amount steady = amountFor (v0);
    const SampleConstants<V> steadyK (v0, steady, block, tapeEnvAttackCoeff, tapeEnvReleaseCoeff);

    for (int i = 0; i < numSamples; ++i)
    {
        const Amount amount = ramping ? amountFor (amountAt[i]) : steady;
        const float Q = engageAt[i];
        const float k = Q > engagedThreshold ? 0.07f * amount.drive : 0.0f; // the compressor's cubic softening
        V x = frames.load (i), F;
        const V z = ramping ? tapeFront (ch, x, SampleConstants<V> (amountAt[i], amount, block, tapeEnvAttackCoeff, tapeEnvReleaseCoeff), Q, gainAt[i], k, block.fast, F)
                            : tapeFront (ch, x, steadyK, Q, gainAt[i], k, block.fast, F);
        frames.store (i, x);
        chain.store (i, z);
        darkening.store (i, F);
    }

    for (int i = 0; i < numSamples; ++i)
        chain.store (i, tapeFilters (ch, chain.load (i), ramping ? splat<V> (amountAt[i]) : steadyK.amount));

    for (int i = 0; i < numSamples; ++i)
        frames.store (i, tapeBack (ch, frames.load (i), chain.load (i), darkening.load (i), engageAt[i], block.sampleRate));

    putChannel (ch, filters);
}

template void TapeStage::process<float, float> (Frames<float>, int, const Block&, DspSmoothers::Linear&, FilterBank&, bool) noexcept;
template void TapeStage::process<StereoFloat, float> (Frames<StereoFloat>, int, const Block&, DspSmoothers::Linear&, FilterBank&, bool) noexcept;
template void TapeStage::process<float, double> (Frames<float>, int, const Block&, DspSmoothers::Linear&, FilterBank&, bool) noexcept;
template void TapeStage::process<StereoFloat, double> (Frames<StereoFloat>, int, const Block&, DspSmoothers::Linear&, FilterBank&, bool) noexcept;
