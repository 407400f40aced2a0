#include "editor/PresetList.h"

#include "state/PresetManager.h"
#include "state/PresetPaths.h"

#include <algorithm>
#include <unordered_set>

namespace
{
    const juce::String factoryDefault ("Factory/Default");

    bool naturalLess (const juce::String& a, const juce::String& b)
    {
        return a.compareNatural (b) < 0;
    }

    bool lowerCaseNaturalLess (const juce::String& a, const juce::String& b)
    {
        return naturalLess (a.toLowerCase(), b.toLowerCase());
    }

    bool byName (const PresetEntry& a, const PresetEntry& b)
    {
        return naturalLess (a.name, b.name);
    }

    // A preset file's reference: its path relative to `base` without the
    // ".kel" extension. An extension in any other letter case stays, and
    // lookup resolves such a reference to this very file. So does an
    // extension whose stem itself ends in ".kel": lookup strips one
    // extension, and would otherwise take the stem's for the file's.
    juce::String referenceFor (const juce::File& file, const juce::File& base)
    {
        const auto relative = file.getRelativePathFrom (base).replaceCharacter ('\\', '/');
        if (! relative.endsWith (".kel"))
            return relative;

        const auto stem = relative.dropLastCharacters (4);
        return PresetPaths::hasPresetExtension (stem) ? relative : stem;
    }
}

bool presetEntryLess (const PresetEntry& a, const PresetEntry& b, bool factoryDefaultFirst)
{
    if (factoryDefaultFirst)
    {
        const auto aIsDefault = a.name.equalsIgnoreCase (factoryDefault);
        const auto bIsDefault = b.name.equalsIgnoreCase (factoryDefault);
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
            presetEntries.push_back ({ name, name, name.startsWith ("Factory/") });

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
    return manager->findPresetFile (factoryDefault).getParentDirectory();
}

void PresetList::scanPresetFolder (const juce::File& folder, const juce::File& base, std::vector<juce::String>& names)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return;

    const auto files = PresetPaths::findPresetFiles (folder, true);
    names.reserve (names.size() + (size_t) files.size());
    for (const auto& file : files)
        names.push_back (referenceFor (file, base));
}

bool PresetList::splitPresetPath (const juce::String& reference, juce::String& folder, juce::String& leaf)
{
    folder = {};
    leaf = {};

    const auto firstSlash = reference.indexOfChar ('/');
    if (firstSlash <= 0 || firstSlash == reference.length() - 1)
        return false;

    folder = reference.substring (0, firstSlash);
    leaf = reference.fromLastOccurrenceOf ("/", false, false);
    return folder.isNotEmpty() && leaf.isNotEmpty();
}

juce::String PresetList::findDefaultPresetEntry (const std::vector<PresetEntry>& entries)
{
    for (const auto& wanted : { factoryDefault, juce::String ("Default") })
        for (const auto& entry : entries)
            if (entry.name.equalsIgnoreCase (wanted))
                return entry.name;

    return entries.empty() ? juce::String ("Default") : entries.front().name;
}
