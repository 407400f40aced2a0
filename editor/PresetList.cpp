#include "editor/PresetList.h"

#include "state/PresetManager.h"
#include "state/PresetPaths.h"
#include "state/PresetReference.h"

#include <algorithm>
#include <unordered_set>

namespace
{
    bool naturalLess (const juce::String& a, const juce::String& b)
    {
        return a.compareNatural (b) < 0;
    }

    bool lowerCaseNaturalLess (const juce::String& a, const juce::String& b)
    {
        return naturalLess (a.toLowerCase(), b.toLowerCase());
    }

    // A loose preset sorts by its name, among the bare names older
    // versions listed it by.
    bool byName (const PresetEntry& a, const PresetEntry& b)
    {
        const auto aKey = PresetReference::shownName (a.name), bKey = PresetReference::shownName (b.name);
        return aKey != bKey ? naturalLess (aKey, bKey) : naturalLess (a.name, b.name);
    }
}

bool presetEntryLess (const PresetEntry& a, const PresetEntry& b, bool factoryDefaultFirst)
{
    if (factoryDefaultFirst)
    {
        const auto aIsDefault = a.name.equalsIgnoreCase (PresetReference::defaultReference());
        const auto bIsDefault = b.name.equalsIgnoreCase (PresetReference::defaultReference());
        if (aIsDefault != bIsDefault)
            return aIsDefault;
    }
    return lowerCaseNaturalLess (a.displayName, b.displayName);
}

void PresetList::rebuildPresetList()
{
    if (presetManager == nullptr)
        return;

    presetEntries.clear();

    const auto root = presetScanRoot (presetManager);
    std::vector<juce::String> names;
    scanPresetFolder (root, root, names);

    // A legacy preset gets the same form of reference as a current one, so
    // the first occurrence below hides the same preset in an older root.
    for (const auto& legacyRoot : presetManager->findLegacyPresetRoots())
        scanPresetFolder (legacyRoot, legacyRoot, names);

    std::unordered_set<juce::String> kept;
    kept.reserve (names.size());
    presetEntries.reserve (names.size());
    for (const auto& name : names)
        if (kept.insert (name).second)
            presetEntries.push_back ({ name, PresetReference::shownName (name), PresetReference::isFactory (name) });

    std::sort (presetEntries.begin(), presetEntries.end(), byName);
    presetListBuilt = true;
}

PresetGroups PresetList::groupPresetList() const
{
    PresetGroups result;
    for (const auto& entry : presetEntries)
    {
        juce::String folder, leaf;
        if (splitPresetPath (entry.name, folder, leaf))
        {
            auto grouped = entry;
            grouped.displayName = leaf;
            result.groups[folder].push_back (std::move (grouped));
        }
        else
        {
            result.loose.push_back (entry);
        }
    }

    for (auto& [folder, entries] : result.groups)
    {
        const auto defaultFirst = folder.equalsIgnoreCase ("Factory");
        std::sort (entries.begin(), entries.end(), [defaultFirst] (const PresetEntry& a, const PresetEntry& b)
                   { return presetEntryLess (a, b, defaultFirst); });
    }
    std::sort (result.loose.begin(), result.loose.end(), byName);

    // An empty library still offers one row.
    if (result.groups.empty() && result.loose.empty())
        result.loose.push_back ({ "Default", "Default", true });

    return result;
}

juce::File PresetList::presetScanRoot (const PresetManager* manager)
{
    if (manager == nullptr)
        return {};
    if (manager->presetRoot.isDirectory())
        return manager->presetRoot;
    return manager->findPresetFile (PresetReference::defaultReference()).getParentDirectory();
}

void PresetList::scanPresetFolder (const juce::File& folder, const juce::File& base, std::vector<juce::String>& names)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    const auto files = PresetPaths::findPresetFiles (folder, true);
    names.reserve (names.size() + (size_t) files.size());
    for (const auto& file : files)
        names.push_back (PresetReference::forFile (file, base));
}

bool PresetList::splitPresetPath (const juce::String& reference, juce::String& folder, juce::String& leaf)
{
    return PresetReference::split (reference, folder, leaf);
}

juce::String PresetList::findDefaultPresetEntry (const std::vector<PresetEntry>& entries)
{
    for (const auto& wanted : { PresetReference::defaultReference(), juce::String ("Default") })
        for (const auto& entry : entries)
            if (entry.name.equalsIgnoreCase (wanted) || (PresetReference::isLoose (entry.name) && entry.displayName.equalsIgnoreCase (wanted)))
                return entry.name;

    return entries.empty() ? juce::String ("Default") : entries.front().name;
}
