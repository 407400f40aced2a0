#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// The A/B state menu's clipboard: one per loaded module, shared by every
// window of every plug-in instance in the process. It holds plain copies of
// a slot (its blob and metadata), never a pointer into an editor or a
// processor, so it may outlive any of them. Every window uses it from its
// own message thread: every access goes through clipboardLock.
struct StateClipboard
{
    // What a paste works on: a copy taken under the lock.
    struct Contents
    {
        juce::MemoryBlock blob;
        juce::String presetName;
        bool dirty = false;
        bool hasBaseline = false;
        std::vector<float> baseline;
    };

    Contents copyContents() const;

    juce::CriticalSection clipboardLock;
    juce::MemoryBlock blob;
    juce::String presetName;
    bool dirty = false;
    bool hasBaseline = false;
    std::vector<float> baseline;
};

// The one clipboard of the module, made on first use and kept until unload.
StateClipboard& getStateClipboard();
