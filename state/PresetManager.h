#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "state/PresetResult.h"

#include <functional>
#include <vector>

// Where the preset library lives and how write access is judged. The
// processor uses the system's folders; tests point the bases at temporary
// folders so that nothing touches a real home or the all-users folder.
struct PresetEnvironment
{
    juce::File userApplicationData;   // empty when the system reports none
    juce::File commonApplicationData;
    std::function<bool (const juce::File&)> hasWriteAccess;

    static PresetEnvironment system();
};

// The preset library on disk. Construction creates the folders, migrates
// presets from the folders older versions used and installs the factory
// presets; afterwards the object cleans names, looks presets up, loads them
// into the live parameters and saves user presets.
class PresetManager
{
public:
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& productName);
    PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& productName,
                   PresetEnvironment environment);

    // Folders, legacy migration and factory install -----------------------
    juce::Array<juce::File> findLegacyPresetRoots() const;
    static void copyLegacyPresetTree (const juce::File& source, const juce::File& target);
    void migrateLegacyLoosePresets (const juce::File& legacyRoot);
    void installFactoryPresets();
    bool writeResourceToFile (const juce::String& resourcePath, const juce::File& target, bool overwrite);
    static juce::String resourceNameForPath (const juce::String& path);

    // Names, lookup and loading ---------------------------------------------
    static juce::String sanitisePresetName (const juce::String& name);
    juce::File findPresetFile (const juce::String& reference) const;
    // The file the reference names in its own spelling and nothing looser:
    // no white space or extension read away, and by default no other letter
    // case either, not even where the file system ignores it. The current
    // root first, then the legacy ones; a bare name is a user preset first.
    // The empty File when no such file exists. The one reading every path
    // takes for a slot's preset name (the name check, the baseline, deleting:
    // its letter case as on disk) and for a chosen row (its letter case as
    // the file system reads it: a save under another letter case may leave
    // the old one on disk, and the saved preset still loads).
    enum class LetterCase { asOnDisk, asTheFileSystemReads };
    juce::File findNamedPresetFile (const juce::String& reference, LetterCase = LetterCase::asOnDisk) const;
    // The name a slot may hold for `reference`: the reference itself when it
    // names a file by findNamedPresetFile; else, when only a looser reading
    // finds one (another letter case, an extension in capitals, a backslash),
    // that file's own reference as its folder spells it, provided it names
    // that file. Empty when neither holds: the caller falls back.
    juce::String namedReference (const juce::String& reference) const;
    // The name a slot holds for a preset reference it is given (a project,
    // a copied slot, a loaded row): trimmedReference, then namedReference.
    // Empty when it names no preset file: the caller falls back. `renamed`,
    // when given, tells whether the name differs from the reference trimmed.
    juce::String slotNameFor (const juce::String& reference, bool* renamed = nullptr) const;
    // The reference without white space at either end, unless that space
    // belongs to the name of the file the reference finds (a file name may
    // begin or end with a space; the slot names keep it then).
    juce::String trimmedReference (const juce::String& reference) const;
    // True when the file was read and its values applied; its rows are read
    // as every parameter tree is (ParameterRows). A parameter named by
    // `keptParameterId` keeps its live value whatever the file holds, and is
    // never written, so the host sees no change of it at all.
    bool loadPresetFile (const juce::File& file, const juce::String& keptParameterId = {});
    // The file's parameter tree as loadPresetFile reads it, before any row is
    // applied; an invalid tree when the file does not load.
    juce::ValueTree readPresetFile (const juce::File& file) const;
    // Writes the values the tree gives into the live parameters, all but the
    // kept one; false when the tree gives none.
    bool applyParamValues (const juce::ValueTree& tree, const juce::String& keptParameterId = {});
    juce::File userPresetFile (const juce::String& name) const;
    // True for a cleaned name that every system takes as a file name but the
    // library does not save under: one starting with "~", which shells and
    // the framework's own paths read as a home folder. Such a preset that is
    // already there (from another program or an older version) is listed,
    // loaded and deleted like any other.
    static bool isRefusedUserPresetName (const juce::String& cleanedName);

    // Saving user presets ---------------------------------------------------
    PresetResult saveUserPreset (const juce::String& name, juce::String& referenceOut, juce::String& fullPathOut);
    juce::File resolvePresetPath (const juce::String& reference) const;
    PresetResult ensurePresetParentWritable (const juce::File& target) const;
    PresetResult writePresetFile (const juce::File& target);

    // Per-user application data / "Kelvane" / product / "Presets"; the empty
    // File when the system reports no per-user application-data folder.
    const juce::File presetRoot;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::String productName;
    const PresetEnvironment environment;

    bool liesInPresetFolders (const juce::File&) const;

    // Where lookup reads a preset path: `file` below `root`.
    struct Candidate { juce::File root, file; };
    juce::Array<juce::File> lookupRoots() const;
    static std::vector<Candidate> candidatesIn (const juce::Array<juce::File>& roots, const juce::String& path, bool bare);

    JUCE_DECLARE_NON_COPYABLE (PresetManager)
};
