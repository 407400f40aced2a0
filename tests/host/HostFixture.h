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

    // The plug-in's own state, as the VST3 component hands it to the host
    // (JUCE's host keeps it base64-encoded under "IComponent"), and its
    // restore through the same path.
    juce::MemoryBlock componentState (juce::AudioPluginInstance&);
    void restoreComponentState (juce::AudioPluginInstance&, const juce::MemoryBlock&);

    // The same restore on a worker thread with a small stack (256 KB; more
    // under AddressSanitizer), as a host may run it, keeping the message loop turning meanwhile (the
    // framework's host calls into the plug-in on the message thread during a
    // restore). False when the worker did not finish within 20 s.
    bool restoreComponentStateOnSmallStack (juce::AudioPluginInstance&, const juce::MemoryBlock&);

    // Processes one block of a sine through the plug-in: true when what comes
    // out is finite and not silent.
    bool processesAudio (juce::AudioPluginInstance&, int blockSize = 256);

    // The plug-in's state blob decoded as XML, and restoring one.
    std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance&);
    void restorePluginStateXml (juce::AudioPluginInstance&, const juce::XmlElement&);
}
