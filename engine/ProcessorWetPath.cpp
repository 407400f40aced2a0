#include "engine/MorrowvaleQORAudioProcessor.h"

#include "engine/DspCurves.h"
#include "engine/TransformerStage.h"
#include "engine/TubeStage.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
    constexpr int mixChunk = 64;
    constexpr float neutralTone = 50.0f;
    constexpr float crossfeed = 0.001f;

    // Samples between two designs of the tone, tube and tape filters while a
    // smoother they follow moves; the coefficients glide from one design to
    // the next. At 32 a move sounds as it does with a design for every sample
    // (within a dB above 1 kHz, also under high partials); at 64 the glide's
    // straight line strays 10 dB further from the designs under a 6 kHz
    // partial, and shorter stretches only cost more designs.
    constexpr int designInterval = 32;

    // Multiplies every frame by a linear ramp: frame i gets g0 + i × (g1 - g0) / n.
    template <typename V>
    void applyGainRamp (Frames<V> frames, int numSamples, float g0, float g1) noexcept
    {
        if (juce::exactlyEqual (g0, g1))
        {
            if (! juce::exactlyEqual (g0, 1.0f))
                for (int i = 0; i < numSamples; ++i)
                    frames.store (i, frames.load (i) * g0);
            return;
        }

        const float step = (g1 - g0) / (float) numSamples;
        for (int i = 0; i < numSamples; ++i)
            frames.store (i, frames.load (i) * (g0 + (float) i * step));
    }

    void applyCrossfeed (Frames<float>, int) noexcept {}

    // Each channel picks up a trace of the other.
    void applyCrossfeed (Frames<StereoFloat> frames, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto x = frames.load (i);
            frames.store (i, x + crossfeed * x.swapped());
        }
    }

    // Samples the tone filters keep running after the tone has settled back at neutral.
    int toneHoldSamples (float sampleRate) noexcept
    {
        return std::max (1, (int) std::round (0.023 * (double) sampleRate));
    }

    // A sample whose magnitude is 2^16 (+96.3 dBFS) or more is no signal: a
    // NaN, an infinity, or a finite value nothing real reaches (a host's
    // uninitialised buffer, a broken plug-in before this one). Audio in
    // floating point runs over full scale by a few dB, rarely by 20 or 30;
    // the threshold leaves it 60 dB beyond that. Below the threshold the
    // chain carries anything: with every gain at its top (+24 dB input, +24
    // dB of tone shelf) the tape stage's cubic terms stay under 2^72, far
    // inside single precision, and a single sample just under it leaves
    // filter tails that fall below -60 dBFS within 0.4 s (the tape
    // compressor, at full tape and +24 dB of input, takes up to 1.7 s to
    // recover from it, as its release law has it for so large a peak). Far
    // above the threshold a cube or a shelf overflows to infinity, and the
    // tails and the compressor's recovery last for many seconds.
    constexpr std::uint32_t firstBadMagnitude = 0x47800000u; // the bits of 65536.0f
    constexpr std::uint32_t magnitudeBits = 0x7fffffffu;

    // All ones when x is no signal, else zero. Integer arithmetic with no
    // compare (the top bit of the sum is set exactly when the magnitude's
    // bits reach the threshold's; a NaN's lie above every number's), so that
    // the loops that use it stay branch-free and vectorise.
    forcedinline std::uint32_t badSampleMask (std::uint32_t bits) noexcept
    {
        return 0u - (((bits & magnitudeBits) + (0x80000000u - firstBadMagnitude)) >> 31);
    }

    forcedinline std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    forcedinline float floatOf (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    // Interleaves the two channels, each bad sample silenced; returns whether
    // there was one.
    bool interleaveSilencingBadSamples (const float* left, const float* right, float* frames, int numSamples) noexcept
    {
        std::uint32_t any = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            const std::uint32_t l = bitsOf (left[i]), r = bitsOf (right[i]);
            const std::uint32_t badL = badSampleMask (l), badR = badSampleMask (r);
            frames[2 * i] = floatOf (l & ~badL);
            frames[2 * i + 1] = floatOf (r & ~badR);
            any |= badL | badR;
        }
        return any != 0;
    }

    bool anyBadSample (const float* samples, int numSamples) noexcept
    {
        std::uint32_t any = 0;
        for (int i = 0; i < numSamples; ++i)
            any |= badSampleMask (bitsOf (samples[i]));
        return any != 0;
    }

    void silenceBadSamples (float* samples, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const std::uint32_t bits = bitsOf (samples[i]);
            samples[i] = floatOf (bits & ~badSampleMask (bits));
        }
    }

    void deinterleave (const float* frames, float* left, float* right, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = frames[2 * i];
            right[i] = frames[2 * i + 1];
        }
    }
}

