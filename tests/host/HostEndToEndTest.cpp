#include <gtest/gtest.h>

#include "editor/EditorLayout.h"
#include "tests/host/HostFixture.h"
#include "tests/support/UiTestUtils.h"

#include <dlfcn.h>

#include <cstdlib>
#include <vector>

// The whole plug-in as a user meets it in a DAW: the built Qor.vst3 loaded
// through JUCE's VST3 hosting, its window driven only by real mouse and key
// events from the X server (xdotool), its state saved and restored through
// the host. The host sees nothing of the window's insides, so controls are
// found by their place in the window. Needs an X server (scripts/with-xvfb.sh)
// and xdotool; pictures of the main states land in artefacts/end-to-end.
namespace
{
    [[maybe_unused]] const bool keepX11Loaded = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE) != nullptr;

    namespace L = EditorLayout;

    bool run (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command, 0))
            return false;
        return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
    }

    bool haveXdotool() { return run ({ "xdotool", "version" }); }

    struct Window
    {
        explicit Window (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded())
        {
            if (editor == nullptr)
                return;
            editor->setTopLeftPosition (20, 20);
            editor->addToDesktop (0);
            editor->setVisible (true);
            QorUiTest::pump (600);
        }

        ~Window()
        {
            editor.reset();
            QorUiTest::pump (100);
        }

        juce::Point<int> screen (juce::Point<int> local) const { return editor->getScreenPosition() + local; }

        void click (juce::Point<int> local, int button = 1)
        {
            const auto at = screen (local);
            run ({ "xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y) });
            QorUiTest::pump (60);
            run ({ "xdotool", "click", juce::String (button) });
            QorUiTest::pump (350);
        }

        // A vertical drag on a knob: up turns it up.
        void drag (juce::Point<int> local, int dy)
        {
            const auto at = screen (local);
            run ({ "xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y) });
            run ({ "xdotool", "mousedown", "1" });
            QorUiTest::pump (50);
            for (int step = 1; step <= 10; ++step)
            {
                run ({ "xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y + dy * step / 10) });
                QorUiTest::pump (20);
            }
            run ({ "xdotool", "mouseup", "1" });
            QorUiTest::pump (300);
        }

        void key (const juce::String& keys)
        {
            run ({ "xdotool", "key", "--delay", "40", keys });
            QorUiTest::pump (300);
        }

        void type (const juce::String& text)
        {
            run ({ "xdotool", "type", "--delay", "40", text });
            QorUiTest::pump (300);
        }

        juce::Image grab (const juce::String& name, juce::Rectangle<int> local = {})
        {
            if (local.isEmpty())
                local = editor->getLocalBounds();
            const auto area = local + editor->getScreenPosition();
            const auto file = QorUiTest::artefactDir ("end-to-end").getChildFile (name + ".png");
            file.deleteFile();
            const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                                  + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY());
            run ({ "import", "-window", "root", "-crop", geometry, file.getFullPathName() });
            return juce::ImageFileFormat::loadFrom (file);
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    // A parameter by the name the host shows for it.
    float value (juce::AudioPluginInstance& plugin, const char* name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p->getValue();
        ADD_FAILURE() << "no parameter " << name;
        return -1.0f;
    }

    // Pixels that differ clearly between two pictures of the same size.
    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return a.getWidth() * a.getHeight() + 1;
        int count = 0;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                if (std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue()) > 24)
                    ++count;
            }
        return count;
    }
}

TEST (HostEndToEnd, AUserSessionSurvivesTheHostSavingAndRestoring)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");
    if (! haveXdotool())
        QOR_SKIP_WINDOW_TEST ("needs xdotool");

    auto plugin = QorHost::load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 256);

    const auto bar = L::topBar (L::windowWidth);
    auto window = std::make_unique<Window> (*plugin);
    ASSERT_NE (window->editor, nullptr);
    window->grab ("01-closed-panels");

    const auto tubeAtStart = value (*plugin, "TUBE");

    // The preset menu, then a preset picked from it (rows are 28 px high,
    // the first preset row under the folder header).
    window->click (bar.presetDisplay.rect().getCentre());
    window->grab ("02-preset-menu");
    window->click ({ 280, 212 });   // "Drums Big Rooms"
    const auto tubeOfPreset = value (*plugin, "TUBE");
    EXPECT_NE (tubeOfPreset, tubeAtStart);

    // Turn two knobs.
    window->drag (L::tubeMixKnob.rect().getCentre(), -60);
    window->drag (L::inputGainKnob.rect().getCentre(), 40);
    const auto tubeTurned = value (*plugin, "TUBE");
    const auto inputTurned = value (*plugin, "Input");
    EXPECT_GT (tubeTurned, tubeOfPreset);
    window->grab ("03-turned");

    // Compare with slot B (still the start-up settings), then back to A.
    window->click (bar.slotB.rect().getCentre());
    EXPECT_FLOAT_EQ (value (*plugin, "TUBE"), tubeAtStart);
    window->grab ("04-slot-b");
    window->click (bar.slotA.rect().getCentre());
    EXPECT_FLOAT_EQ (value (*plugin, "TUBE"), tubeTurned);
    EXPECT_FLOAT_EQ (value (*plugin, "Input"), inputTurned);

    // Save it as a user preset: the save row sits at the end of the menu.
    window->click (bar.presetDisplay.rect().getCentre());
    const auto overList = window->screen ({ 280, 200 });
    run ({ "xdotool", "mousemove", "--sync", juce::String (overList.x), juce::String (overList.y) });
    for (int notch = 0; notch < 30; ++notch)
        run ({ "xdotool", "click", "5" });
    QorUiTest::pump (300);
    window->grab ("05-menu-end");
    window->click ({ 230, 296 });   // "Save Preset"
    window->grab ("06-save-dialog");
    window->key ("ctrl+a");
    window->type ("E2E Mine");
    window->key ("Return");
    const auto saved = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                           .getChildFile ("Kelvane/Qor/Presets/User/E2E Mine.kel");
    EXPECT_TRUE (saved.existsAsFile()) << saved.getFullPathName();
    window->grab ("07-saved");

    // The panels and bypass, for the pictures: the logo opens the
    // information panel, I the side panel, G the advanced one.
    window->click (L::infoPanelHitbox.rect().getCentre());
    window->grab ("08-information-panel");
    window->click (L::infoPanelHitbox.rect().getCentre());
    window->click ({ 600, 360 });   // an empty spot: the window takes the keyboard
    window->key ("i");
    window->grab ("09-side-panel");
    window->key ("g");
    window->grab ("10-advanced-panel");
    window->key ("g");
    window->key ("i");
    window->click (bar.bypass.rect().getCentre());
    EXPECT_GT (value (*plugin, "Bypass"), 0.5f);
    window->grab ("11-bypass");
    window->click (bar.bypass.rect().getCentre());
    EXPECT_LT (value (*plugin, "Bypass"), 0.5f);

    // End on slot B, so that the restore has to bring the highlight back.
    window->click (bar.slotB.rect().getCentre());
    const auto topBar = juce::Rectangle<int> (0, 0, L::windowWidth, 60);
    const auto barBefore = window->grab ("12-before-closing", topBar);
    std::vector<float> values;
    for (auto* p : plugin->getParameters())
        values.push_back (p->getValue());

    // The host closes the window, saves the project, and opens it again in a
    // new instance.
    window.reset();
    const auto state = QorHost::componentState (*plugin);
    ASSERT_GT (state.getSize(), 0u);
    auto restored = QorHost::load (48000.0, 256);
    ASSERT_NE (restored, nullptr);
    QorHost::restoreComponentState (*restored, state);
    restored->prepareToPlay (48000.0, 256);
    QorUiTest::pump (200);

    auto& params = restored->getParameters();
    ASSERT_EQ ((size_t) params.size(), values.size());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_FLOAT_EQ (params[i]->getValue(), values[(size_t) i]) << params[i]->getName (100);

    auto xml = QorHost::pluginStateXml (*restored);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("User/E2E Mine")) << "slot A keeps the saved preset's name";

    window = std::make_unique<Window> (*restored);
    ASSERT_NE (window->editor, nullptr);
    const auto barAfter = window->grab ("13-reopened", topBar);
    window->grab ("14-reopened-window");
    EXPECT_LT (differingPixels (barBefore, barAfter), 40) << "the display and the A/B highlight came back";

    // Back on A, the saved preset shows without a changed mark.
    window->click (bar.slotA.rect().getCentre());
    EXPECT_FLOAT_EQ (value (*restored, "TUBE"), tubeTurned);
    window->grab ("15-slot-a-restored");

    window.reset();
    restored->releaseResources();
    restored.reset();
    plugin->releaseResources();
    plugin.reset();
    QorUiTest::pump (50);
}
