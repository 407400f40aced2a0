#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/support/PresetTestSupport.h"
#include "tests/support/UiTestUtils.h"

namespace
{
    constexpr int tubeMix = 9;         // host index
    constexpr int trackedTube = 3;     // place in a saved baseline

    struct RestoreCase
    {
        const char* what;
        const char* savedName;   // the project's name for slot A
        const char* file;        // the preset file on disk when the project reopens
        juce::String fileText;   // what that file holds
        const char* restoredName;
        const char* dirty;
    };

    juce::String uiAttribute (juce::AudioPluginInstance& plugin, const char* name)
    {
        const auto xml = QorHost::pluginStateXml (plugin);
        auto* ui = xml != nullptr ? xml->getChildByName ("UI") : nullptr;
        return ui != nullptr ? ui->getStringAttribute (name) : juce::String ("(no state)");
    }

    // A project whose slot A holds TUBE 30, saved clean against the preset
    // it names (then TUBE 30 too), reopens after the file changed on disk or
    // went: the mark says whether loading the named preset now gives what
    // the slot holds.
    TEST (HostPresetMark, ARestoreComparesWithTheNamedPresetAsItIsNow)
    {
        const auto tube30 = PresetTest::presetXml ({ { "tubeMix", "30.0" } });
        const RestoreCase cases[] = {
            { "unchanged", "User/Lead", "User/Lead.kel", tube30, "User/Lead", "0" },
            { "edited on disk", "User/Lead", "User/Lead.kel", PresetTest::presetXml ({ { "tubeMix", "55.0" } }), "User/Lead", "1" },
            { "no usable row", "User/Blank", "User/Blank.kel", PresetTest::presetXml ({ { "noSuchParameter", "3" } }), "User/Blank", "1" },
            { "another spelling only", "Bass/Warm.KEL", "Bass/Warm.kel", tube30, "Bass/Warm", "0" },
            { "another spelling, other values", "Bass/Warm.KEL", "Bass/Warm.kel",
              PresetTest::presetXml ({ { "tubeMix", "42.0" } }), "Bass/Warm", "1" },
        };

        const auto root = PresetTest::presetRootUnder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
        // The program's other tests share the library: the folder made here goes again.
        const auto bass = root.getChildFile ("Bass");
        const juce::ScopeGuard removeBass { [bass, made = ! bass.exists()] { if (made) bass.deleteRecursively(); } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto first = QorHost::load();
            ASSERT_NE (first, nullptr);
            first->getParameters()[tubeMix]->setValueNotifyingHost (0.3f);
            auto project = QorHost::pluginStateXml (*first);
            ASSERT_NE (project, nullptr);
            auto* ui = project->getChildByName ("UI");
            juce::StringArray baseline;
            baseline.addTokens (ui->getStringAttribute ("baselineA01"), ",", "");
            ASSERT_EQ (baseline.size(), 10);
            baseline.set (trackedTube, "0.300000000");
            ui->setAttribute ("baselineA01", baseline.joinIntoString (","));
            ui->setAttribute ("presetA", c.savedName);
            ui->setAttribute ("dirtyA", "0");
            ui->setAttribute ("hasBaselineA", "1");

            const auto file = root.getChildFile (c.file);
            PresetTest::writeText (file, c.fileText);
            const juce::ScopeGuard removeFile { [&file] { file.deleteFile(); } };

            auto reopened = QorHost::load();
            ASSERT_NE (reopened, nullptr);
            QorHost::restorePluginStateXml (*reopened, *project);
            EXPECT_EQ (uiAttribute (*reopened, "presetA"), juce::String (c.restoredName));
            EXPECT_EQ (uiAttribute (*reopened, "dirtyA"), juce::String (c.dirty));
        }
    }

    struct PartialCase
    {
        const char* what;
        int moved;           // host index of the parameter the host moves
        float to;            // normalised
        const char* dirty;   // the mark once moved, after the window reopens, after the project reopens
    };

    // User/Older names TUBE alone (a preset from before the output cut
    // filters existed), and slot A, restored naming it, holds what it gives.
    // Only what the preset names counts for the mark, by one rule wherever
    // the mark is judged: when a parameter moves, when the window opens
    // again, when the project reopens.
    TEST (HostPresetMark, APresetNamingSomeParametersIsComparedOnWhatItNames)
    {
        if (! QorUiTest::haveDisplay())
            QOR_SKIP_WINDOW_TEST ("needs a display");

        const PartialCase cases[] = {
            { "output high-pass", 4, 0.5f, "0" },
            { "output low-pass", 5, 0.3f, "0" },
            { "TUBE", tubeMix, 0.6f, "1" },
        };
        const auto root = PresetTest::presetRootUnder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
        const auto older = root.getChildFile ("User/Older.kel");
        PresetTest::writeText (older, PresetTest::presetXml ({ { "tubeMix", "30.0" } }));
        const juce::ScopeGuard removeOlder { [&older] { older.deleteFile(); } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto plugin = QorHost::load();
            ASSERT_NE (plugin, nullptr);
            plugin->getParameters()[tubeMix]->setValueNotifyingHost (0.3f);
            auto project = QorHost::pluginStateXml (*plugin);
            ASSERT_NE (project, nullptr);
            auto* ui = project->getChildByName ("UI");
            ui->setAttribute ("presetA", "User/Older");
            ui->setAttribute ("hasBaselineA", "0");
            QorHost::restorePluginStateXml (*plugin, *project);
            ASSERT_EQ (uiAttribute (*plugin, "presetA"), "User/Older");
            ASSERT_EQ (uiAttribute (*plugin, "dirtyA"), "0");

            plugin->getParameters()[c.moved]->setValueNotifyingHost (c.to);
            EXPECT_EQ (uiAttribute (*plugin, "dirtyA"), juce::String (c.dirty)) << "moved";

            std::unique_ptr<juce::AudioProcessorEditor> window (plugin->createEditorIfNeeded());
            ASSERT_NE (window, nullptr);
            window.reset();
            window.reset (plugin->createEditorIfNeeded());
            EXPECT_EQ (uiAttribute (*plugin, "dirtyA"), juce::String (c.dirty)) << "window reopened";
            window.reset();

            const auto saved = QorHost::pluginStateXml (*plugin);
            ASSERT_NE (saved, nullptr);
            auto reopened = QorHost::load();
            ASSERT_NE (reopened, nullptr);
            QorHost::restorePluginStateXml (*reopened, *saved);
            EXPECT_EQ (uiAttribute (*reopened, "dirtyA"), juce::String (c.dirty)) << "project reopened";
        }
    }
}

