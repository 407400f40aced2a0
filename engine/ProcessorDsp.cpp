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

    // The signal-dependent designs follow the current settings from the
    // first block on: the tone filters run before each block's redesign, and
    // would otherwise play the first block after a preparation (683 ms of an
    // offline render's large blocks) with no tilt at all. The first block
    // settles again on what it finds, for a state restored or a value
    // changed before it.
    designSignalFilters (fs);
    dsp.settleOnNextBlock = true;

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
    // Nothing has played since the preparation, so there is nothing to ramp
    // from: the block starts on the values it finds, with their designs, as
    // a preparation made with them would.
    if (std::exchange (dsp.settleOnNextBlock, false))
    {
        s.settleOnTargets();
        designSignalFilters (block.sampleRate);
    }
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
