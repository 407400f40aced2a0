#include "state/PresetManager.h"
#include "state/SafeXml.h"
#include "state/SlotTree.h"

#include <cmath>
#include <optional>

// Applying a preset file to the live parameters.

namespace
{
    const juce::Identifier paramType ("PARAM");

    // The number a PARAM's value text stands for, as the parameter would
    // receive it. Text that does not start with a number reads as 0; a value
    // that is NaN or infinite as a 32-bit float gives nothing, so it can
    // never reach a parameter.
    std::optional<float> finiteValue (const juce::String& trimmedText)
    {
        const auto value = (float) trimmedText.getDoubleValue();
        if (! std::isfinite (value))
            return std::nullopt;
        return value;
    }

    // A PARAM whose value text gives no number (blank, white space, no value
    // at all) names nothing, on either path below: applying values skips it,
    // and the whole-state replacement would read it as 0 and keep the blank
    // for the next save. One that is NaN or infinite as a 32-bit float goes
    // too, so it can never reach a parameter.
    void removeValuesWithoutANumber (juce::ValueTree& tree)
    {
        juce::Array<juce::ValueTree> nodes;
        PresetManager::collectParamNodes (tree, nodes);
        for (auto& node : nodes)
        {
            const auto text = node.getProperty ("value").toString().trim();
            if (text.isEmpty() || ! finiteValue (text).has_value())
                node.getParent().removeChild (node, nullptr);
        }
    }
}

juce::ValueTree PresetManager::readPresetFile (const juce::File& file) const
{
    if (! file.existsAsFile())
        return {};

    const auto xml = SafeXml::fromFile (file);
    if (xml == nullptr)
        return {};

    auto loaded = juce::ValueTree::fromXml (*xml);
    if (! loaded.isValid())
        return {};

    const auto liveType = valueTreeState.state.getType();
    if (loaded.getType() != liveType)
    {
        // A foreign root is trusted only inside the preset folders.
        if (! liesInPresetFolders (file))
            return {};

        juce::ValueTree rerooted (liveType);
        rerooted.copyPropertiesAndChildrenFrom (loaded, nullptr);
        loaded = rerooted;
    }

    loaded.removeProperty ("isStateA", nullptr);

    // Dropped before anything is applied, so that both paths read them alike
    // and neither can hand a parameter NaN or infinity.
    removeValuesWithoutANumber (loaded);
    return loaded;
}

bool PresetManager::loadPresetFile (const juce::File& file, const juce::String& keptParameterId)
{
    auto loaded = readPresetFile (file);
    if (! loaded.isValid())
        return false;

    if (! applyParamValues (loaded, keptParameterId))
    {
        // A whole-state replacement would give a parameter the file does not
        // name its default: the kept one goes in with its live value.
        if (keptParameterId.isNotEmpty())
            SlotTree::keepParam (valueTreeState.copyState(), loaded, keptParameterId);

        // The framework attaches a parameter to any child carrying its id,
        // whatever the child's type; a stray node would then hold the value
        // where no preset file ever looks for it.
        for (int i = loaded.getNumChildren(); --i >= 0;)
        {
            const auto child = loaded.getChild (i);
            if (! child.hasType (paramType) && valueTreeState.getParameter (child["id"].toString()) != nullptr)
                loaded.removeChild (i, nullptr);
        }

        valueTreeState.replaceState (loaded);

        SlotTree::writeLiveValuesAsNumbers (valueTreeState);
    }
    return true;
}

void PresetManager::collectParamNodes (const juce::ValueTree& tree, juce::Array<juce::ValueTree>& nodes)
{
    SlotTree::forEachNode (tree, [&nodes] (juce::ValueTree& node)
    {
        if (node.hasType (paramType))
            nodes.add (node);
    });
}

bool PresetManager::applyParamValues (const juce::ValueTree& tree, const juce::String& keptParameterId)
{
    juce::Array<juce::ValueTree> nodes;
    collectParamNodes (tree, nodes);

    // The parameter tree copies parameter changes into its state only on a
    // timer. Until then a parameter's value object may still hold an older
    // value, and writing that same value would change nothing; copying the
    // state brings every value object up to date first.
    if (! nodes.isEmpty())
        valueTreeState.copyState();

    bool applied = false;
    for (const auto& node : nodes)
    {
        const auto id = node.getProperty ("id").toString().trim();
        if (id.isEmpty() || valueTreeState.getParameter (id) == nullptr)
            continue;

        const auto text = node.getProperty ("value").toString().trim();
        if (text.isEmpty())
            continue;

        const auto value = finiteValue (text);
        if (! value.has_value())
            continue;

        // Counts as applied: the file did name it, the live value stands.
        applied = true;
        if (id == keptParameterId)
            continue;

        valueTreeState.getParameterAsValue (id).setValue (juce::var (*value));
    }
    return applied;
}

bool PresetManager::liesInPresetFolders (const juce::File& file) const
{
    if (file.isAChildOf (presetRoot))
        return true;

    for (const auto& legacyRoot : findLegacyPresetRoots())
        if (file.isAChildOf (legacyRoot))
            return true;
    return false;
}
