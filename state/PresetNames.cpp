#include "state/PresetManager.h"

#include "state/PresetPaths.h"
#include "state/PresetReference.h"

#include <vector>

// Preset names and the lookup of a preset reference.

namespace
{
    const juce::String forbiddenInFileNames ("\"*/:<>?\\|");
    constexpr int maxNameLength = 64;

    // In one step: a pasted name may end in thousands of them.
    juce::String dropTrailingDotsAndSpaces (const juce::String& text)
    {
        auto end = text.getCharPointer().findTerminatingNull();
        const auto start = text.getCharPointer();
        while (end != start)
        {
            auto previous = end;
            const auto c = *--previous;
            if (c != '.' && c != ' ')
                break;
            end = previous;
        }
        return juce::String (start, end).trim();
    }

    bool isReservedDeviceName (const juce::String& name)
    {
        const auto stem = name.toUpperCase().upToFirstOccurrenceOf (".", false, false);
        if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
            return true;

        return stem.length() == 4 && (stem.startsWith ("COM") || stem.startsWith ("LPT"))
            && stem[3] >= '1' && stem[3] <= '9';
    }

    juce::String withoutPresetExtension (const juce::String& text)
    {
        return text.endsWithIgnoreCase (".kel") ? text.dropLastCharacters (4) : text;
    }
}

juce::String PresetManager::sanitisePresetName (const juce::String& name)
{
    auto text = name.trim();
    if (text.isEmpty())
        return {};

    // Characters that file systems refuse become spaces; every run of white
    // space becomes one space. Collected apart and made text once: appending
    // to a juce::String looks for its end each time, which a pasted name of
    // any length would pay for with the square of its length.
    std::vector<juce::juce_wchar> cleanedChars;
    cleanedChars.reserve ((size_t) text.length() + 1);
    bool inWhiteSpace = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (c < 32 || forbiddenInFileNames.containsChar (c))
            c = ' ';

        if (juce::CharacterFunctions::isWhitespace (c))
        {
            if (! inWhiteSpace)
                cleanedChars.push_back (' ');
            inWhiteSpace = true;
        }
        else
        {
            cleanedChars.push_back (c);
            inWhiteSpace = false;
        }
    }
    cleanedChars.push_back (0);
    const juce::String cleaned (juce::CharPointer_UTF32 (cleanedChars.data()));

    // One extension is read off the name as a file system reads the name:
    // after the dots and spaces at its end, which Windows drops from every
    // file name ("Warm.kel." is the file "Warm.kel" there). What is left may
    // itself end in ".kel"; that belongs to the name.
    text = dropTrailingDotsAndSpaces (cleaned.trim());
    if (PresetPaths::hasPresetExtension (text))
        text = dropTrailingDotsAndSpaces (withoutPresetExtension (text));
    if (text.length() > maxNameLength)
        text = dropTrailingDotsAndSpaces (text.substring (0, maxNameLength));

    if (text.isEmpty() || isReservedDeviceName (text))
        return {};
    return text;
}

juce::File PresetManager::findPresetFile (const juce::String& reference) const
{
    bool bare = false;
    const auto paths = PresetReference::candidatePaths (reference, bare);
    if (paths.isEmpty())
        return {};

    // The spelling closest to the reference as written wins in any root over
    // a looser one: a row listed from an older version's folder as
    // "Bass/Warm.KEL" names that file, never a current "Bass/Warm.kel". Every
    // reading must stay inside the folder it is read under; a reference that
    // would leave it names nothing, unless a closer spelling is itself a file
    // inside.
    const auto roots = lookupRoots();
    bool escapes = false;
    for (const auto& path : paths)
    {
        for (const auto& candidate : candidatesIn (roots, path, bare))
        {
            if (candidate.file == juce::File())
                escapes = true;
            else if (candidate.file.existsAsFile())
                return candidate.file;
        }
    }

    if (escapes)
        return {};
    return PresetPaths::childInside (presetRoot, paths[paths.size() - 1]);
}

juce::File PresetManager::findNamedPresetFile (const juce::String& reference, LetterCase letterCase) const
{
    bool bare = false;
    const auto paths = PresetReference::candidatePaths (reference, bare);
    if (paths.isEmpty())
        return {};

    for (const auto& candidate : candidatesIn (lookupRoots(), paths[0], bare))
        if (candidate.file != juce::File() && candidate.file.existsAsFile()
            && (letterCase == LetterCase::asTheFileSystemReads || PresetPaths::isSpelledAsOnDisk (candidate.root, candidate.file)))
            return candidate.file;
    return {};
}

juce::String PresetManager::namedReference (const juce::String& reference) const
{
    if (findNamedPresetFile (reference).existsAsFile())
        return reference;

    const auto found = findPresetFile (reference);
    if (! found.existsAsFile())
        return {};

    for (const auto& root : lookupRoots())
    {
        if (! found.isAChildOf (root))
            continue;
        // A file of an older version's folder may have a namesake in the
        // current one that its own reference would find first: no name then.
        const auto spelled = PresetPaths::spelledAsOnDisk (root, found);
        const auto own = PresetReference::forFile (spelled, root);
        return findNamedPresetFile (own) == spelled ? own : juce::String();
    }
    return {};
}

juce::String PresetManager::slotNameFor (const juce::String& reference, bool* renamed) const
{
    const auto trimmed = trimmedReference (reference);
    const auto named = namedReference (trimmed);
    if (renamed != nullptr)
        *renamed = named != trimmed;
    return named;
}

juce::Array<juce::File> PresetManager::lookupRoots() const
{
    juce::Array<juce::File> roots { presetRoot };
    roots.addArray (findLegacyPresetRoots());
    return roots;
}

// For one spelling, the current root comes first, then the legacy ones; in
// each, a bare name is a user preset first, then a loose one. A reading that
// would leave its root gives the empty File.
std::vector<PresetManager::Candidate> PresetManager::candidatesIn (const juce::Array<juce::File>& roots,
                                                                  const juce::String& path, bool bare)
{
    std::vector<Candidate> candidates;
    for (const auto& root : roots)
    {
        if (bare)
            candidates.push_back ({ root, PresetPaths::childInside (root, "User/" + path) });
        candidates.push_back ({ root, PresetPaths::childInside (root, path) });
    }
    return candidates;
}

// The one rule from a typed name to the file a save writes: the overwrite
// question looks at this file and the save writes it, from the same typed
// text, so the name is cleaned once on either way and the extension is
// always added, never read off the cleaned name again.
juce::File PresetManager::userPresetFile (const juce::String& name) const
{
    const auto cleaned = sanitisePresetName (name);
    if (cleaned.isEmpty() || isRefusedUserPresetName (cleaned))
        return {};
    return PresetPaths::childInside (presetRoot, PresetReference::forUserPreset (cleaned) + ".kel");
}

bool PresetManager::isRefusedUserPresetName (const juce::String& cleanedName)
{
    return cleanedName.startsWithChar ('~');
}

juce::String PresetManager::trimmedReference (const juce::String& reference) const
{
    const auto trimmed = reference.trim();
    if (trimmed == reference)
        return trimmed;
    const auto asWritten = findPresetFile (reference);
    return asWritten.existsAsFile() && findPresetFile (trimmed) != asWritten ? reference : trimmed;
}
