#include "engine/MorrowvaleQORAudioProcessor.h"

#include "engine/CutFilterRanges.h"
#include "engine/DspCurves.h"
#include "engine/LevelMeter.h"
#include "engine/SampleRateRange.h"

#include <cmath>
#include <utility>

namespace
{
    // Every sized object holds at least this many samples, whatever the host announces.
    constexpr int minimumBlockCapacity = 32768;

    // Where the output filters start: the high-pass at its cutoff, or at
    // 10 Hz while it is off, both below Nyquist; the low-pass at its cutoff.
    struct OutputCutoffs { float highPass, lowPass; };

    OutputCutoffs outputCutoffs (const DspParameters& params, double sampleRate)
    {
        const float hpfCutoff = isHpfOn (params.outLowCutFreq) ? snapHpfValue (params.outLowCutFreq) : 10.0f;
        return { std::min ((float) (0.49 * sampleRate), hpfCutoff), lpfCutoffForDsp (params.outHighCutFreq, sampleRate) };
    }
}

void MorrowvaleQORAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // A/B first fill: the empty inactive slot gets a copy of the live state,
    // once, unless a host state was restored first.
    fillEmptyInactiveSlotOnce();

    // A rate outside the range the engine carries runs at a common rate
    // rather than with NaN filters or a limiter that never releases.
    if (! SampleRateRange::accepts (sampleRate))
        sampleRate = SampleRateRange::fallback;

    const auto fs = (float) sampleRate;

    dsp.sampleRate = fs;
    dsp.preparedSampleRate = sampleRate;
    dsp.blockCapacity = std::max (maximumExpectedSamplesPerBlock, minimumBlockCapacity);

    const juce::dsp::ProcessSpec stereoSpec { sampleRate, (juce::uint32) dsp.blockCapacity, 2 };

    dsp.filters.prepare (sampleRate);
    dsp.interleaved.assign ((size_t) dsp.blockCapacity * 2, 0.0f);
    dsp.smoothers.prepare (sampleRate);

    dsp.dryWetMixer.setMixingRule (juce::dsp::DryWetMixingRule::linear);
    dsp.dryWetMixer.setWetLatency (0.0f);
    dsp.dryWetMixer.prepare (stereoSpec);

    const auto params = DspParameters::read (rawParameterValues);
    const auto cutoffs = outputCutoffs (params, sampleRate);
    dsp.outputFilters.prepare (sampleRate, cutoffs.highPass, cutoffs.lowPass);
    dsp.tape.prepare (fs, false, dsp.blockCapacity);
    dsp.limiter.resetGains();

    analogWavetables(); // built here, never on the audio thread

    startFrom (params);

    // The first block starts again from the values it finds, for a state
    // restored or a value changed in between.
    dsp.startOnNextBlock = true;
}

// Where every stage starts a run: the smoothers on their values without a
// ramp, and the signal-dependent designs, the output filters' cutoffs, the
// mixer and its follower, the tape's engage envelope and the limiter's
// release made for them. The preparation starts here; so does the first
// block after it, with the values it finds, so that it plays exactly what a
// preparation made with them would. Nothing has played in between, so the
// filter and stage states are still those the preparation cleared.
void MorrowvaleQORAudioProcessor::startFrom (const DspParameters& params)
{
    const double sampleRate = dsp.preparedSampleRate;
    const float fs = dsp.sampleRate;
    auto& s = dsp.smoothers;

    s.startOn (params, sampleRate);

    // The signal-dependent designs follow the settings from the first sample
    // on: the tone filters run before each block's redesign, and would
    // otherwise play the first block (683 ms of an offline render's large
    // blocks) with no tilt at all.
    dsp.filters.invalidateDesignCaches();
    designSignalFilters (fs);

    const auto cutoffs = outputCutoffs (params, sampleRate);
    dsp.outputFilters.setCutoffs (cutoffs.highPass, cutoffs.lowPass);

    // The mixer sits on the mix, with no fade of its own pending.
    const float mix = s.mixSmoother.getCurrentValue();
    dsp.dryWetMixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, mix));
    dsp.dryWetMixer.reset();
    dsp.dryWetMixerRamp.prepare (sampleRate, mix);

    dsp.tape.startEngage (params.tapeMix > 0.0f);
    dsp.limiter.startOn (params.limiterMode(), fs, s.limiterReleaseSmoother);
}

FilterBank::Redesigned MorrowvaleQORAudioProcessor::updateFilterCoefficients (float sampleRate, float tone, float tapeDrive, float tape, float tube)
{
    return dsp.filters.update (sampleRate, tone, tapeDrive, tape, tube);
}

void MorrowvaleQORAudioProcessor::designSignalFilters (float sampleRate) noexcept
{
    const auto& s = dsp.smoothers;
    const float tape = s.tapeSmoother.getCurrentValue();
    dsp.filters.update (sampleRate, s.toneSmoother.getCurrentValue(), tapeDriveCurve (tape), tape, s.tubeSmoother.getCurrentValue());
}

void MorrowvaleQORAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi, false);
}

// The processor names no bypass parameter, so each format adapter adds one
// of its own, which hosts show and automate as their bypass button, and
// calls this while it is on. It bypasses as bypassOn does (the same fade
// out, the same untouched input once faded, the same fade back), rather than
// the adapter's instant switch to the input with the chain stopped.
void MorrowvaleQORAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    process (buffer, midi, true);
}

void MorrowvaleQORAudioProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, bool hostBypassed)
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
            processPart (buffer, midi, offset, std::min (block.numSamples - offset, dsp.blockCapacity), hostBypassed);
        return;
    }

    if (! buffer.hasBeenCleared())
        for (int ch = 2; ch < block.numChannels; ++ch)
            buffer.clear (ch, 0, block.numSamples);

    auto params = DspParameters::read (rawParameterValues);
    params.hostBypassed = hostBypassed;
    auto& s = dsp.smoothers;
    // Nothing has played since the preparation, so there is nothing to ramp
    // from: the block starts on the values it finds.
    if (std::exchange (dsp.startOnNextBlock, false))
        startFrom (params);
    s.setTargets (params, block.sampleRate);
    dsp.limiter.followMode (params.limiterMode(), block.sampleRate, dsp.filters.cachedSampleRate, s.limiterReleaseSmoother);

    // Fully dry only once the mix has settled at 0 and the mixer has finished
    // its own fade; until then the wet path runs the mixer to its end.
    const bool wet = isOnOrRamping (s.mixSmoother) || ! dsp.dryWetMixerRamp.isFullyDry();

    block.toneAtStart = s.toneSmoother;
    s.toneSmoother.skip (block.numSamples);
    const float gainIn0 = s.inputGainSmoother.getCurrentValue();
    const float gainIn1 = s.inputGainSmoother.skip (block.numSamples);

    if (wet)
        processWetPath (buffer, params, block, gainIn0, gainIn1);
    else
        processBypassPath (params, block);

    updateMeters (block.activeChannels, buffer, block.numSamples);
}

void MorrowvaleQORAudioProcessor::processPart (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int offset, int length, bool hostBypassed)
{
    juce::AudioBuffer<float> part (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), offset, length);
    process (part, midi, hostBypassed);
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
