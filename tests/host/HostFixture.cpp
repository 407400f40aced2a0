#include "tests/host/HostFixture.h"

#include <gtest/gtest.h>

#include <cmath>

// The framework's own step of its Linux message loop (juce_events).
namespace juce::detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

#if defined (__has_feature)
 #if __has_feature (address_sanitizer)
  #define QOR_HOST_UNDER_ASAN 1
 #endif
#endif
#if defined (__SANITIZE_ADDRESS__) || defined (QOR_HOST_UNDER_ASAN)
static constexpr bool underAddressSanitizer = true;
#else
static constexpr bool underAddressSanitizer = false;
#endif

namespace QorHost
{
    juce::File bundle()
    {
        return juce::File (QOR_VST3_BUNDLE);
    }

    juce::PluginDescription describe()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, bundle().getFullPathName());
        if (found.isEmpty())
            return {};
        return *found.getFirst();
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize)
    {
        juce::VST3PluginFormat format;
        juce::String error;
        auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
        if (instance == nullptr)
            ADD_FAILURE() << "could not load " << bundle().getFullPathName() << ": " << error;
        return instance;
    }

    juce::String parameterId (juce::AudioProcessorParameter& p)
    {
        if (auto* withId = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p))
            return withId->getParameterID();
        return {};
    }

    juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& instance, const juce::String& id)
    {
        for (auto* p : instance.getParameters())
            if (parameterId (*p) == id)
                return p;
        return nullptr;
    }

    juce::MemoryBlock componentState (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock hostState;
        instance.getStateInformation (hostState);
        juce::MemoryBlock component;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* element = xml->getChildByName ("IComponent"))
                component.fromBase64Encoding (element->getAllSubText());
        return component;
    }

    void restoreComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
    {
        juce::XmlElement xml ("VST3PluginState");
        xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (xml, hostState);
        instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
    }

    // A host worker's stack; AddressSanitizer's redzones make every frame
    // several times larger, so its builds get room in proportion.
    constexpr size_t smallStackBytes = (underAddressSanitizer ? 4 : 1) * 256 * 1024;

    bool restoreComponentStateOnSmallStack (juce::AudioPluginInstance& instance, const juce::MemoryBlock& component)
    {
        struct Restore : juce::Thread
        {
            Restore (juce::AudioPluginInstance& p, const juce::MemoryBlock& s)
                : juce::Thread ("host worker", smallStackBytes), plugin (p), state (s) {}
            void run() override { restoreComponentState (plugin, state); }
            juce::AudioPluginInstance& plugin;
            const juce::MemoryBlock& state;
        } worker (instance, component);

        if (! worker.startThread())
            return false;
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
        while (worker.isThreadRunning() && juce::Time::getMillisecondCounterHiRes() < deadline)
            if (! juce::detail::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
        return worker.stopThread (0);
    }

    bool processesAudio (juce::AudioPluginInstance& instance, int blockSize)
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (0, i, 0.25f * std::sin (0.05f * (float) i));
        buffer.copyFrom (1, 0, buffer, 0, 0, blockSize);
        instance.processBlock (buffer, midi);
        const auto magnitude = buffer.getMagnitude (0, blockSize);
        return std::isfinite (magnitude) && magnitude > 1.0e-4f;
    }

    std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& instance)
    {
        const auto component = componentState (instance);
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    void restorePluginStateXml (juce::AudioPluginInstance& instance, const juce::XmlElement& xml)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (xml, blob);
        restoreComponentState (instance, blob);
    }
}
