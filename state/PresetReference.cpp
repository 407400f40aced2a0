#include "state/PresetReference.h"

#include "state/PresetPaths.h"

namespace
{
    const juce::String factoryFolder ("Factory/");
    const juce::String loosePrefix ("./");

    // Without the "/" characters it starts with, in one step: a reference
    // can be any text a project hands over, thousands of them included.
    juce::String withoutLeadingSlashes (const juce::String& text)
    {
        int n = 0;
        for (auto p = text.getCharPointer(); *p == '/'; ++p)
            ++n;
        return n == 0 ? text : text.substring (n);
    }

    // The reading that ignores what a person could not have meant: white
    // space around it, a backslash for "/", leading "/" characters and one
    // ".kel" extension in any letter case.
    juce::String lenientText (const juce::String& reference)
    {
        auto text = reference.trim().replaceCharacter ('\\', '/');
        if (PresetPaths::hasPresetExtension (text))
            text = text.dropLastCharacters (4).trim();
        return withoutLeadingSlashes (text);
    }

    juce::String withExtension (const juce::String& path)
    {
        return PresetPaths::hasPresetExtension (path) ? path : path + ".kel";
    }
}

namespace PresetReference
{
    juce::String defaultReference()
    {
        return "Factory/Default";
    }

    bool isFactory (const juce::String& reference)
    {
        return lenientText (reference).startsWithIgnoreCase (factoryFolder);
    }

    juce::String forUserPreset (const juce::String& cleanedName)
    {
        return "User/" + cleanedName;
    }

    juce::String forFile (const juce::File& file, const juce::File& root)
    {
        auto relative = file.getRelativePathFrom (root);
        if (juce::File::getSeparatorChar() != '/')
            relative = relative.replaceCharacter (juce::File::getSeparatorChar(), '/');

        // An extension in another letter case stays, and so does one whose
        // stem itself ends in ".kel": lookup takes a reference that ends in
        // ".kel" as carrying its extension.
        if (relative.endsWith (".kel") && ! PresetPaths::hasPresetExtension (relative.dropLastCharacters (4)))
            relative = relative.dropLastCharacters (4);

        return relative.containsChar ('/') ? relative : loosePrefix + relative;
    }

    bool isLoose (const juce::String& reference)
    {
        return reference.startsWith (loosePrefix) && ! reference.substring (2).containsChar ('/');
    }

    bool split (const juce::String& reference, juce::String& folder, juce::String& leaf)
    {
        folder = {};
        leaf = {};

        const auto firstSlash = reference.indexOfChar ('/');
        if (isLoose (reference) || firstSlash <= 0 || firstSlash == reference.length() - 1)
            return false;

        folder = reference.substring (0, firstSlash);
        leaf = reference.fromLastOccurrenceOf ("/", false, false);
        return folder.isNotEmpty() && leaf.isNotEmpty();
    }

    juce::String leafName (const juce::String& reference)
    {
        juce::String folder, leaf;
        return split (reference, folder, leaf) ? leaf : shownName (reference);
    }

    juce::String shownName (const juce::String& reference)
    {
        return isLoose (reference) ? reference.substring (loosePrefix.length()) : reference;
    }

    juce::StringArray candidatePaths (const juce::String& reference, bool& bare)
    {
        const auto lenient = lenientText (reference);
        bare = ! lenient.containsChar ('/');
        if (lenient.isEmpty())
            return {};

        // As written: only leading "/" characters (with white space before
        // them) and white space after an extension are not part of the name.
        auto written = reference;
        if (written.trimStart().startsWithChar ('/'))
            written = withoutLeadingSlashes (written.trimStart());
        if (PresetPaths::hasPresetExtension (written.trimEnd()))
            written = written.trimEnd();

        juce::StringArray paths;
        paths.add (withExtension (written));
        paths.addIfNotAlreadyThere (withExtension (written.replaceCharacter ('\\', '/')));
        paths.addIfNotAlreadyThere (lenient + ".kel");
        return paths;
    }

    juce::String storedPath (const juce::String& reference)
    {
        bool bare = false;
        for (const auto& path : candidatePaths (reference, bare))
            if (path.startsWithIgnoreCase (factoryFolder) || path.startsWithIgnoreCase ("User/"))
                return path;
        return {};
    }
}
