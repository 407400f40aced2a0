#include "state/PresetManager.h"

#include "state/PresetPaths.h"
#include "state/PresetReference.h"
#include "state/TemporaryFileWrite.h"

// Saving the live parameters as a user preset.

namespace
{
    PresetResult failure (int code, const char* message)
    {
        return { code, message };
    }

    const char* const folderErrorText = "Failed to create preset parent directory.";
    const char* const noWriteAccessText = "Write access denied for preset target.";
}

PresetResult PresetManager::saveUserPreset (const juce::String& name, juce::String& referenceOut,
                                            juce::String& fullPathOut)
{
    referenceOut = {};
    fullPathOut = {};

    if (sanitisePresetName (name).isEmpty())
        return failure (PresetResult::invalidName, "Preset name cannot be empty.");

    // No per-user application-data folder, so no library to save into.
    if (presetRoot == juce::File())
        return failure (PresetResult::folderError, folderErrorText);

    // Exactly the file that the editor's overwrite question looked at, and
    // the reference that finds this file again (a name that itself ends in
    // ".kel" keeps the extension in it).
    const auto target = userPresetFile (name);
    if (target == juce::File())
        return failure (PresetResult::invalidName, "Invalid user preset path.");
    const auto reference = PresetReference::forFile (target, presetRoot);

    auto result = writePresetFile (target);
    if (! result.wasOk())
        return result;

    if (! (target.existsAsFile() && target.getSize() > 0))
        return failure (PresetResult::commitError, "Preset file missing after save.");

    referenceOut = reference;
    fullPathOut = target.getFullPathName();
    return {};
}

juce::File PresetManager::resolvePresetPath (const juce::String& reference) const
{
    // Only the factory and user folders take a saved preset. Dots inside a
    // name are part of it; a path step that would leave the folder gives
    // the empty File.
    const auto path = PresetReference::storedPath (reference);
    return path.isEmpty() ? juce::File() : PresetPaths::childInside (presetRoot, path);
}

PresetResult PresetManager::ensurePresetParentWritable (const juce::File& target) const
{
    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory() && parent.createDirectory().failed())
        return failure (PresetResult::folderError, folderErrorText);

    if (! environment.hasWriteAccess (target.existsAsFile() ? target : parent))
        return failure (PresetResult::noWriteAccess, noWriteAccessText);
    return {};
}

PresetResult PresetManager::writePresetFile (const juce::File& target)
{
    auto result = ensurePresetParentWritable (target);
    if (! result.wasOk())
        return result;

    const auto xml = valueTreeState.copyState().createXml();
    if (xml == nullptr)
        return failure (PresetResult::serialiseError, "Could not serialise preset state.");

    using Outcome = TemporaryFileWrite::Outcome;
    switch (TemporaryFileWrite::write (target, 0, 32768, [&] (juce::OutputStream& out) { xml->writeTo (out); }))
    {
        // A folder that takes no new file (a read-only mount, a folder
        // without write permission while the preset in it may be written)
        // is a refused write like any other, whatever the check above saw:
        // something the user can act on.
        case Outcome::folderRefused: return failure (PresetResult::noWriteAccess, noWriteAccessText);
        case Outcome::openFailed:    return failure (PresetResult::tempFileError, "Failed to open temporary preset file.");
        case Outcome::writeFailed:   return failure (PresetResult::writeError, "Failed while writing temporary preset file.");
        case Outcome::commitFailed:  return failure (PresetResult::commitError, "Failed to replace preset target with temporary file.");
        case Outcome::ok:            break;
    }

    if (target.existsAsFile() && target.getSize() > 0)
        return {};
    return failure (PresetResult::commitError, "Preset file missing after commit.");
}
