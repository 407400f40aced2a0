#pragma once

#include <juce_core/juce_core.h>

// How everything outside the preset store names a preset: its path relative
// to a preset root, "/" between folders, without the ".kel" extension.
//
//   "Factory/Default"   the factory default, the reference of last resort
//   "User/Warm"         a user preset, possibly in sub-folders
//   "./Warm"            a preset loose in the root; the "./" tells it apart
//                       from a user preset of the same name
//   "Warm"              a bare name, as older versions stored it: the user
//                       preset of that name first, then the loose one
//
// A file name is not a path: a colon, dots inside, a backslash (an ordinary
// character on Linux) and white space at either end belong to the name, so
// the lookup tries a reference exactly as written before it reads it the
// lenient way (surrounding white space, a backslash as separator, leading
// "/" characters, an extension in any letter case).
namespace PresetReference
{
    juce::String defaultReference();

    // Factory presets are never deleted and never proposed as a name to save
    // under. The folder name is compared ignoring case, as lookup finds
    // "factory\default" on file systems that ignore case.
    bool isFactory (const juce::String& reference);

    juce::String forUserPreset (const juce::String& cleanedName);

    // The reference that names exactly `file`, a preset file below `root`.
    juce::String forFile (const juce::File& file, const juce::File& root);

    bool isLoose (const juce::String& reference);

    // True when `reference` splits into a non-empty first folder and a
    // non-empty leaf (the part after the last "/"); folders in between are
    // dropped. A loose reference has no folder.
    bool split (const juce::String& reference, juce::String& folder, juce::String& leaf);

    // What a person reads for the preset: the leaf of a reference in a
    // folder, and the name alone of a loose or bare one.
    juce::String leafName (const juce::String& reference);

    // The reference as a question about it shows it: a loose one without its "./".
    juce::String shownName (const juce::String& reference);

    // The relative file paths (extension included) that a reference may
    // name, the spelling as written first. `bare` is set for a name without
    // any folder, which lookup tries in the user folder first. Empty for an
    // empty reference.
    juce::StringArray candidatePaths (const juce::String& reference, bool& bare);

    // The relative file path (extension included) that a preset stored under
    // `reference` takes: the first of its spellings that lies in the factory
    // or the user folder (folder names ignoring case). Empty when it names
    // neither folder.
    juce::String storedPath (const juce::String& reference);
}
