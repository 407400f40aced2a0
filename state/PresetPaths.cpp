#include "state/PresetPaths.h"

#include <filesystem>

namespace PresetPaths
{
    juce::File childInside (const juce::File& base, const juce::String& relativePath)
    {
        if (base == juce::File())
            return {};

        // Split at "/" and at the system's own separator: on Linux a
        // backslash is an ordinary character of a file name. The checked
        // steps are joined to the base as text, once, and the result is
        // compared with the base as text: walking the path again for every
        // step would cost the square of its length, and a reference can be
        // any text a project or a folder hands over. Never through
        // File::getChildFile, which reads a first step starting with "~" as
        // a path from a home folder: "~Init.kel" is an ordinary file name.
        juce::String separators ("/");
        separators += juce::File::getSeparatorString();
        juce::StringArray steps;
        for (const auto& component : juce::StringArray::fromTokens (relativePath, separators, ""))
        {
            if (component.isEmpty() || component == ".")
                continue;
            if (component == "..")
                return {};
            steps.add (component);
        }
        if (steps.isEmpty())
            return {};

        auto basePath = base.getFullPathName();
        if (! basePath.endsWith (juce::File::getSeparatorString()))
            basePath += juce::File::getSeparatorString();
        const juce::File result (basePath + steps.joinIntoString (juce::File::getSeparatorString()));
        const auto path = result.getFullPathName();
        const auto inside = path.length() > basePath.length()
                         && (juce::File::areFileNamesCaseSensitive() ? path.startsWith (basePath)
                                                                      : path.startsWithIgnoreCase (basePath));
        return inside ? result : juce::File();
    }

    bool hasPresetExtension (const juce::String& fileName)
    {
        return fileName.endsWithIgnoreCase (".kel");
    }

    juce::File realLocation (const juce::File& file)
    {
        namespace fs = std::filesystem;
        if (file == juce::File())
            return {};
        std::error_code error;
        const auto real = fs::canonical (fs::u8path (file.getFullPathName().toStdString()), error);
        return error ? juce::File() : juce::File (juce::String::fromUTF8 (real.u8string().c_str()));
    }

    juce::File realEntryLocation (const juce::File& file)
    {
        const auto folder = realLocation (file.getParentDirectory());
        // Joined as text: the framework reads a child name starting with "~"
        // as a path from the home folder.
        return folder == juce::File() ? juce::File()
                                      : juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + file.getFileName());
    }

    bool isSpelledAsOnDisk (const juce::File& base, const juce::File& file)
    {
        if (! file.isAChildOf (base))
            return false;

        for (auto step = file; step != base; step = step.getParentDirectory())
        {
            const auto name = step.getFileName();
            bool listed = false;
            for (const auto& entry : juce::RangedDirectoryIterator (step.getParentDirectory(), false, "*",
                                                                    juce::File::findFilesAndDirectories))
            {
                if (entry.getFile().getFileName() == name)
                {
                    listed = true;
                    break;
                }
            }
            if (! listed)
                return false;
        }
        return true;
    }

    juce::File spelledAsOnDisk (const juce::File& base, const juce::File& file)
    {
        if (! file.isAChildOf (base))
            return file;

        juce::StringArray steps;
        for (auto step = file; step != base; step = step.getParentDirectory())
            steps.insert (0, step.getFileName());

        auto spelled = base;
        for (const auto& name : steps)
        {
            juce::String listedName;
            for (const auto& entry : juce::RangedDirectoryIterator (spelled, false, "*", juce::File::findFilesAndDirectories))
            {
                const auto listed = entry.getFile().getFileName();
                if (listed == name)
                {
                    listedName = listed;
                    break;
                }
                if (listedName.isEmpty() && listed.equalsIgnoreCase (name))
                    listedName = listed;
            }
            if (listedName.isEmpty())
                return file;
            // Joined as text: a name starting with "~" is no path from the home folder.
            spelled = juce::File (spelled.getFullPathName() + juce::File::getSeparatorString() + listedName);
        }
        return spelled;
    }

    bool isRegularFile (const juce::File& file)
    {
        if (file == juce::File())
            return false;
        std::error_code error;
        return std::filesystem::is_regular_file (std::filesystem::u8path (file.getFullPathName().toStdString()), error);
    }

    juce::Array<juce::File> findPresetFiles (const juce::File& folder, bool recursive)
    {
        juce::Array<juce::File> found;
        for (const auto& file : folder.findChildFiles (juce::File::findFiles, recursive, "*",
                                                       juce::File::FollowSymlinks::noCycles))
            if (hasPresetExtension (file.getFileName()) && isRegularFile (file))
                found.add (file);
        return found;
    }

    void copyWithoutOverwriting (const juce::File& source, const juce::File& destination)
    {
        if (destination == juce::File() || destination.existsAsFile() || ! isRegularFile (source))
            return;

        const auto parent = destination.getParentDirectory();
        if (! parent.isDirectory() && parent.createDirectory().failed())
            return;

        source.copyFileTo (destination);
    }
}
