/*
 * Sets up the preset library on disk when the manager is constructed. It creates the folders,
 * copies presets over from each legacy root it finds, then writes the factory presets from the
 * compiled-in resources. An empty presetRoot means there is no library, and construction stops
 * before touching the disk. The factory install runs once per process, guarded by a flag that all
 * instances share.
 */
#include "state/PresetManager.h"

#include "state/CompiledResources.h"
#include "state/PresetPaths.h"
#include "state/TemporaryFileWrite.h"

// Construction, the preset folders, migration from the folders that older
// versions used, and the factory install.

namespace
{
    // Set by the first factory install of the process, never cleared.
    std::atomic<bool> factoryPresetsInstalled { false };

    juce::File presetRootFor (const juce::File& userApplicationData, const juce::String& productName)
    {
        // Without a per-user folder the path would start at the file-system
        // root; the library is left out instead.
        if (userApplicationData == juce::File())
            return {};
        return userApplicationData.getChildFile ("Kelvane").getChildFile (productName).getChildFile ("Presets");
    }

    // Fills in the write check when the caller gave none, so writeResourceToFile can call it
    // without testing for an empty function.
    PresetEnvironment withDefaults (PresetEnvironment environment)
    {
        if (! environment.hasWriteAccess)
            environment.hasWriteAccess = [] (const juce::File& f) { return f.hasWriteAccess(); };
        return environment;
    }
}

PresetEnvironment PresetEnvironment::system()
{
    return { juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory),
             juce::File::getSpecialLocation (juce::File::commonApplicationDataDirectory),
             {} };
}

PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& name)
    : PresetManager (state, name, PresetEnvironment::system())
{
}

// Members are initialised in their declaration order, whatever this list says. presetRoot must
// therefore be declared before environment, because env is moved from when environment is built.
PresetManager::PresetManager (juce::AudioProcessorValueTreeState& state, const juce::String& name,
                              PresetEnvironment env)
    : presetRoot (presetRootFor (env.userApplicationData, name)),
      valueTreeState (state),
      productName (name),
      environment (withDefaults (std::move (env)))
{
    if (presetRoot == juce::File())
        return;

    presetRoot.createDirectory();
    presetRoot.getChildFile ("Factory").createDirectory();
    presetRoot.getChildFile ("User").createDirectory();

    // Only the old User tree and the presets lying loose in the old root are carried over. An old
    // Factory folder is left behind, as the install below supplies those files.
    for (const auto& legacyRoot : findLegacyPresetRoots())
    {
        copyLegacyPresetTree (legacyRoot.getChildFile ("User"), presetRoot.getChildFile ("User"));
        migrateLegacyLoosePresets (legacyRoot);
    }

    installFactoryPresets();
}

// Returns the existing legacy folders, those under the per-user base before those under the common
// one. A product named QOR, in whatever case, searches only the second folder name; any other
// product searches both.
juce::Array<juce::File> PresetManager::findLegacyPresetRoots() const
{
    juce::StringArray folderNames;
    if (productName.compareIgnoreCase ("QOR") != 0)
        folderNames.add ("QOR");
    folderNames.addIfNotAlreadyThere ("Kelvane QOR");

    juce::Array<juce::File> roots;
    for (const auto& base : { environment.userApplicationData, environment.commonApplicationData })
    {
        if (base == juce::File())
            continue;

        for (const auto& folderName : folderNames)
        {
            const auto candidate = base.getChildFile ("Kelvane").getChildFile (folderName).getChildFile ("Presets");
            const auto path = candidate.getFullPathName();
            // Paths are compared without regard to case, so one folder reached under two spellings
            // is listed once, and the current root is never migrated into itself.
            const auto samePath = [&path] (const juce::File& f) { return f.getFullPathName().equalsIgnoreCase (path); };

            if (candidate.isDirectory() && ! samePath (presetRoot) && std::none_of (roots.begin(), roots.end(), samePath))
                roots.add (candidate);
        }
    }
    return roots;
}

void PresetManager::copyLegacyPresetTree (const juce::File& source, const juce::File& target)
{
    if (! source.isDirectory())
        return;

    for (const auto& file : PresetPaths::findPresetFiles (source, true))
    {
        // The path below source is kept, so subfolders reappear under target. Separators become
        // forward slashes first, and a path that climbs upwards or holds a drive letter is
        // skipped. The test is on plain text, so a name such as "a..b.kel" is skipped as well.
        const auto relative = file.getRelativePathFrom (source).replaceCharacter ('\\', '/');
        if (relative.isEmpty() || relative.contains ("..") || relative.containsChar (':'))
            continue;

        PresetPaths::copyWithoutOverwriting (file, PresetPaths::childInside (target, relative));
    }
}

