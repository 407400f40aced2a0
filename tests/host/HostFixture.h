#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Loads the freshly built Qor.vst3 through JUCE's VST3 hosting, the way a DAW
// does: scan the bundle, then instantiate from its description.
namespace QorHost
{
    juce::File bundle();
    juce::PluginDescription describe();
    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 48000.0, int blockSize = 512);

    // The plug-in's parameter of the given id (host-side parameters carry the
    // id they were declared with), or null.
    juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance&, const juce::String& id);
    juce::String parameterId (juce::AudioProcessorParameter&);
}