// A bad sample on one channel reaches the chain as silence on that channel
// alone: silenced in the copy the wet stages run on, before anything (the
// crossfeed, the stereo-linked tape detector, a filter's state) could carry
// it into the other channel or keep it for later, and in the dry copy too,
// so that the mix never hands it on. Nothing needs clearing afterwards.
void MorrowvaleQORAudioProcessor::takeWetInputSilencingBadSamples (juce::AudioBuffer<float>& buffer, const DspBlock& b) noexcept
{
    float* const* audio = buffer.getArrayOfWritePointers();
    const bool bad = b.stereo ? interleaveSilencingBadSamples (audio[0], audio[1], dsp.interleaved.data(), b.numSamples)
                              : anyBadSample (audio[0], b.numSamples);
    if (bad)
        for (int c = 0; c < b.activeChannels; ++c)
            silenceBadSamples (audio[c], b.numSamples);
}

void MorrowvaleQORAudioProcessor::processWetPath (juce::AudioBuffer<float>& buffer, const DspParameters& params,
                                                  const DspBlock& b, float gainIn0, float gainIn1)
{
    auto& s = dsp.smoothers;
    const int n = b.numSamples;
    float* const* audio = buffer.getArrayOfWritePointers();
    const auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) b.activeChannels);

    takeWetInputSilencingBadSamples (buffer, b);

    // The input, before the input gain, is the mixer's dry signal.
    dsp.dryWetMixer.pushDrySamples (block);

    // The precision of the filter pairs was fixed by the preparation.
    const bool filtersInDouble = dsp.filters.doublePrecision;
    if (b.stereo)
    {
        const Frames<StereoFloat> frames { dsp.interleaved.data() };
        if (filtersInDouble)
            processWetStages<StereoFloat, double> (frames, params, b, gainIn0, gainIn1);
        else
            processWetStages<StereoFloat, float> (frames, params, b, gainIn0, gainIn1);
        deinterleave (frames.data, audio[0], audio[1], n);
    }
    else
    {
        const Frames<float> frames { audio[0] };
        if (filtersInDouble)
            processWetStages<float, double> (frames, params, b, gainIn0, gainIn1);
        else
            processWetStages<float, float> (frames, params, b, gainIn0, gainIn1);
    }

    // Dry/wet mix, with the proportion updated every 64 samples.
    for (int offset = 0; offset < n; offset += mixChunk)
    {
        const int length = std::min (mixChunk, n - offset);
        const float m0 = s.mixSmoother.getCurrentValue();
        const float m1 = s.mixSmoother.skip (length);
        const float proportion = juce::jlimit (0.0f, 1.0f, (m0 + m1) / 2.0f);
        dsp.dryWetMixer.setWetMixProportion (proportion);
        dsp.dryWetMixerRamp.setWetMixProportion (proportion);
        dsp.dryWetMixer.mixWetSamples (block.getSubBlock ((size_t) offset, (size_t) length));
        dsp.dryWetMixerRamp.advance (length);
    }
}

