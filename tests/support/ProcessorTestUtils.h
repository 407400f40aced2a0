#pragma once

#include "engine/MorrowvaleQORAudioProcessor.h"

#include <map>
#include <utility>
#include <vector>

// Small helpers the processor-level tests share.
namespace TestUtils
{
    inline void setReal (MorrowvaleQORAudioProcessor& p, const juce::String& id, float value)
    {
        auto* param = p.valueTreeState.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    inline float real (MorrowvaleQORAudioProcessor& p, const juce::String& id)
    {
        return p.valueTreeState.getRawParameterValue (id)->load();
    }

    // The real values of all eleven parameters.
    inline std::map<juce::String, float> snapshot (MorrowvaleQORAudioProcessor& p)
    {
        std::map<juce::String, float> values;
        for (auto* id : ParamIds::hostOrder)
            values[id] = real (p, id);
        return values;
    }

    // A parameter-state blob as a slot stores it, with the given "PARAM"
    // values (numbers or texts) and extra root attributes.
    inline juce::MemoryBlock stateBlob (const std::vector<std::pair<juce::String, juce::var>>& values,
                                        const juce::String& type = "QORParamsV3_RESET",
                                        bool withSentinelVersion = true,
                                        const juce::NamedValueSet& rootAttributes = {})
    {
        juce::XmlElement root (type);
        for (const auto& attribute : rootAttributes)
            root.setAttribute (attribute.name, attribute.value.toString());
        if (withSentinelVersion)
            root.setAttribute ("filterOffSentinelsVersion", 1);
        for (const auto& [id, value] : values)
        {
            auto* param = root.createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", value.toString());
        }
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (root, blob);
        return blob;
    }

    // Delivers the processor's coalesced UI notification and its change
    // message now, as the message loop (and its poll of flags raised on
    // other threads) would.
    inline void deliverNotifications (MorrowvaleQORAudioProcessor& p)
    {
        p.handleUpdateNowIfNeeded();
        p.handleAsyncUpdate();
        p.dispatchPendingMessages();
    }

    struct ChangeCounter : juce::ChangeListener
    {
        explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
        ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        juce::ChangeBroadcaster& broadcaster;
        int count = 0;
    };
}
