#include "state/PresetManager.h"

#include "state/PresetPaths.h"
#include "state/PresetReference.h"

// Preset names and the lookup of a preset reference.

namespace
{
    const juce::String forbiddenInFileNames ("\"*/:<>?\\|");
    constexpr int maxNameLength = 64;

    juce::String dropTrailingDotsAndSpaces (juce::String text)
    {
        while (text.endsWithChar ('.') || text.endsWithChar (' '))
            text = text.dropLastCharacters (1);
        return text.trim();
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
    if (text.endsWithIgnoreCase (".kel"))
        text = withoutPresetExtension (text).trim();
    if (text.isEmpty())
        return {};

    // Characters that file systems refuse become spaces; every run of white
    // space becomes one space.
    juce::String cleaned;
    bool inWhiteSpace = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (c < 32 || forbiddenInFileNames.containsChar (c))
            c = ' ';

        if (juce::CharacterFunctions::isWhitespace (c))
        {
            if (! inWhiteSpace)
                cleaned += ' ';
            inWhiteSpace = true;
        }
        else
        {
            cleaned += c;
            inWhiteSpace = false;
        }
    }

    text = dropTrailingDotsAndSpaces (cleaned.trim());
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

    // Every reading must stay inside the folder it is read under; a
    // reference that would leave it names nothing, unless the spelling as
    // written is itself a file inside.
    const auto existingIn = [&paths] (const juce::File& root, const juce::String& folder, bool& escapes)
    {
        for (const auto& path : paths)
        {
            const auto candidate = PresetPaths::childInside (root, folder + path);
            if (candidate == juce::File())
                escapes = true;
            else if (candidate.existsAsFile())
                return candidate;
        }
        return juce::File();
    };

    juce::Array<juce::File> roots { presetRoot };
    roots.addArray (findLegacyPresetRoots());

    bool escapes = false;
    for (const auto& root : roots)
    {
        // A bare name: a user preset first, then a loose preset in the
        // root, then the same two places in each legacy root.
        for (const auto* folder : { "User/", "" })
        {
            if (! bare && *folder != 0)
                continue;
            if (const auto found = existingIn (root, folder, escapes); found != juce::File())
                return found;
        }
    }

    if (escapes)
        return {};
    return PresetPaths::childInside (presetRoot, paths[paths.size() - 1]);
}

juce::File PresetManager::userPresetFile (const juce::String& name) const
{
    const auto cleaned = sanitisePresetName (name);
    if (cleaned.isEmpty())
        return {};
    return PresetPaths::childInside (presetRoot, PresetReference::forUserPreset (cleaned) + ".kel");
}

juce::String PresetManager::trimmedReference (const juce::String& reference) const
{
    const auto trimmed = reference.trim();
    if (trimmed == reference)
        return trimmed;
    const auto asWritten = findPresetFile (reference);
    return asWritten.existsAsFile() && findPresetFile (trimmed) != asWritten ? reference : trimmed;
}
