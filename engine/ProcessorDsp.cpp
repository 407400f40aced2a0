#include "engine/MorrowvaleQORAudioProcessor.h"

#include "engine/CutFilterRanges.h"
#include "engine/DspCurves.h"
#include "engine/LevelMeter.h"

#include <cmath>

namespace
{
    // Every sized object holds at least this many samples, whatever the host announces.
    constexpr int minimumBlockCapacity = 32768;

    // The rates the engine runs at: far beyond audio rates on either side,
    // and well inside what its designs and single-precision coefficient
    // formulas carry. Outside, a formula overflows or underflows and the
    // filters turn NaN, or (below a few hertz) the framework's filter makers,
    // which hold every corner at 2 Hz or more, place it past Nyquist.
    constexpr double lowestRate = 1000.0, highestRate = 1.0e9;
    constexpr double fallbackRate = 44100.0;
}

void MorrowvaleQORAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A/B first fill: the empty inactive slot gets a copy of the live state,
    // once, unless a host state was restored first.
    fillEmptyInactiveSlotOnce();

    // Every design below needs a usable rate; a host never sends anything
    // else, but a broken one (zero, negative, NaN, infinite or absurd) gets a
    // common rate rather than NaN filters.
    if (! (sampleRate >= lowestRate && sampleRate <= highestRate))
        sampleRate = fallbackRate;

    const auto params = DspParameters::read (rawParameterValues);
    const auto fs = (float) sampleRate;

    dsp.sampleRate = fs;
    dsp.blockCapacity = std::max (maximumExpectedSamplesPerBlock, minimumBlockCapacity);

    const juce::dsp::ProcessSpec stereoSpec { sampleRate, (juce::uint32) dsp.blockCapacity, 2 };

    dsp.filters.prepare (sampleRate);
    dsp.interleaved.assign ((size_t) dsp.blockCapacity * 2, 0.0f);

    const float hpfCutoff = isHpfOn (params.outLowCutFreq) ? snapHpfValue (params.outLowCutFreq) : 10.0f;
    dsp.outputFilters.prepare (sampleRate, std::min ((float) (0.49 * sampleRate), hpfCutoff),
                               lpfCutoffForDsp (params.outHighCutFreq, sampleRate));

    dsp.smoothers.prepare (sampleRate, params);

    // The mixer starts settled on the current mix, so that it never fades
    // from a stale proportion after a preparation.
    const float mix = dsp.smoothers.mixSmoother.getCurrentValue();
    dsp.dryWetMixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    dsp.dryWetMixer.setWetLatency (0.0f);
    dsp.dryWetMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mix));
    dsp.dryWetMixer.prepare (stereoSpec);
    dsp.dryWetMixer.reset();
    dsp.dryWetMixerRamp.prepare (sampleRate, mix);

    dsp.tape.prepare (fs, params.tapeMix > 0.0f, dsp.blockCapacity);
    dsp.limiter.prepare (params.limiterMode(), fs, dsp.smoothers.limiterReleaseSmoother);

    analogWavetables(); // built here, never on the audio thread
}

void MorrowvaleQORAudioProcessor::updateFilterCoefficients (float sampleRate, float tone, float tapeDrive, float tape, float tube)
{
    dsp.filters.update (sampleRate, tone, tapeDrive, tape, tube);
}

void MorrowvaleQORAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    DspBlock block;
    block.numChannels = buffer.getNumChannels();
    block.numSamples = buffer.getNumSamples();
    block.activeChannels = std::min (block.numChannels, 2);
    block.stereo = block.activeChannels == 2;
    block.sampleRate = dsp.sampleRate;
    block.fast = fastSaturator.load (std::memory_order_relaxed);
    block.analogOn = analogStageOn.load (std::memory_order_relaxed);
    block.analogAmount = block.analogOn ? juce::jlimit (0.0f, 5.0f, analogAmount.load (std::memory_order_relaxed)) : 0.0f;

    if (dsp.blockCapacity < 1 || block.numSamples < 1 || block.numChannels < 1)
        return;

    // Longer blocks than the prepared capacity run in parts that refer to the host's memory.
    if (block.numSamples > dsp.blockCapacity)
    {
        for (int offset = 0; offset < block.numSamples; offset += dsp.blockCapacity)
            processPart (buffer, midi, offset, std::min (block.numSamples - offset, dsp.blockCapacity));
        return;
    }

    if (! buffer.hasBeenCleared())
        for (int ch = 2; ch < block.numChannels; ++ch)
            buffer.clear (ch, 0, block.numSamples);

    const auto params = DspParameters::read (rawParameterValues);
    auto& s = dsp.smoothers;
    s.setTargets (params, block.sampleRate);
    dsp.limiter.followMode (params.limiterMode(), block.sampleRate, dsp.filters.cachedSampleRate, s.limiterReleaseSmoother);

    // Fully dry only once the mix has settled at 0 and the mixer has finished
    // its own fade; until then the wet path runs the mixer to its end.
    const bool wet = isOnOrRamping (s.mixSmoother) || ! dsp.dryWetMixerRamp.isFullyDry();

    // A NaN or infinite input sample lodges in the filter states, which are
    // cleared at the end of each block. The block is cut right after each
    // stretch of such samples, so that what follows each stretch plays
    // clean. (The targets set above are set again to the same values by each
    // part, which changes nothing.)
    if (wet)
    {
        const int stretchEnd = takeWetInput (buffer, block);
        if (stretchEnd >= 0 && stretchEnd < block.numSamples - 1)
        {
            processInPartsEndingAtNonFiniteStretches (buffer, midi, block, stretchEnd);
            return;
        }
    }

    s.toneSmoother.skip (block.numSamples);
    const float gainIn0 = s.inputGainSmoother.getCurrentValue();
    const float gainIn1 = s.inputGainSmoother.skip (block.numSamples);

    if (wet)
        processWetPath (buffer, params, block, gainIn0, gainIn1);
    else
        processBypassPath (params, block);

    updateMeters (block.activeChannels, buffer, block.numSamples);
}

void MorrowvaleQORAudioProcessor::processPart (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int offset, int length)
{
    juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, length);
    processBlock (part, midi);
}

void MorrowvaleQORAudioProcessor::processBypassPath (const DspParameters& params, const DspBlock& block)
{
    auto& s = dsp.smoothers;
    for (auto* smoother : { &s.tubeSmoother, &s.tapeSmoother, &s.trafoOnSmoother, &s.hpfCutoffSmoother,
                            &s.lpfCutoffSmoother, &s.outputGainSmoother, &s.mixSmoother, &s.limiterOnSmoother })
        smoother->skip (block.numSamples);

    dsp.tape.advanceEngage (block.numSamples, params.tapeMix > 0.0f);

    if (! isOnOrRamping (s.limiterOnSmoother))
        dsp.limiter.resetGains();
}

void MorrowvaleQORAudioProcessor::updateMeters (int activeChannels, const juce::AudioBuffer<float>& buffer, int numSamples)
{
    for (int c = 0; c < activeChannels; ++c)
        meterLevelDb[(size_t) c].store (peakLevelDb (buffer.getReadPointer (c), numSamples), std::memory_order_relaxed);
    meterSequence.fetch_add (1);
}
