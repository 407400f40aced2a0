#pragma once

#include "state/ParameterRows.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// Operations on parameter-state trees as they travel between the live state,
// the A/B slot blobs and the host state. None of them uses an undo manager.
namespace SlotTree
{
    // Removes every top-level "PARAM" child whose id is exactly `id`.
    void removeParam (juce::ValueTree& tree, const juce::String& id);

    // Drops what must never travel with a slot: the bypass parameter. (An
    // older version's "isStateA" property never gets this far: every tree is
    // reduced to its parameter rows before it goes live or into a slot.)
    void stripBypass (juce::ValueTree& tree);

    // The settings a slot keeps of a tree, read as every parameter tree is
    // (ParameterRows): one number per parameter but bypass, a parameter the
    // tree gives no value at its live value (or its default), and nothing else.
    juce::ValueTree reducedSlot (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters,
                                 ParameterRows::Unnamed unnamed = ParameterRows::Unnamed::keepsItsValue);

    // Binary XML of the tree; false (and an empty blob) when no XML results.
    bool stateToBinary (const juce::ValueTree& tree, juce::MemoryBlock& blob);

    // A slot blob as a tree, with what ParameterRows reads of it (its type,
    // its sentinel version and the rows that give parameters numbers) and
    // nothing else; an invalid tree when it does not decode.
    juce::ValueTree treeFromBinary (const juce::MemoryBlock& blob);

    // States written before the cut filters had OFF sentinels used 10 Hz
    // (high-pass) and 20 kHz (low-pass) for "off"; rewrite those once.
    void applyFilterSentinelMigration (juce::ValueTree& tree);
    void migrateFilterSentinels (juce::ValueTree node);

    // Calls visit for the tree and every node below it, depth first, each
    // node before its children and children in order. It keeps its own
    // stack, so no nesting, however deep, can exhaust the thread's.
    void forEachNode (const juce::ValueTree& tree, const std::function<void (juce::ValueTree&)>& visit);

    // MemoryBlock's base64 text ("<byte count>.<data>") decoded into `out`
    // only when the count is plausible for the text: never negative, never
    // more than the text can hold, never above `maxBytes`.
    bool decodeBase64Blob (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes);
}
