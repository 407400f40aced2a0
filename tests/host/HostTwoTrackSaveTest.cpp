#include <gtest/gtest.h>

#include "editor/EditorLayout.h"
#include "tests/host/HostFixture.h"
#include "tests/host/HostScreen.h"
#include "tests/support/PresetTestSupport.h"
#include "tests/support/UiTestUtils.h"

#include <dlfcn.h>

// Two tracks of one host, each with the built Qor.vst3, share a user preset.
// One saves over it through its window, driven by real X events (xdotool);
// the other, which still holds the preset's old values, shows the mark.
namespace
{
    [[maybe_unused]] const bool keepX11Loaded = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE) != nullptr;

    namespace L = EditorLayout;
    constexpr int tubeMix = 9;   // host index

    bool run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command, 0))
            return false;
        return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
    }

    juce::String uiAttribute (juce::AudioPluginInstance& plugin, const char* name)
    {
        const auto xml = QorHost::pluginStateXml (plugin);
        auto* ui = xml != nullptr ? xml->getChildByName ("UI") : nullptr;
        return ui != nullptr ? ui->getStringAttribute (name) : juce::String ("(no state)");
    }

    float fileTube (const juce::File& file)
    {
        if (const auto xml = juce::parseXML (file))
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == "tubeMix")
                    return (float) param->getDoubleAttribute ("value");
        return -1.0f;
    }

    // The plug-in's window where a host puts it, waited for on the screen.
    struct Window
    {
        Window (juce::AudioPluginInstance& plugin, juce::Point<int> at) : editor (plugin.createEditorIfNeeded())
        {
            if (editor == nullptr)
                return;
            editor->setTopLeftPosition (at);
            area = editor->getBounds();
            const auto empty = HostScreen::still (area);
            editor->addToDesktop (0);
            editor->setVisible (true);
            shown = HostScreen::changedFrom (area, empty).isValid();
        }

        juce::Image picture (juce::Rectangle<int> local) const { return HostScreen::still (local + area.getPosition()); }

        // An action by real X events, then the window once it shows the
        // change that led to.
        bool changesAfter (const juce::StringArray& command)
        {
            const auto before = HostScreen::still (area);
            return run (command) && HostScreen::changedFrom (area, before).isValid();
        }

        bool clickAt (juce::Point<int> local)
        {
            const auto at = area.getPosition() + local;
            run ({ "xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y) });
            return changesAfter ({ "xdotool", "click", "1" });
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::Rectangle<int> area;
        bool shown = false;
    };
}

TEST (HostTwoTrackSave, ASaveOverASharedPresetMarksTheOtherTrack)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");
    if (! run ({ "xdotool", "version" }))
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    const auto lead = PresetTest::presetRootUnder (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory))
                          .getChildFile ("User/Lead.kel");
    PresetTest::writeText (lead, PresetTest::presetXml ({ { "tubeMix", "30.0" } }));
    const juce::ScopeGuard removeLead { [&lead] { lead.deleteFile(); } };

    // Both tracks loaded Lead (TUBE 30) into slot A: a project naming it,
    // saved before the plug-in kept a baseline.
    auto first = QorHost::load();
    auto second = QorHost::load();
    ASSERT_TRUE (first != nullptr && second != nullptr);
    first->getParameters()[tubeMix]->setValueNotifyingHost (0.3f);
    auto project = QorHost::pluginStateXml (*first);
    ASSERT_NE (project, nullptr);
    auto* ui = project->getChildByName ("UI");
    ui->setAttribute ("presetA", "User/Lead");
    ui->setAttribute ("dirtyA", "0");
    ui->setAttribute ("hasBaselineA", "0");
    for (auto* track : { first.get(), second.get() })
    {
        QorHost::restorePluginStateXml (*track, *project);
        ASSERT_EQ (uiAttribute (*track, "presetA"), "User/Lead");
        ASSERT_EQ (uiAttribute (*track, "dirtyA"), "0");
    }

    const auto bar = L::topBar (L::windowWidth);
    const auto display = bar.presetDisplay.rect();
    Window one (*first, { 20, 20 });
    ASSERT_TRUE (one.shown);
    const auto cleanDisplay = one.picture (display);

    // Track 2 turns TUBE to 70 and saves over Lead: the save row of its
    // menu, the name, Return, and Ctrl+Return on the overwrite question.
    second->getParameters()[tubeMix]->setValueNotifyingHost (0.7f);
    {
        Window two (*second, { 20, 440 });
        ASSERT_TRUE (two.shown);
        ASSERT_TRUE (two.clickAt (display.getCentre()));   // the menu opens at the current row, the last one
        ASSERT_TRUE (two.clickAt ({ 230, 296 }));           // "Save Preset"
        run ({ "xdotool", "key", "--delay", "40", "ctrl+a" });
        ASSERT_TRUE (two.changesAfter ({ "xdotool", "type", "--delay", "40", "Lead" }));
        ASSERT_TRUE (two.changesAfter ({ "xdotool", "key", "Return" }));
        run ({ "xdotool", "key", "ctrl+Return" });
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return std::abs (fileTube (lead) - 70.0f) < 1.0e-3f; }))
            << "Lead holds TUBE " << fileTube (lead);
        EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return uiAttribute (*second, "dirtyA") == "0"; }));
    }

    // Track 1 still holds 30, which loading Lead no longer gives.
    EXPECT_EQ (uiAttribute (*first, "dirtyA"), juce::String ("1"));
    EXPECT_TRUE (HostScreen::changedFrom (display + one.area.getPosition(), cleanDisplay).isValid())
        << "the display of track 1 shows no mark";
    QorUiTest::writePng (one.picture (display), QorUiTest::artefactDir ("two-tracks").getChildFile ("track-1-display.png"));

    one.editor.reset();
    QorUiTest::deliverQueued();
}
