#pragma once

#include "state/PresetManager.h"

#include <utility>
#include <vector>

#if JUCE_LINUX || JUCE_MAC
 #include <csignal>
 #include <sys/resource.h>
#endif

// Shared by the preset-library tests: the factory table, a sandbox of
// application-data folders, and small file helpers.
namespace PresetTest
{
    struct FactoryPreset
    {
        const char* fileName;
        const char* resourceName;
        int bytes;
    };

    // The compiled-in factory presets, in build order.
    inline constexpr FactoryPreset factoryPresets[] = {
        { "Bass Huge Low End.kel", "Bass_Huge_Low_End_kel", 593 },
        { "Bass Mr Crunchy.kel", "Bass_Mr_Crunchy_kel", 626 },
        { "Bass Presence.kel", "Bass_Presence_kel", 626 },
        { "Default.kel", "Default_kel", 541 },
        { "Drums Big Rooms.kel", "Drums_Big_Rooms_kel", 593 },
        { "Drums Bigger Kick.kel", "Drums_Bigger_Kick_kel", 593 },
        { "Drums Crunchy Rooms.kel", "Drums_Crunchy_Rooms_kel", 632 },
        { "Drums Rounder Snare.kel", "Drums_Rounder_Snare_kel", 616 },
        { "Drums Silky Overheads.kel", "Drums_Silky_Overheads_kel", 607 },
        { "FX Old Radio.kel", "FX_Old_Radio_kel", 619 },
        { "Guitars Bright Push.kel", "Guitars_Bright_Push_kel", 606 },
        { "Guitars Warm Tone.kel", "Guitars_Warm_Tone_kel", 608 },
        { "Loops Bigger Tone.kel", "Loops_Bigger_Tone_kel", 590 },
        { "Loops Crunchy Presence.kel", "Loops_Crunchy_Presence_kel", 590 },
        { "Loops Warm It Up.kel", "Loops_Warm_It_Up_kel", 595 },
        { "My Preset.kel", "My_Preset_kel", 587 },
        { "Vox Analog Crunch.kel", "Vox_Analog_Crunch_kel", 594 },
        { "Vox Presence.kel", "Vox_Presence_kel", 620 },
        { "Vox Tube Saturation.kel", "Vox_Tube_Saturation_kel", 605 },
    };

    // How every saved preset starts: the declaration, an empty line and the
    // root start tag, with CR LF line ends.
    inline const juce::String savedFormHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                              "\r\n"
                                              "<QORParamsV3_RESET filterOffSentinelsVersion=\"1\">\r\n";

    // The preset root below a per-user application-data folder.
    inline juce::File presetRootUnder (const juce::File& userApplicationData, const juce::String& product = "Qor")
    {
        return userApplicationData.getChildFile ("Kelvane").getChildFile (product).getChildFile ("Presets");
    }

    // A fresh folder holding a per-user and an all-users application-data
    // folder, removed again at the end of the test.
    struct Sandbox
    {
        Sandbox()
        {
            base.createDirectory();
            user.createDirectory();
            common.createDirectory();
        }

        ~Sandbox() { base.deleteRecursively(); }

        PresetEnvironment environment (std::function<bool (const juce::File&)> access = {}) const
        {
            return { user, common, std::move (access) };
        }

        juce::File root() const { return presetRootUnder (user); }
        juce::File legacyRoot (const juce::File& applicationData, const juce::String& folder = "Kelvane QOR") const
        {
            return applicationData.getChildFile ("Kelvane").getChildFile (folder).getChildFile ("Presets");
        }

        const juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("qor-presets", "", false);
        const juce::File user = base.getChildFile ("user");
        const juce::File common = base.getChildFile ("common");
    };

    inline void writeText (const juce::File& file, const juce::String& text)
    {
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, "\n");
    }

    // A preset document with the given root tag and PARAM id/value pairs.
    inline juce::String presetXml (const std::vector<std::pair<juce::String, juce::String>>& params,
                                   const juce::String& rootTag = "QORParamsV3_RESET")
    {
        juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + " filterOffSentinelsVersion=\"1\">\n";
        for (const auto& [id, value] : params)
            xml << "  <PARAM id=\"" << id << "\" value=\"" << value << "\"/>\n";
        return xml + "</" + rootTag + ">\n";
    }

    // Every file directly in a folder, hidden ones included.
    inline juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, "*"))
            names.add (f.getFileName());
        names.sort (false);
        return names;
    }

   #if JUCE_LINUX || JUCE_MAC
    // Caps the size of any file this process writes, so that a write is cut
    // short the way a full disk cuts it.
    struct ScopedFileSizeLimit
    {
        explicit ScopedFileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &saved);
            savedHandler = std::signal (SIGXFSZ, SIG_IGN);
            auto limited = saved;
            limited.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &limited);
        }

        ~ScopedFileSizeLimit()
        {
            setrlimit (RLIMIT_FSIZE, &saved);
            std::signal (SIGXFSZ, savedHandler);
        }

        rlimit saved {};
        void (*savedHandler) (int) = nullptr;
    };
   #endif
}
