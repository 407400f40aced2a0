#include "engine/MorrowvaleQORAudioProcessor.h"

// Audio-thread entry points. The chain itself arrives with the DSP engine;
// until then the plug-in passes audio through unchanged.
void MorrowvaleQORAudioProcessor::prepareToPlay (double, int)
{
    fillEmptyInactiveSlotOnce();
}

void MorrowvaleQORAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    for (int ch = 2; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, 0, buffer.getNumSamples());
    meterSequence.fetch_add (1);
}
