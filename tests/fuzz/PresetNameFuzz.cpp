#include "state/PresetManager.h"
#include "state/SafeXml.h"
#include "tests/fuzz/FuzzSupport.h"

// Typed preset names and preset references: a cleaned name is safe, no name
// or reference ever leads outside the preset folders, neither for lookup nor
// for a save, and a save writes the file its name was checked against.
namespace
{
    MorrowvaleQORAudioProcessor* processor = nullptr;

    bool insideAPresetRoot (const PresetManager& presets, const juce::File& file)
    {
        if (file.isAChildOf (presets.presetRoot))
            return true;
        for (const auto& legacy : presets.findLegacyPresetRoots())
            if (file.isAChildOf (legacy))
                return true;
        return false;
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    processor = FuzzSupport::makeProcessor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& presets = *processor->presetManager;
    // Typed names and texts reach the plug-in as Unicode text, never as raw
    // bytes; only well-formed UTF-8 stands for them here.
    if (size > 4096 || ! SafeXml::isValidUtf8 (data, size))
        return 0;
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    const auto cleaned = PresetManager::sanitisePresetName (text);
    if (cleaned.length() > 64 || cleaned.containsAnyOf ("/\\:*?\"<>|"))
        FuzzSupport::fail ("cleaned name not safe", cleaned);

    const auto found = presets.findPresetFile (text);
    if (found != juce::File() && ! insideAPresetRoot (presets, found))
        FuzzSupport::fail ("lookup left the preset folders", text + " -> " + found.getFullPathName());

    const auto userFile = presets.userPresetFile (text);
    if (userFile != juce::File() && ! userFile.isAChildOf (presets.presetRoot.getChildFile ("User")))
        FuzzSupport::fail ("user preset outside the user folder", text + " -> " + userFile.getFullPathName());

    juce::String reference, path;
    if (presets.saveUserPreset (text, reference, path).wasOk())
    {
        const juce::File written (path);
        if (! written.isAChildOf (presets.presetRoot.getChildFile ("User")))
            FuzzSupport::fail ("save left the user folder", text + " -> " + path);
        // The overwrite question looks at userPresetFile; the slot takes the
        // reference, and a delete looks it up in its own spelling.
        if (written != userFile)
            FuzzSupport::fail ("save wrote another file than the one asked about", text + " -> " + path);
        if (presets.findPresetFile (reference) != written || presets.findNamedPresetFile (reference) != written)
            FuzzSupport::fail ("saved reference finds another file", text + " -> " + reference);
        written.deleteFile();
    }
    return 0;
}
