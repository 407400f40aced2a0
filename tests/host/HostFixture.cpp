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
}
