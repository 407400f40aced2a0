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

    // The top bit of the result is set exactly when x is a NaN or an
    // infinity (an exponent of all ones, which the added step carries into
    // it). Integer arithmetic with no compare, so that the loops that
    // gather it stay branch-free and vectorise.
    forcedinline std::uint32_t nonFiniteFlag (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return (bits & 0x7f800000u) + 0x00800000u;
    }

    constexpr std::uint32_t nonFiniteBit = 0x80000000u;

    // Interleaves the two channels; returns whether any sample was a NaN or an infinity.
    bool interleave (const float* left, const float* right, float* frames, int numSamples) noexcept
    {
        std::uint32_t flags = 0;
        for (int i = 0; i < numSamples; ++i)
        {
            const float l = left[i], r = right[i];
            frames[2 * i] = l;
            frames[2 * i + 1] = r;
            flags |= nonFiniteFlag (l) | nonFiniteFlag (r);
        }
        return (flags & nonFiniteBit) != 0;
    }

    bool anyNonFinite (const float* samples, int numSamples) noexcept
    {
        std::uint32_t flags = 0;
        for (int i = 0; i < numSamples; ++i)
            flags |= nonFiniteFlag (samples[i]);
        return (flags & nonFiniteBit) != 0;
    }

    // A stretch of NaN or infinite samples ends once a millisecond of finite
    // samples follows its last one. Bad samples closer together share a
    // stretch, so that a stream of garbage never cuts a block into more than
    // about a thousand parts a second.
    int finiteSamplesEndingAStretch (float sampleRate) noexcept
    {
        return std::max (1, (int) std::ceil (0.001 * (double) sampleRate));
    }

    // The index of the last sample of the first stretch from sample `start`
    // on, or -1 when no sample from there on is a NaN or an infinity.
    int nonFiniteStretchEnd (const float* const* channels, const DspBlock& b, int start) noexcept
    {
        const int gap = finiteSamplesEndingAStretch (b.sampleRate);
        int end = -1;
        for (int i = start; i < b.numSamples && (end < 0 || i - end <= gap); ++i)
            for (int c = 0; c < b.activeChannels; ++c)
                if (! std::isfinite (channels[c][i]))
                    end = i;
        return end;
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

int MorrowvaleQORAudioProcessor::takeWetInput (const juce::AudioBuffer<float>& buffer, const DspBlock& b) noexcept
{
    const float* const* audio = buffer.getArrayOfReadPointers();
    const bool nonFinite = b.stereo ? interleave (audio[0], audio[1], dsp.interleaved.data(), b.numSamples)
                                    : anyNonFinite (audio[0], b.numSamples);
    return nonFinite ? nonFiniteStretchEnd (audio, b, 0) : -1;
}

// A loop rather than a recursion into the rest of the block: a block may
// hold hundreds of stretches, and the audio thread's stack is small.
void MorrowvaleQORAudioProcessor::processInPartsEndingAtNonFiniteStretches (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                                                           const DspBlock& b, int firstStretchEnd)
{
    const float* const* audio = buffer.getArrayOfReadPointers();
    int end = firstStretchEnd;
    for (int start = 0; start < b.numSamples;)
    {
        const int length = (end < 0 ? b.numSamples : end + 1) - start;
        processPart (buffer, midi, start, length);
        start += length;
        // The parts before leave the input from here on as it came.
        end = nonFiniteStretchEnd (audio, b, start);
    }
}

void MorrowvaleQORAudioProcessor::processWetPath (juce::AudioBuffer<float>& buffer, const DspParameters& params,
                                                  const DspBlock& b, float gainIn0, float gainIn1)
{
    auto& s = dsp.smoothers;
    const int n = b.numSamples;
    float* const* audio = buffer.getArrayOfWritePointers();
    const auto block = juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) b.activeChannels);

    // The raw input, before the input gain, is the mixer's dry signal.
    dsp.dryWetMixer.pushDrySamples (block);

    // The precision of the filter pairs was fixed by the preparation.
    const bool wide = dsp.filters.doublePrecision;
    if (b.stereo)
    {
        const Frames<StereoFloat> frames { dsp.interleaved.data() };
        if (wide)
            processWetStages<StereoFloat, double> (frames, params, b, gainIn0, gainIn1);
        else
            processWetStages<StereoFloat, float> (frames, params, b, gainIn0, gainIn1);
        deinterleave (frames.data, audio[0], audio[1], n);
    }
    else
    {
        const Frames<float> frames { audio[0] };
        if (wide)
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

    // Tone tilt, with the designs of the previous block. It keeps running for
    // a short hold after returning to neutral so that its filters ring out.
    {
        const bool toneMoving = s.toneSmoother.isSmoothing()
                             || std::abs (s.toneSmoother.getCurrentValue() - neutralTone) > 0.0001f
                             || std::abs (s.toneSmoother.getTargetValue() - neutralTone) > 0.0001f;
        bool runTone = true;
        if (toneMoving)
            dsp.toneHoldCounter = toneHoldSamples (b.sampleRate);
        else if (dsp.toneHoldCounter <= 0)
            runTone = false;
        else
        {
            dsp.toneHoldCounter = std::max (0, dsp.toneHoldCounter - n);
            runTone = dsp.toneHoldCounter > 0;
        }

        if (runTone)
            processCascade<V, S, 3> ({ &f.toneLowShelf, &f.toneHighShelf, &f.tonePeak }, frames, n);
    }

    // Redesign for where the tube and tape amounts will be at the end of this block.
    {
        const float tapeEnd = valueAfter (s.tapeSmoother, n);
        const float tubeEnd = valueAfter (s.tubeSmoother, n);
        updateFilterCoefficients (b.sampleRate, s.toneSmoother.getCurrentValue(), tapeDriveCurve (tapeEnd), tapeEnd, tubeEnd);
    }

    // Tube, then the tape compressor and tape stage.
    {
        const bool tubeActive = params.tubeMix / 100.0f > 0.0f || s.tubeSmoother.getCurrentValue() > 0.0f;
        const bool tapeActive = params.tapeMix / 100.0f > 0.0f || s.tapeSmoother.getCurrentValue() > 0.0f
                             || dsp.tape.tapeEngage > 0.0001f;

        dsp.tape.blockStep (tapeActive);

        if (tubeActive)
            processTubeStage<V, S> (frames, n, b.fast, s.tubeSmoother, f);
        else
            s.tubeSmoother.skip (n);

        if (tapeActive)
        {
            TapeStage::Block tapeBlock;
            tapeBlock.tapeOn = params.tapeMix > 0.0f;
            tapeBlock.fast = b.fast;
            tapeBlock.sampleRate = b.sampleRate;
            dsp.tape.process<V, S> (frames, n, tapeBlock, s.tapeSmoother, f);
        }
        else
        {
            s.tapeSmoother.skip (n);
            if (! tubeActive)
                dsp.tape.tapeEngage = 0.0f;
        }
    }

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
    // (up to about -76 dBFS at 48 kHz on a steady tone).
    processCascade<V, double, 2> ({ &f.topLowPass, &f.dcBlocker }, frames, n);

    dsp.limiter.process (frames, n, s.limiterOnSmoother, s.limiterReleaseSmoother);

    dsp.clearNonFiniteStates();
}
