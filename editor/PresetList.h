#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <vector>

class PresetManager;

// One preset of the editor's list.
struct PresetEntry
{
    juce::String name;          // the preset reference, e.g. "Factory/Default" or "./Warm"
    juce::String displayName;   // in the flat list the reference as shown, inside a folder group the leaf
    bool isFactory = false;     // a factory preset (PresetReference::isFactory)
};

// The list split by first folder, as the preset menu shows it. Folder keys
// are spelled exactly as the references spell them, so "User" and "user" are
// two groups.
struct PresetGroups
{
    std::map<juce::String, std::vector<PresetEntry>> groups;
    std::vector<PresetEntry> loose;   // references without a folder part
};

// One section of the preset menu: a folder's presets under its header, or
// (`folder` empty) the presets lying directly in a preset root.
struct PresetSection
{
    juce::String folder;
    std::vector<PresetEntry> entries;
};

// The order inside a folder group: lower-case natural order of the shown
// leaf, with the factory default first when `factoryDefaultFirst` is set.
bool presetEntryLess (const PresetEntry& a, const PresetEntry& b, bool factoryDefaultFirst);

// The editor's picture of the preset library: every preset file under the
// preset root and the legacy roots, listed by reference in natural order.
// It only lists paths and never opens a preset file. Rebuilt on request,
// never by watching the folders. Message thread only.
class PresetList
{
public:
    // `manager` may be null; the list then never changes.
    explicit PresetList (PresetManager* manager) : presetManager (manager) {}

    void rebuildPresetList();

    // Inside a group, two rows that would show the same leaf show the path
    // below the group's folder instead ("Drums/Kick" beside "Kick").
    PresetGroups groupPresetList() const;

    // The presets as the menu lists them, section by section: the factory
    // folder first, the other folders in lower-case natural order, the loose
    // presets last; inside a section the group order, letter case and then
    // the whole reference deciding between leaves held equal. "<" and ">"
    // walk this order.
    std::vector<PresetSection> menuSections() const;

    // True when the reference `a` comes before `b` in the menu's order,
    // whether or not either is listed: where a preset that is gone sorted.
    static bool menuLess (const juce::String& a, const juce::String& b);

    static juce::File presetScanRoot (const PresetManager* manager);

    // The reference this list gives the file that the slot name `name`
    // loads: a bare name of an older version ("Warm") is listed as
    // "User/Warm" or "./Warm". Empty when the name loads no file.
    juce::String listedReference (const juce::String& name) const;

    // Appends the reference of every preset file in `folder` and below it,
    // relative to `base`.
    static void scanPresetFolder (const juce::File& folder, const juce::File& base, std::vector<juce::String>& names);

    // PresetReference::split.
    static bool splitPresetPath (const juce::String& reference, juce::String& folder, juce::String& leaf);

    // The entry that stands in for a missing preset name; never empty.
    static juce::String findDefaultPresetEntry (const std::vector<PresetEntry>& entries);

    std::vector<PresetEntry> presetEntries;
    bool presetListBuilt = false;   // set by the first rebuild that had a preset manager

private:
    PresetManager* const presetManager;
};
