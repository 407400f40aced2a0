#pragma once

#include "engine/AnalogStage.h"
#include "engine/DryWetRampFollower.h"
#include "engine/DspSmoothers.h"
#include "engine/FilterBank.h"
#include "engine/OutputCutFilters.h"
#include "engine/PeakLimiter.h"
#include "engine/TapeStage.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// Everything the audio thread keeps between blocks: filters, smoothers, the
// mixer, the running states of the stages and the design caches. Owned by
// the processor, prepared by prepareToPlay and run by processBlock.
struct DspState
{
    FilterBank filters;
    OutputCutFilters outputFilters;
    juce::dsp::DryWetMixer<float> dryWetMixer;
    DryWetRampFollower dryWetMixerRamp;
    DspSmoothers smoothers;
    TapeStage tape;
    PeakLimiter limiter;
    AnalogStage analog;

    int toneHoldCounter = 0;

    // Largest block the sized objects accept; longer host blocks are cut into parts.
    int blockCapacity = 0;

    // Rate of the last preparation, as the chain runs it and as it was given.
    float sampleRate = 0.0f;
    double preparedSampleRate = 0.0;

    // Nothing has played since the last preparation: the next block starts
    // from the values it finds.
    bool startOnNextBlock = false;

    // A stereo block runs the chain on its two channels interleaved (left,
    // right, left, right, ...), so that both channels share one instruction
    // stream. Sized for blockCapacity frames by prepareToPlay.
    std::vector<float> interleaved;
};

// The values one processed block works with, fixed at its start.
struct DspBlock
{
    int numChannels = 0;
    int numSamples = 0;
    int activeChannels = 0;  // at most two: channel 0 left (or mono), channel 1 right
    bool stereo = false;
    float sampleRate = 0.0f;
    bool fast = true;        // fast saturator
    bool analogOn = false;
    float analogAmount = 0.0f;

    // The tone smoother as it stood when the block began (processBlock moves
    // the smoother itself over the whole block before the stages run): the
    // tone designs follow its ramp through the block.
    DspSmoothers::Linear toneAtStart;
};
