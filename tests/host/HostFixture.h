#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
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
    // What the host hands the plug-in's setStateInformation for a component state.
    juce::MemoryBlock hostState (const juce::MemoryBlock& component);

    // The plug-in's state blob decoded as XML, and restoring one.
    std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance&);
    void restorePluginStateXml (juce::AudioPluginInstance&, const juce::XmlElement&);

    // Text in the framework's binary XML form, written by hand: the
    // framework's own writer would recurse as deeply as the text nests, and
    // damaged text cannot be an XmlElement at all.
    juce::MemoryBlock binaryXml (const juce::String& text);

    // Restores component state on a worker thread with a small stack (host
    // worker threads have smaller stacks than the message thread), turning
    // the message loop meanwhile; false when the restore did not finish.
    // stackBytes 0: 256 KB, several times that under AddressSanitizer, whose
    // redzones make every frame larger.
    bool restoreComponentStateOnWorker (juce::AudioPluginInstance&, const juce::MemoryBlock&, size_t stackBytes = 0);

    // A restore of the plug-in state `state` as the host makes it, ready to be
    // timed: the blob is made now, and a call is only the host's.
    std::function<void()> restoring (juce::AudioPluginInstance&, const juce::XmlElement& state);

    // True when a sine block goes through the plug-in finite and audible.
    bool processesAudio (juce::AudioPluginInstance&, int blockSize = 256);
}
