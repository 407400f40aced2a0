#include "state/PresetManager.h"

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& name)
    : valueTreeState (state), productName (name)
{
}
