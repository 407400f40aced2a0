#include "tests/host/HostFixture.h"

#include <gtest/gtest.h>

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
