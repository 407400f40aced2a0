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

    const auto relative = text + ".kel";
    const auto legacyRoots = findLegacyPresetRoots();

    if (! text.containsChar ('/'))
    {
        // A bare name: a user preset first, then a loose preset in the root,
        // then the same two places in each legacy root.
        juce::Array<juce::File> roots { presetRoot };
        roots.addArray (legacyRoots);
        for (const auto& root : roots)
            for (const auto& candidate : { PresetPaths::childInside (root, "User/" + relative),
                                           PresetPaths::childInside (root, relative) })
                if (candidate.existsAsFile())
                    return candidate;

        return PresetPaths::childInside (presetRoot, relative);
    }

    const auto candidate = PresetPaths::childInside (presetRoot, relative);
    if (candidate == juce::File() || candidate.existsAsFile())
        return candidate;

    for (const auto& legacyRoot : legacyRoots)
    {
        const auto legacyCandidate = PresetPaths::childInside (legacyRoot, relative);
        if (legacyCandidate.existsAsFile())
            return legacyCandidate;
    }
    return candidate;
}

juce::File PresetManager::userPresetFile (const juce::String& name) const
{
    const auto cleaned = sanitisePresetName (name);
    if (cleaned.isEmpty())
        return {};
    return PresetPaths::childInside (presetRoot, "User/" + cleaned + ".kel");
}
