/*
 * Loads the plug-in once, then inspects the preset folders on disk against a table of expected
 * file names and sizes.
 */
#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/support/PresetTestSupport.h"

namespace
{
    // Loading the plug-in into a fresh home installs the preset library there.
    TEST (HostPresetLibrary, LoadingInstallsTheFactoryLibraryIntoTheHome)
    {
        const auto plugin = QorHost::load();
        ASSERT_NE (plugin, nullptr);

        const auto root = PresetTest::presetRootUnder (
            juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
        // Without this, a library already in the user's real home could satisfy the checks below.
        EXPECT_TRUE (root.isAChildOf (juce::File (juce::SystemStats::getEnvironmentVariable ("QOR_TEST_HOME", {}))));
        EXPECT_TRUE (root.getChildFile ("User").isDirectory());

        const auto factory = root.getChildFile ("Factory");
        // JUCE gives a missing file size 0, so it fails here too.
        for (const auto& p : PresetTest::factoryPresets)
            EXPECT_EQ (factory.getChildFile (p.fileName).getSize(), p.bytes) << p.fileName;
        // Equal counts rule out extra files, which the loop would miss.
        EXPECT_EQ (PresetTest::fileNamesIn (factory).size(), (int) std::size (PresetTest::factoryPresets));
    }
}
