#include "state/PresetManager.h"

#include "state/PresetPaths.h"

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

    // A reference's file path as written: white space counts as surrounding
    // only before a leading "/" and after an extension.
    juce::String fileNameAsWritten (const juce::String& reference)
    {
        auto written = reference.replaceCharacter ('\\', '/');
        if (written.trimStart().startsWithChar ('/'))
            written = written.trimStart();
        while (written.startsWithChar ('/'))
            written = written.substring (1);

        if (PresetPaths::hasPresetExtension (written.trimEnd()))
            return written.trimEnd();
        return written + ".kel";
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
    auto text = reference.trim().replaceCharacter ('\\', '/');
    if (text.isEmpty())
        return {};
    text = withoutPresetExtension (text).trim();
    while (text.startsWithChar ('/'))
        text = text.substring (1);
    if (text.contains ("..") || text.containsChar (':'))
        return {};

    // The preset list names a file whose extension is written in another
    // letter case, or whose name starts or ends with white space, by a
    // reference that keeps that spelling. Where the file system tells such
    // names apart only the spelling as written names the listed file, so it
    // is tried first in every place.
    const auto relative = text + ".kel";
    juce::StringArray fileNames { fileNameAsWritten (reference) };
    fileNames.addIfNotAlreadyThere (relative);

    const auto existingIn = [&fileNames] (const juce::File& root, const juce::String& folder)
    {
        for (const auto& fileName : fileNames)
        {
            const auto candidate = PresetPaths::childInside (root, folder + fileName);
            if (candidate.existsAsFile())
                return candidate;
        }
        return juce::File();
    };

    juce::Array<juce::File> roots { presetRoot };
    roots.addArray (findLegacyPresetRoots());

    if (! text.containsChar ('/'))
    {
        // A bare name: a user preset first, then a loose preset in the root,
        // then the same two places in each legacy root.
        for (const auto& root : roots)
            for (const auto* folder : { "User/", "" })
                if (const auto found = existingIn (root, folder); found != juce::File())
                    return found;

        return PresetPaths::childInside (presetRoot, relative);
    }

    const auto candidate = PresetPaths::childInside (presetRoot, relative);
    if (candidate == juce::File())
        return candidate;

    for (const auto& root : roots)
        if (const auto found = existingIn (root, {}); found != juce::File())
            return found;
    return candidate;
}

juce::File PresetManager::userPresetFile (const juce::String& name) const
{
    const auto cleaned = sanitisePresetName (name);
    if (cleaned.isEmpty())
        return {};
    return PresetPaths::childInside (presetRoot, "User/" + cleaned + ".kel");
}