template <typename V, typename S>
void MorrowvaleQORAudioProcessor::processToneTubeAndTape (Frames<V> frames, const DspParameters& params, const DspBlock& b)
{
    auto& s = dsp.smoothers;
    auto& f = dsp.filters;
    const int n = b.numSamples;

    // The tone filters keep running for a short hold after the tone returns
    // to neutral, so that they ring out. A ramp that ended inside this block
    // still moved in it: the filters play the whole block, and hold from its
    // end (in a block longer than the hold they would otherwise stop with
    // the ramp's last design still in them, a step).
    bool runTone = true;
    {
        const bool toneMoving = b.toneAtStart.isSmoothing() || s.toneSmoother.isSmoothing()
                             || std::abs (s.toneSmoother.getCurrentValue() - neutralTone) > 0.0001f
                             || std::abs (s.toneSmoother.getTargetValue() - neutralTone) > 0.0001f;
        if (toneMoving)
            dsp.toneHoldCounter = toneHoldSamples (b.sampleRate);
        else if (dsp.toneHoldCounter <= 0)
            runTone = false;
        else
        {
            dsp.toneHoldCounter = std::max (0, dsp.toneHoldCounter - n);
            runTone = dsp.toneHoldCounter > 0;
        }
    }

    const bool tubeActive = params.tubeMix / 100.0f > 0.0f || s.tubeSmoother.getCurrentValue() > 0.0f;
    const bool tapeActive = params.tapeMix / 100.0f > 0.0f || s.tapeSmoother.getCurrentValue() > 0.0f
                         || dsp.tape.tapeEngage > 0.0001f;

    dsp.tape.blockStep (tapeActive);

    TapeStage::Block tapeBlock;
    tapeBlock.tapeOn = params.tapeMix > 0.0f;
    tapeBlock.fast = b.fast;
    tapeBlock.sampleRate = b.sampleRate;

    const std::array<FilterPair*, 3> tonePairs { &f.toneLowShelf, &f.toneHighShelf, &f.tonePeak };

    // Tube and tape over a stretch of the block; their amounts step per
    // sample inside, and the designs that were just remade glide from the
    // previous ones to the new ones.
    auto tubeAndTape = [&] (Frames<V> part, int length, FilterBank::Redesigned glide)
    {
        if (tubeActive)
            processTubeStage<V, S> (part, length, b.fast, s.tubeSmoother, f, glide.tube);
        else
            s.tubeSmoother.skip (length);

        if (tapeActive)
            dsp.tape.process<V, S> (part, length, tapeBlock, s.tapeSmoother, f, glide.tape);
        else
            s.tapeSmoother.skip (length);
    };

    // The designs for where the tone, tube and tape amounts will be after
    // `length` more samples.
    auto designFor = [&] (const DspSmoothers::Linear& tone, int length)
    {
        const float tapeEnd = valueAfter (s.tapeSmoother, length);
        const float tubeEnd = valueAfter (s.tubeSmoother, length);
        return updateFilterCoefficients (b.sampleRate, valueAfter (tone, length), tapeDriveCurve (tapeEnd), tapeEnd, tubeEnd);
    };

    const bool designsMove = b.toneAtStart.isSmoothing() || (tubeActive && s.tubeSmoother.isSmoothing())
                          || (tapeActive && s.tapeSmoother.isSmoothing());
    if (! designsMove)
    {
        // At rest the designs stand still: the redesign finds nothing to do,
        // and the tone runs with the designs of the previous block. Only
        // designs that fell behind while the wet path did not run (a move
        // made under bypass or at a mix of 0) are remade here, before any
        // stage runs: this block is the first the mix fades in from dry, so
        // the step hides under the fade. Made at the block's end instead,
        // the step would fall where the mix is well on its way or, in a
        // block longer than the fade, fully wet: a click.
        designFor (b.toneAtStart, n);
        if (runTone)
            processCascade<V, S, 3> (tonePairs, frames, n);
        tubeAndTape (frames, n, {});
    }
    else
    {
        // While a smoother moves, the designs follow its running value: made
        // anew every few samples for where it will be at the end of the
        // stretch, and glided into sample by sample over the stretch.
        // Redesigned once per block, a 20 ms ramp would become a step or two
        // at ordinary block sizes, a click; redesigned every few samples
        // without the glide, a buzz of small steps.
        auto tone = b.toneAtStart;
        for (int offset = 0; offset < n; offset += designInterval)
        {
            const int length = std::min (designInterval, n - offset);
            const auto part = frames.from (offset);
            const auto glide = designFor (tone, length);
            tone.skip (length);
            if (runTone)
            {
                if (glide.tone)
                    processCascadeGliding<V, S, 3> (tonePairs, part, length);
                else
                    processCascade<V, S, 3> (tonePairs, part, length);
            }
            tubeAndTape (part, length, glide);
        }
    }

    if (! tubeActive && ! tapeActive)
        dsp.tape.tapeEngage = 0.0f;
}

template <typename V, typename S>
void MorrowvaleQORAudioProcessor::processWetStages (Frames<V> frames, const DspParameters& params,
                                                    const DspBlock& b, float gainIn0, float gainIn1)
{
    auto& s = dsp.smoothers;
    auto& f = dsp.filters;
    const int n = b.numSamples;

    // Input gain.
    applyGainRamp (frames, n, gainIn0, gainIn1);

    // Transformer.
    if (isOnOrRamping (s.trafoOnSmoother))
        processTransformerStage<V, S> (frames, n, b.fast, trafoDrivePercent.load (std::memory_order_relaxed),
                                 s.trafoOnSmoother, f.transformerPeak);
    else
        s.trafoOnSmoother.skip (n);

    // Tone tilt, tube, then the tape compressor and tape stage.
    processToneTubeAndTape<V, S> (frames, params, b);

    // Output gain.
    {
        const float g0 = s.outputGainSmoother.getCurrentValue();
        const float g1 = s.outputGainSmoother.skip (n);
        applyGainRamp (frames, n, g0, g1);
    }

    if (b.analogOn)
        dsp.analog.process (frames, n, b.analogAmount, b.fast);

    applyCrossfeed (frames, n);

    dsp.outputFilters.process (frames, n, b.sampleRate, s);

    // Fixed top low-pass and DC blocker, in double precision at every rate:
    // the 10 Hz blocker's poles sit so close to z = 1 that the rounding of a
    // single-precision state, amplified by them, would come out as an offset
    // (at 48 kHz about -84 dBFS under a 1 kHz tone at -20 dBFS, up to about
    // -80 dBFS under other steady tones).
    processCascade<V, double, 2> ({ &f.topLowPass, &f.dcBlocker }, frames, n);

    dsp.limiter.process (frames, n, s.limiterOnSmoother, s.limiterReleaseSmoother);
}
