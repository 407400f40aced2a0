#include "editor/PresetList.h"

#include "state/PresetManager.h"
#include "state/PresetPaths.h"
#include "state/PresetReference.h"

#include <algorithm>
#include <unordered_map>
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

    bool isFactoryFolder (const juce::String& folder)
    {
        return folder.equalsIgnoreCase ("Factory");
    }

    // Lower-case natural order, then exact: a total order, so the menu and
    // the stepping through it never depend on how a sort met its input.
    int compareLowerCaseThenExact (const juce::String& aLower, const juce::String& bLower,
                                   const juce::String& a, const juce::String& b)
    {
        if (const auto c = aLower.compareNatural (bLower); c != 0)
            return c;
        return a.compare (b);
    }

    // The folder sections: the factory folder first, then the others.
    bool folderLess (const juce::String& a, const juce::String& b)
    {
        if (isFactoryFolder (a) != isFactoryFolder (b))
            return isFactoryFolder (a);
        return compareLowerCaseThenExact (a.toLowerCase(), b.toLowerCase(), a, b) < 0;
    }

    // What the order inside a section reads of an entry, in lower case once
    // per entry rather than on every comparison: a sort compares thousands
    // of times.
    struct SortKey
    {
        explicit SortKey (const PresetEntry& e)
            : entry (&e),
              isDefault (e.name.equalsIgnoreCase (PresetReference::defaultReference())),
              lowerShown (e.displayName.toLowerCase()),
              lowerName (e.name.toLowerCase())
        {
        }

        const PresetEntry* entry;
        bool isDefault;
        juce::String lowerShown, lowerName;
    };

    // Inside a folder: the group order of the leaves (presetEntryLess), and
    // between leaves it holds equal the whole references (so "Drums/Kick"
    // before "Kick").
    bool inFolderLess (const SortKey& a, const SortKey& b, bool factoryDefaultFirst)
    {
        if (factoryDefaultFirst && a.isDefault != b.isDefault)
            return a.isDefault;
        if (const auto c = a.lowerShown.compareNatural (b.lowerShown); c != 0)
            return c < 0;
        return compareLowerCaseThenExact (a.lowerName, b.lowerName, a.entry->name, b.entry->name) < 0;
    }

    // The loose presets: by the whole reference.
    bool looseLess (const SortKey& a, const SortKey& b)
    {
        return compareLowerCaseThenExact (a.lowerName, b.lowerName, a.entry->name, b.entry->name) < 0;
    }

    template <typename Less>
    void sortByKeys (std::vector<PresetEntry>& entries, Less less)
    {
        std::vector<SortKey> keys;
        keys.reserve (entries.size());
        for (const auto& entry : entries)
            keys.emplace_back (entry);
        std::sort (keys.begin(), keys.end(), less);

        std::vector<PresetEntry> sorted;
        sorted.reserve (entries.size());
        for (const auto& key : keys)
            sorted.push_back (std::move (entries[(size_t) (key.entry - entries.data())]));
        entries = std::move (sorted);
    }

    // A reference as the menu files it: its folder (empty for a loose one)
    // and the entry it would be, showing its leaf.
    PresetEntry asMenuEntry (const juce::String& reference, juce::String& folder)
    {
        juce::String leaf;
        if (! PresetList::splitPresetPath (reference, folder, leaf))
        {
            folder = {};
            leaf = PresetReference::shownName (reference);
        }
        return { reference, leaf, PresetReference::isFactory (reference) };
    }

    // Rows of one section that would read alike show the path below the
    // section's folder, which tells them apart: references are unique.
    void tellApartLeavesShownAlike (std::vector<PresetEntry>& entries)
    {
        std::unordered_map<juce::String, int> shown;
        for (const auto& entry : entries)
            ++shown[entry.displayName];
        for (auto& entry : entries)
            if (shown[entry.displayName] > 1)
                entry.displayName = entry.name.fromFirstOccurrenceOf ("/", false, false);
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
        const auto defaultFirst = isFactoryFolder (folder);
        sortByKeys (entries, [defaultFirst] (const SortKey& a, const SortKey& b) { return inFolderLess (a, b, defaultFirst); });
        tellApartLeavesShownAlike (entries);
    }
    std::sort (result.loose.begin(), result.loose.end(), byName);

    // An empty library still offers one row.
    if (result.groups.empty() && result.loose.empty())
        result.loose.push_back ({ "Default", "Default", true });

    return result;
}

std::vector<PresetSection> PresetList::menuSections() const
{
    auto grouped = groupPresetList();

    std::vector<juce::String> folders;
    folders.reserve (grouped.groups.size());
    for (const auto& group : grouped.groups)
        folders.push_back (group.first);
    std::sort (folders.begin(), folders.end(), folderLess);

    std::vector<PresetSection> sections;
    sections.reserve (folders.size() + 1);
    for (const auto& folder : folders)
        sections.push_back ({ folder, std::move (grouped.groups[folder]) });

    if (! grouped.loose.empty())
    {
        sortByKeys (grouped.loose, looseLess);
        sections.push_back ({ {}, std::move (grouped.loose) });
    }
    return sections;
}

bool PresetList::menuLess (const juce::String& a, const juce::String& b)
{
    juce::String aFolder, bFolder;
    const auto aEntry = asMenuEntry (a, aFolder);
    const auto bEntry = asMenuEntry (b, bFolder);

    // The loose section comes last.
    if (aFolder.isEmpty() != bFolder.isEmpty())
        return bFolder.isEmpty();
    if (aFolder.isEmpty())
        return looseLess (SortKey (aEntry), SortKey (bEntry));
    if (aFolder != bFolder)
        return folderLess (aFolder, bFolder);
    return inFolderLess (SortKey (aEntry), SortKey (bEntry), isFactoryFolder (aFolder));
}

juce::File PresetList::presetScanRoot (const PresetManager* manager)
{
    if (manager == nullptr)
        return {};
    if (manager->presetRoot.isDirectory())
        return manager->presetRoot;
    return manager->findPresetFile (PresetReference::defaultReference()).getParentDirectory();
}

juce::String PresetList::listedReference (const juce::String& name) const
{
    if (presetManager == nullptr)
        return {};
    const auto named = presetManager->slotNameFor (name);
    const auto file = named.isEmpty() ? juce::File() : presetManager->findNamedPresetFile (named);
    if (! file.existsAsFile())
        return {};

    // The roots in the order the rebuild scans them, each giving its files
    // references relative to itself.
    juce::Array<juce::File> roots { presetScanRoot (presetManager) };
    roots.addArray (presetManager->findLegacyPresetRoots());
    for (const auto& root : roots)
        if (root != juce::File() && file.isAChildOf (root))
            return PresetReference::forFile (file, root);
    return {};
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
