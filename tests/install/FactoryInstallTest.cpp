/*
 * Checks what constructing the processor does to the factory preset folder. Two edited presets are
 * put in place before the first instance exists; it must overwrite the default, keep the other
 * edit and add the remaining presets byte for byte from the compiled-in resources. The folder is
 * then changed by hand, and a second instance must leave those changes as they are.
 */
#include <gtest/gtest.h>

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/CompiledResources.h"
#include "tests/support/PresetTestSupport.h"
#include "tests/support/ProcessorTestUtils.h"

// The factory install runs once per process, so this program holds the one
// test that needs the first install of its process. The test home is fresh.
namespace
{
    juce::MemoryBlock compiledIn (const char* resourceName)
    {
        int size = 0;
        const auto* data = CompiledResources::getNamedResource (resourceName, size);
        return { data, (size_t) size };
    }

    // A file that cannot be read gives an empty block, so a preset that was not installed shows up
    // as a mismatch with its resource.
    juce::MemoryBlock onDisk (const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData (block);
        return block;
    }

    TEST (FactoryInstall, FirstInstanceOfTheProcessInstallsLaterOnesDoNot)
    {
        const auto root = PresetTest::presetRootUnder (PresetEnvironment::system().userApplicationData);
        const auto factory = root.getChildFile ("Factory");
        PresetTest::writeText (factory.getChildFile ("Default.kel"), "edited default");
        PresetTest::writeText (factory.getChildFile ("Vox Presence.kel"), "edited vox");

        {
            MorrowvaleQORAudioProcessor first;

            EXPECT_TRUE (root.getChildFile ("User").isDirectory());
            juce::StringArray expectedNames;
            for (const auto& p : PresetTest::factoryPresets)
            {
                expectedNames.add (p.fileName);
                const auto file = factory.getChildFile (p.fileName);
                if (juce::String (p.fileName) == "Vox Presence.kel")
                    EXPECT_EQ (file.loadFileAsString(), "edited vox");   // an edited factory file is the user's
                else
                    EXPECT_EQ (onDisk (file), compiledIn (p.resourceName)) << p.fileName;
            }
            // fileNamesIn sorts with case counting too, so both lists must use the same order to
            // compare equal.
            expectedNames.sort (false);
            EXPECT_EQ (PresetTest::fileNamesIn (factory), expectedNames);   // no temporary file left

            // The rewritten default is what the first instance loaded.
            for (auto* param : first.getParameters())
                EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << param->getName (100);
        }

        // The first instance is already destroyed here, so nothing but the second one's
        // construction could bring these files back.
        factory.getChildFile ("Default.kel").deleteFile();
        factory.getChildFile ("FX Old Radio.kel").deleteFile();
        PresetTest::writeText (factory.getChildFile ("Bass Presence.kel"), "edited again");

        MorrowvaleQORAudioProcessor second;
        EXPECT_FALSE (factory.getChildFile ("Default.kel").exists());
        EXPECT_FALSE (factory.getChildFile ("FX Old Radio.kel").exists());
        EXPECT_EQ (factory.getChildFile ("Bass Presence.kel").loadFileAsString(), "edited again");
        // The table has 19 presets; less the two deleted that leaves 17, with the edited bass
        // preset still counted.
        EXPECT_EQ (PresetTest::fileNamesIn (factory).size(), 17);
    }
}
