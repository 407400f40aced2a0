#include "state/PresetPaths.h"

namespace PresetPaths
{
    juce::File childInside (const juce::File& base, const juce::String& relativePath)
    {
        if (base == juce::File())
            return {};

        auto result = base;
        // Split at "/" and at the system's own separator: on Linux a
        // backslash is an ordinary character of a file name.
        juce::String separators ("/");
        separators += juce::File::getSeparatorString();
        for (const auto& component : juce::StringArray::fromTokens (relativePath, separators, ""))
        {
            if (component.isEmpty() || component == ".")
                continue;
            if (component == ".." || component.startsWithChar ('~'))
                return {};
            result = result.getChildFile (component);
        }

        return result.isAChildOf (base) ? result : juce::File();
    }

    bool hasPresetExtension (const juce::String& fileName)
    {
        return fileName.endsWithIgnoreCase (".kel");
    }

    juce::Array<juce::File> findPresetFiles (const juce::File& folder, bool recursive)
    {
        juce::Array<juce::File> found;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, recursive, "*",
                                                       juce::File::FollowSymlinks::noCycles))
            if (hasPresetExtension (file.getFileName()))
                found.add (file);
        return found;
    }

    void copyWithoutOverwriting (const juce::File& source, const juce::File& destination)
    {
        if (destination == juce::File() || destination.existsAsFile())
            return;

        const auto parent = destination.getParentDirectory();
        if (! parent.isDirectory() && parent.createDirectory().failed())
            return;

        source.copyFileTo (destination);
    }
}