void PresetManager::migrateLegacyLoosePresets (const juce::File& legacyRoot)
{
    if (! legacyRoot.isDirectory())
        return;

    for (const auto& file : PresetPaths::findPresetFiles (legacyRoot, false))
    {
        // Keeps what follows the last backslash and precedes the last full stop: "old\Lead.v2.kel"
        // becomes "Lead.v2". A name without a backslash is kept from its start.
        const auto baseName = file.getFileName()
                                  .fromLastOccurrenceOf ("\\", false, false)
                                  .upToLastOccurrenceOf (".", false, false);
        const auto cleaned = sanitisePresetName (baseName);
        if (cleaned.isEmpty())
            continue;

        // Loose presets land directly in the new root, not in User, and take the .kel extension
        // whatever they had before.
        PresetPaths::copyWithoutOverwriting (file, PresetPaths::childInside (presetRoot, cleaned + ".kel"));
    }
}

void PresetManager::installFactoryPresets()
{
    if (presetRoot == juce::File())
        return;

    bool alreadyInstalled = false;
    // The exchange lets exactly one caller through, even when several instances are constructed at
    // once. The flag is set before any work is done, so an install that fails is not tried again
    // within this process.
    if (! factoryPresetsInstalled.compare_exchange_strong (alreadyInstalled, true))
        return;

    const auto factory = presetRoot.getChildFile ("Factory");
    if (! factory.isDirectory() && factory.createDirectory().failed())
        return;

    // Default.kel is listed up front, so it is attempted first and is not added again when the
    // resource table names it too.
    juce::StringArray fileNames { "Default.kel" };
    for (const auto* source : CompiledResources::sourceFileNames)
    {
        const auto fileName = juce::String::fromUTF8 (source)
                                  .fromLastOccurrenceOf ("/", false, false)
                                  .fromLastOccurrenceOf ("\\", false, false);
        if (PresetPaths::hasPresetExtension (fileName))
            fileNames.addIfNotAlreadyThere (fileName);
    }

    for (const auto& fileName : fileNames)
    {
        const auto target = PresetPaths::childInside (factory, fileName);
        // Default.kel is rewritten on every install. Other factory files are written only where
        // missing, so an edited one stays as it is and a deleted one comes back.
        const auto overwrite = fileName.equalsIgnoreCase ("Default.kel");

        // Resource names are formed from bare file names, so it is the second
        // lookup that finds the data.
        if (! writeResourceToFile ("Factory/" + fileName, target, overwrite))
            writeResourceToFile (fileName, target, overwrite);
    }
}

// Returns true when the target holds the preset afterwards, which includes a file that was already
// there and may not be overwritten. That case returns before the lookup, so the caller does not
// try its second name.
bool PresetManager::writeResourceToFile (const juce::String& resourcePath, const juce::File& target, bool overwrite)
{
    if (target == juce::File())
        return false;
    if (! overwrite && target.existsAsFile())
        return true;

    int size = 0;
    const auto* data = CompiledResources::getNamedResource (resourceNameForPath (resourcePath).toRawUTF8(), size);
    if (data == nullptr || size <= 0)
        return false;

    const auto parent = target.getParentDirectory();
    if (! parent.isDirectory() && parent.createDirectory().failed())
        return false;
    // A file that exists is asked about itself; for a new one, the folder it will be created in
    // has to be writable.
    if (! environment.hasWriteAccess (target.existsAsFile() ? target : parent))
        return false;

    const auto outcome = TemporaryFileWrite::write (target, juce::TemporaryFile::useHiddenFile, 8192,
                                                    [&] (juce::OutputStream& out) { out.write (data, (size_t) size); });

    // Only a complete copy counts: a file cut short is a failure.
    return outcome == TemporaryFileWrite::Outcome::ok && target.existsAsFile() && target.getSize() == size;
}

// Follows the naming of the compiled-in resources: "Default.kel" becomes "Default_kel" and
// "Factory/Default.kel" becomes "Factory_Default_kel". The two strings must stay equally long, as
// characters are replaced by position.
juce::String PresetManager::resourceNameForPath (const juce::String& path)
{
    return path.replaceCharacters (". /\\", "____");
}
