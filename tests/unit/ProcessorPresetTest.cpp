/*
 * Checks what a new processor takes from Factory/Default.kel in the test home. The order matters:
 * DefaultPresetFile first backs up the file, the test then writes or deletes it, and only after
 * that is the processor under test built, since it reads the preset while being constructed. The
 * guard is declared first and so restores the file after that processor is gone.
 */
#include <gtest/gtest.h>

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "tests/support/PresetTestSupport.h"
#include "tests/support/ProcessorTestUtils.h"

namespace
{
    using Processor = MorrowvaleQORAudioProcessor;

    // The test home's "Factory/Default.kel", put back as it was afterwards.
    struct DefaultPresetFile
    {
        DefaultPresetFile()
        {
            Processor first;   // the first instance of the process has installed the library by now
            file.loadFileAsData (original);
        }

        ~DefaultPresetFile()
        {
            // No bytes in the backup means there was nothing to keep, so the test's own file is
            // removed and not just emptied.
            if (original.isEmpty())
                file.deleteFile();
            else
                file.replaceWithData (original.getData(), original.getSize());
        }

        const juce::File file = PresetTest::presetRootUnder (PresetEnvironment::system().userApplicationData)
                                    .getChildFile ("Factory/Default.kel");
        juce::MemoryBlock original;
    };

    TEST (ProcessorPresets, TheDefaultPresetFileIsLoadedWithoutMakingASlotDirty)
    {
        DefaultPresetFile defaultPreset;
        PresetTest::writeText (defaultPreset.file, PresetTest::presetXml ({ { "tubeMix", "42" }, { "trafoOn", "0" } }));

        Processor p;
        EXPECT_FLOAT_EQ (TestUtils::real (p, "tubeMix"), 42.0f);
        EXPECT_FLOAT_EQ (TestUtils::real (p, "trafoOn"), 0.0f);
        EXPECT_EQ (p.getSlotPresetName (0), "Factory/Default");
        EXPECT_EQ (p.getSlotPresetName (1), "Factory/Default");
        EXPECT_FALSE (p.slotDirty[0].load() || p.slotDirty[1].load());

        // Its values are both slots' baseline: the slots name it.
        for (size_t slot : { 0u, 1u })
        {
            EXPECT_TRUE (p.slotHasBaseline[slot].load());
            // Baselines hold normalised values in the tracked parameter order, where tubeMix is at
            // 3 and trafoOn at 6; a value of 42 is stored as 0.42.
            EXPECT_FLOAT_EQ (p.slotBaseline[slot][3].load(), 0.42f);   // tubeMix
            EXPECT_FLOAT_EQ (p.slotBaseline[slot][6].load(), 0.0f);    // trafoOn
        }
    }

    TEST (ProcessorPresets, WithoutTheDefaultPresetTheLayoutDefaultsStay)
    {
        DefaultPresetFile defaultPreset;
        defaultPreset.file.deleteFile();

        Processor p;
        for (auto* param : p.getParameters())
            EXPECT_FLOAT_EQ (param->getValue(), param->getDefaultValue()) << param->getName (100);
        // The slot keeps the name even when there was no such file to load.
        EXPECT_EQ (p.getSlotPresetName (0), "Factory/Default");
    }
}
