#include "state/PresetManager.h"

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& name)
    : valueTreeState (state), productName (name)
{
}

juce::File PresetManager::findPresetFile (const juce::String&) const
{
    return {};
}
