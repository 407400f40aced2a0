/*
 * Moves parameter trees between their live form, reduced slot form and binary XML, and upgrades
 * older cut-filter values on the way. Saving runs a tree through reducedSlot and stateToBinary;
 * treeFromBinary is the way back and yields an invalid tree on failure. The migration walks the
 * tree with forEachNode and marks the root, so a second run changes nothing. The functions share
 * no mutable state, only the three identifiers for parameter rows.
 */
#include "state/SlotTree.h"

#include "engine/ParameterIds.h"
#include "state/ParameterRows.h"
#include "state/SafeXml.h"

#include <cmath>
#include <vector>

namespace SlotTree
{
    namespace
    {
        const juce::Identifier paramType ("PARAM");
        const juce::Identifier idProperty ("id");
        const juce::Identifier valueProperty ("value");
    }

    void removeParam (juce::ValueTree& tree, const juce::String& id)
    {
        // Counts down because removing a child shifts those after it; duplicates of the id all go.
        for (int i = tree.getNumChildren(); --i >= 0;)
        {
            const auto child = tree.getChild (i);
            if (child.hasType (paramType) && child[idProperty].toString() == id)
                tree.removeChild (i, nullptr);
        }
    }

    void stripBypass (juce::ValueTree& tree)
    {
        removeParam (tree, ParamIds::bypassOn);
    }

    juce::ValueTree reducedSlot (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters,
                                 ParameterRows::Unnamed unnamed)
    {
        auto reduced = ParameterRows (tree, parameters).reduced (unnamed);
        stripBypass (reduced);
        return reduced;
    }

    bool stateToBinary (const juce::ValueTree& tree, juce::MemoryBlock& blob)
    {
        // Cleared first, so a failed conversion cannot leave an earlier blob's bytes behind.
        blob.reset();
        const auto xml = tree.createXml();
        if (xml == nullptr)
            return false;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        return blob.getSize() > 0;
    }

    juce::ValueTree treeFromBinary (const juce::MemoryBlock& blob)
    {
        if (blob.isEmpty())
            return {};
        const auto xml = SafeXml::fromBinary (blob.getData(), (int) blob.getSize(), ParameterRows::documentReading());
        if (xml == nullptr)
            return {};
        return juce::ValueTree::fromXml (*xml);
    }

    void applyFilterSentinelMigration (juce::ValueTree& tree)
    {
        if (! tree.isValid() || tree.hasProperty (ParameterRows::sentinelsVersion))
            return;
        // Passing the tree by value still edits the caller's nodes, since ValueTree copies share
        // their data. The marker follows, so a 10 Hz low cut set later stays as it is.
        migrateFilterSentinels (tree);
        tree.setProperty (ParameterRows::sentinelsVersion, 1, nullptr);
    }

    void migrateFilterSentinels (juce::ValueTree tree)
    {
        forEachNode (tree, [] (juce::ValueTree& node)
        {
            if (! node.hasType (paramType))
                return;
            const auto id = node[idProperty].toString();
            // A missing value reads as 0 and so matches neither old sentinel.
            const auto value = (float) (double) node[valueProperty];
            // The tolerance takes 10.00005 as 10 but leaves 10.5 alone. Near 20000 neighbouring
            // floats lie about 0.002 apart, so only exactly 20000 becomes 20001.
            if (id == ParamIds::outLowCutFreq && std::abs (value - 10.0f) <= 0.0001f)
                node.setProperty (valueProperty, 0.0, nullptr);
            else if (id == ParamIds::outHighCutFreq && std::abs (value - 20000.0f) <= 0.0001f)
                node.setProperty (valueProperty, 20001.0, nullptr);
        });
    }

    void forEachNode (const juce::ValueTree& tree, const std::function<void (juce::ValueTree&)>& visit)
    {
        std::vector<juce::ValueTree> pending { tree };
        while (! pending.empty())
        {
            auto node = std::move (pending.back());
            pending.pop_back();
            visit (node);
            // Pushed last to first, so the first child is popped next and its whole subtree
            // precedes its siblings. Children are read after the visit, so ones it adds are walked
            // too.
            for (int i = node.getNumChildren(); --i >= 0;)
                pending.push_back (node.getChild (i));
        }
    }

    bool decodeBase64Blob (const juce::String& text, juce::MemoryBlock& out, size_t maxBytes)
    {
        const auto dot = text.indexOfChar ('.');
        if (dot < 0)
            return false;

        const auto countText = text.substring (0, dot).trim();
        // Digits only, so a sign is refused; 12 of them fit easily in 64 bits.
        if (countText.isEmpty() || ! countText.containsOnly ("0123456789") || countText.length() > 12)
            return false;

        const auto count = (juce::uint64) countText.getLargeIntValue();
        // Four characters after the dot give (24 + 7) / 8 = 3 bytes: a count of 3 passes, 4 is
        // refused.
        const auto payloadChars = (juce::uint64) (text.length() - dot - 1);
        // Six bits per character: a count the text cannot hold is a forgery.
        if (count > (juce::uint64) maxBytes || count > (payloadChars * 6 + 7) / 8)
            return false;

        // Decoded aside, so `out` keeps its content when decoding fails.
        juce::MemoryBlock decoded;
        if (! decoded.fromBase64Encoding (countText + "." + text.substring (dot + 1)))
            return false;
        out.swapWith (decoded);
        return true;
    }
}
