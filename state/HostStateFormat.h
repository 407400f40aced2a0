#pragma once

#include "state/SafeXml.h"

// The host state's names: its root, the attributes of the root, the slots'
// elements, and the "UI" element with the slots' metadata, each attribute
// given per slot (A, then B). The writer (getStateInformation) and the
// reader (setStateInformation) both name them from here.
namespace HostStateFormat
{
    inline const juce::String rootTag { "QORStateV3_RESET" };
    inline const juce::String isStateA { "isStateA" };
    inline const juce::String uiShortcutsEnabled { "uiShortcutsEnabled" };
    inline const juce::String globalBypassOn { "globalBypassOn" };
    inline const juce::String pluginVersion { "pluginVersion" };

    inline const juce::String slotTags[2] { "STATE_A", "STATE_B" };

    inline const juce::String uiTag { "UI" };
    inline const juce::String presetNames[2] { "presetA", "presetB" };
    inline const juce::String dirtyFlags[2] { "dirtyA", "dirtyB" };
    inline const juce::String baselineFlags[2] { "hasBaselineA", "hasBaselineB" };
    inline const juce::String baselines[2] { "baselineA01", "baselineB01" };

    // What the restore looks up, as XmlElement finds it: the root's
    // attributes above ("pluginVersion" is never read), the first element of
    // each slot with its text, and the first "UI" with its attributes.
    const SafeXml::Reading& reading();
}
