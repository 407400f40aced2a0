#include "engine/MorrowvaleQORAudioProcessor.h"

// Host state and slot notifications. Until the A/B slots are in place the
// host state is the live parameter tree alone.
void MorrowvaleQORAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (auto xml = valueTreeState.copyState().createXml())
        copyXmlToBinary (*xml, destData);
}

void MorrowvaleQORAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (valueTreeState.state.getType()))
            valueTreeState.replaceState (juce::ValueTree::fromXml (*xml));
}

void MorrowvaleQORAudioProcessor::handleAsyncUpdate()
{
    notifyPending.store (false);
    sendChangeMessage();
}

void MorrowvaleQORAudioProcessor::parameterChanged (const juce::String&, float)
{
}
