#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The preset library on disk: folders, migration, factory install, name
// cleaning, lookup, loading and saving.
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& productName);

    juce::File findPresetFile (const juce::String& reference) const;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::String productName;
};
