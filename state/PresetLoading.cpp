#include "state/ParameterRows.h"
#include "state/PresetManager.h"
#include "state/SafeXml.h"
#include "state/StateLimits.h"

// Applying a preset file to the live parameters.

juce::ValueTree PresetManager::readPresetFile (const juce::File& file) const
{
    if (! file.existsAsFile())
        return {};

    const auto xml = SafeXml::fromFile (file, ParameterRows::documentReading(), (juce::int64) StateLimits::presetFileBytes);
    if (xml == nullptr)
        return {};

    const auto liveType = valueTreeState.state.getType().toString();
    if (xml->getTagName() != liveType)
    {
        // A foreign root is trusted only inside the preset folders. It is
        // renamed before the tree is made: copying its attributes over one
        // at a time would search the copy's growing list for each.
        if (! liesInPresetFolders (file))
            return {};
        xml->setTagName (liveType);
    }

    return juce::ValueTree::fromXml (*xml);
}

bool PresetManager::loadPresetFile (const juce::File& file, const juce::String& keptParameterId)
{
    const auto loaded = readPresetFile (file);
    if (! loaded.isValid())
        return false;

    if (! applyParamValues (loaded, keptParameterId))
    {
        // A file that gives no parameter a value replaces the whole state:
        // every parameter takes its default, the kept one its live value.
        ParameterRows rows (loaded, valueTreeState);
        if (keptParameterId.isNotEmpty())
            rows.holdLiveValue (keptParameterId);
        auto reduced = rows.reduced (ParameterRows::Unnamed::takesItsDefault);

        // A file without the sentinel version leaves the live state's: a
        // state without it would have its cut-filter values read as an old
        // version's the next time a slot or project loads it.
        const auto& version = ParameterRows::sentinelsVersion;
        if (! reduced.hasProperty (version))
            reduced.setProperty (version, ParameterRows::versionNumber (valueTreeState.state.getProperty (version, 1)), nullptr);
        valueTreeState.replaceState (reduced);
    }
    return true;
}

bool PresetManager::applyParamValues (const juce::ValueTree& tree, const juce::String& keptParameterId)
{
    const ParameterRows rows (tree, valueTreeState);
    if (! rows.namesAny())
        return false;

    // The parameter tree copies parameter changes into its state only on a
    // timer. Until then a parameter's value object may still hold an older
    // value, and writing that same value would change nothing; copying the
    // state brings every value object up to date first.
    valueTreeState.copyState();

    // A kept parameter the file names counts as applied: the live value stands.
    rows.forEachNamed ([this, &keptParameterId] (const juce::String& id, double value)
    {
        if (id != keptParameterId)
            valueTreeState.getParameterAsValue (id).setValue (juce::var ((float) value));
    });
    return true;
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
