#include <gtest/gtest.h>

#include "editor/EditorLayout.h"
#include "tests/host/HostFixture.h"
#include "tests/host/HostScreen.h"
#include "tests/support/UiTestUtils.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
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

    // What an action is expected to show: a window that changes, or one
    // that only has to have handled it (a click on a bare spot, a key that
    // selects what is selected already).
    enum class Shows { change, nothingNew };

    // Every step waits for what it needs: the window's picture changed and
    // still, a parameter the host reads, a file. The pictures a step leads to
    // are the ones kept in artefacts/end-to-end.
    struct Window
    {
        explicit Window (juce::AudioPluginInstance& plugin) : editor (plugin.createEditorIfNeeded())
        {
            if (editor == nullptr)
                return;
            editor->setTopLeftPosition (20, 20);
            area = editor->getBounds();
            empty = HostScreen::still (area);
            editor->addToDesktop (0);
            editor->setVisible (true);
            opened = HostScreen::changedFrom (area, empty);
        }

        // Closed as a host closes it; gone once the screen shows what it
        // showed before the window opened.
        ~Window()
        {
            if (editor == nullptr)
                return;
            editor.reset();
            EXPECT_TRUE (HostScreen::showsAgain (area, empty)) << "the window stayed on the screen";
            QorUiTest::deliverQueued();
        }

        juce::Point<int> screen (juce::Point<int> local) const { return area.getPosition() + local; }

        // The pointer over a point of the window, once the window has
        // answered the move (a hover fades in): the picture before an action
        // there.
        juce::Image pointAt (juce::Point<int> local)
        {
            moveTo (screen (local));
            return HostScreen::still (area);
        }

        // xdotool's --sync waits for the pointer to move, and a move to where
        // it is already never comes.
        void moveTo (juce::Point<int> at)
        {
            if (at != pointer)
                run ({ "xdotool", "mousemove", "--sync", juce::String (at.x), juce::String (at.y) });
            pointer = at;
        }

        // The window's picture once it shows what the events sent since
        // `before` led to.
        juce::Image answer (const juce::Image& before, Shows shows)
        {
            auto after = shows == Shows::change ? HostScreen::changedFrom (area, before) : HostScreen::still (area);
            EXPECT_TRUE (after.isValid()) << (shows == Shows::change ? "the window never showed the change" : "the window never stilled");
            return after;
        }

        juce::Image click (juce::Point<int> local, Shows shows = Shows::change)
        {
            const auto before = pointAt (local);
            run ({ "xdotool", "click", "1" });
            return answer (before, shows);
        }

        // A vertical drag on a knob (up turns it up), done once the host has
        // seen the knob's gesture end: the last of the drag was handled.
        void drag (juce::Point<int> local, int dy, juce::AudioProcessorParameter& knob)
        {
            struct GestureEnds : juce::AudioProcessorParameter::Listener
            {
                void parameterValueChanged (int, float) override {}
                void parameterGestureChanged (int, bool starting) override
                {
                    if (! starting)
                        ++count;
                }
                std::atomic<int> count { 0 };
            } ends;
            knob.addListener (&ends);

            const auto at = screen (local);
            pointAt (local);
            run ({ "xdotool", "mousedown", "1" });
            HostScreen::drain();
            for (int step = 1; step <= 10; ++step)
            {
                moveTo (at + juce::Point<int> (0, dy * step / 10));
                HostScreen::drain();
            }
            run ({ "xdotool", "mouseup", "1" });
            EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return ends.count.load() > 0; })) << "the drag's gesture never ended";
            knob.removeListener (&ends);
            EXPECT_TRUE (HostScreen::still (area).isValid());
        }

        juce::Image key (const juce::String& keys, Shows shows = Shows::change)
        {
            const auto before = HostScreen::still (area);
            run ({ "xdotool", "key", "--delay", "40", keys });
            return answer (before, shows);
        }

        juce::Image type (const juce::String& text)
        {
            const auto before = HostScreen::still (area);
            run ({ "xdotool", "type", "--delay", "40", text });
            return answer (before, Shows::change);
        }

        // The still picture of the window (or a part of it), kept under the
        // name.
        juce::Image grab (const juce::String& name, juce::Rectangle<int> local = {})
        {
            if (local.isEmpty())
                local = area.withZeroOrigin();
            return keep (name, HostScreen::still (local + area.getPosition()));
        }

        static juce::Image keep (const juce::String& name, const juce::Image& picture)
        {
            EXPECT_TRUE (picture.isValid()) << name;
            if (picture.isValid())
                QorUiTest::writePng (picture, QorUiTest::artefactDir ("end-to-end").getChildFile (name + ".png"));
            return picture;
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
        juce::Rectangle<int> area;
        juce::Image empty, opened;
        static inline juce::Point<int> pointer { -1, -1 };   // the screen's, kept across windows
    };

    // A parameter by the name the host shows for it.
    juce::AudioProcessorParameter* byName (juce::AudioPluginInstance& plugin, const char* name)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                return p;
        ADD_FAILURE() << "no parameter " << name;
        return nullptr;
    }

    // Equal as EXPECT_FLOAT_EQ counts it.
    bool floatEq (float a, float b)
    {
        return ::testing::internal::FloatingPoint<float> (a).AlmostEquals (::testing::internal::FloatingPoint<float> (b));
    }

    // True when a top-bar button's text is drawn light (the button is
    // highlighted): its brightest pixel is near white. Unlit text is dark.
    bool lit (const juce::Image& picture, juce::Rectangle<int> button)
    {
        float brightest = 0.0f;
        for (int y = button.getY(); y < button.getBottom(); ++y)
            for (int x = button.getX(); x < button.getRight(); ++x)
                brightest = std::max (brightest, picture.getPixelAt (x, y).getBrightness());
        return brightest > 0.8f;
    }

    // What a preset file gives a parameter.
    double presetValue (const juce::File& file, const juce::String& id)
    {
        if (const auto xml = juce::parseXML (file))
            if (auto* row = xml->getChildByAttribute ("id", id))
                return row->getDoubleAttribute ("value", -1.0);
        return -1.0;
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
    auto* tube = byName (*plugin, "TUBE");
    auto* input = byName (*plugin, "Input");
    auto* bypass = byName (*plugin, "Bypass");
    ASSERT_TRUE (tube != nullptr && input != nullptr && bypass != nullptr);

    // Some of what the plug-in sets reaches the host through the host's own
    // queue: a value is read once the host has it.
    const auto hostReads = [] (auto condition) { QorUiTest::pumpUntil (condition); };

    const auto bar = L::topBar (L::windowWidth);
    auto window = std::make_unique<Window> (*plugin);
    ASSERT_NE (window->editor, nullptr);
    ASSERT_TRUE (window->opened.isValid()) << "the window never showed";
    Window::keep ("01-closed-panels", window->opened);

    const auto tubeAtStart = tube->getValue();

    // The preset menu, then a preset picked from it (rows are 28 px high,
    // the first preset row under the folder header).
    Window::keep ("02-preset-menu", window->click (bar.presetDisplay.rect().getCentre()));
    window->click ({ 280, 212 });   // "Drums Big Rooms"
    hostReads ([&] { return ! floatEq (tube->getValue(), tubeAtStart); });
    const auto tubeOfPreset = tube->getValue();
    const auto presets = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Kelvane/Qor/Presets");
    EXPECT_NEAR (tubeOfPreset, presetValue (presets.getChildFile ("Factory/Drums Big Rooms.kel"), "tubeMix") / 100.0, 1.0e-4);

    // Turn two knobs.
    window->drag (L::tubeMixKnob.rect().getCentre(), -60, *tube);
    window->drag (L::inputGainKnob.rect().getCentre(), 40, *input);
    const auto tubeTurned = tube->getValue();
    const auto inputTurned = input->getValue();
    EXPECT_GT (tubeTurned, tubeOfPreset);
    window->grab ("03-turned");

    // Compare with slot B (still the start-up settings), then back to A.
    Window::keep ("04-slot-b", window->click (bar.slotB.rect().getCentre()));
    hostReads ([&] { return floatEq (tube->getValue(), tubeAtStart); });
    EXPECT_FLOAT_EQ (tube->getValue(), tubeAtStart);
    window->click (bar.slotA.rect().getCentre());
    hostReads ([&] { return floatEq (tube->getValue(), tubeTurned) && floatEq (input->getValue(), inputTurned); });
    EXPECT_FLOAT_EQ (tube->getValue(), tubeTurned);
    EXPECT_FLOAT_EQ (input->getValue(), inputTurned);

    // Save it as a user preset: the save row sits at the end of the menu.
    window->click (bar.presetDisplay.rect().getCentre());
    const auto overList = window->pointAt ({ 280, 200 });
    run ({ "xdotool", "click", "--repeat", "30", "--delay", "10", "5" });   // 30 notches down
    Window::keep ("05-menu-end", window->answer (overList, Shows::change));
    Window::keep ("06-save-dialog", window->click ({ 230, 296 }));   // "Save Preset"
    window->key ("ctrl+a", Shows::nothingNew);   // the proposed name comes selected
    window->type ("E2E Mine");
    window->key ("Return");
    const auto saved = presets.getChildFile ("User/E2E Mine.kel");
    QorUiTest::pumpUntil ([&] { return saved.existsAsFile(); });
    EXPECT_TRUE (saved.existsAsFile()) << saved.getFullPathName();
    window->grab ("07-saved");

    // The panels and bypass, for the pictures: the logo opens the
    // information panel, I the side panel, G the advanced one.
    Window::keep ("08-information-panel", window->click (L::infoPanelHitbox.rect().getCentre()));
    window->click (L::infoPanelHitbox.rect().getCentre());
    window->click ({ 600, 360 }, Shows::nothingNew);   // an empty spot: the window takes the keyboard
    Window::keep ("09-side-panel", window->key ("i"));
    Window::keep ("10-advanced-panel", window->key ("g"));
    window->key ("g");
    window->key ("i");
    Window::keep ("11-bypass", window->click (bar.bypass.rect().getCentre()));
    hostReads ([&] { return bypass->getValue() > 0.5f; });
    EXPECT_GT (bypass->getValue(), 0.5f);
    window->click (bar.bypass.rect().getCentre());
    hostReads ([&] { return bypass->getValue() < 0.5f; });
    EXPECT_LT (bypass->getValue(), 0.5f);

    // End on slot B, so that the restore has to bring the highlight back.
    // The pointer then rests on an empty spot: the pictures compare what the
    // session holds, not the hover of the button under the pointer. A window
    // that opens under a pointer that does not move learns that it is there
    // only from the X server's crossing event, whose timing against the
    // window's first frames a busy machine decides.
    window->click (bar.slotB.rect().getCentre());
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return floatEq (tube->getValue(), tubeAtStart); })) << "slot B is active";
    window->pointAt ({ 600, 360 });
    const auto topBar = juce::Rectangle<int> (0, 0, L::windowWidth, 60);
    const auto barBefore = window->grab ("12-before-closing", topBar);
    EXPECT_TRUE (lit (barBefore, bar.slotB.rect()) && ! lit (barBefore, bar.slotA.rect())) << "B is highlighted";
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
    QorUiTest::deliverQueued();   // what the restore left the host to do

    auto& params = restored->getParameters();
    ASSERT_EQ ((size_t) params.size(), values.size());
    for (int i = 0; i < params.size(); ++i)
        EXPECT_FLOAT_EQ (params[i]->getValue(), values[(size_t) i]) << params[i]->getName (100);

    auto xml = QorHost::pluginStateXml (*restored);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->toString().contains ("User/E2E Mine")) << "slot A keeps the saved preset's name";

    window = std::make_unique<Window> (*restored);
    ASSERT_NE (window->editor, nullptr);
    ASSERT_TRUE (window->opened.isValid()) << "the window never showed";
    // The bar shows what it showed before, once the window has drawn it.
    juce::Image barAfter;
    QorUiTest::pumpUntil ([&]
    {
        HostScreen::drain();
        barAfter = HostScreen::grab (topBar + window->area.getPosition());
        return differingPixels (barBefore, barAfter) < 40;
    });
    Window::keep ("13-reopened", barAfter);
    window->grab ("14-reopened-window");
    EXPECT_LT (differingPixels (barBefore, barAfter), 40) << "the display and the A/B highlight came back";
    EXPECT_TRUE (lit (barAfter, bar.slotB.rect())) << "B is highlighted";
    EXPECT_FALSE (lit (barAfter, bar.slotA.rect())) << "A is not";

    // Back on A, the saved preset shows without a changed mark.
    auto* restoredTube = byName (*restored, "TUBE");
    ASSERT_NE (restoredTube, nullptr);
    Window::keep ("15-slot-a-restored", window->click (bar.slotA.rect().getCentre()));
    hostReads ([&] { return floatEq (restoredTube->getValue(), tubeTurned); });
    EXPECT_FLOAT_EQ (restoredTube->getValue(), tubeTurned);

    window.reset();
    restored->releaseResources();
    restored.reset();
    plugin->releaseResources();
    plugin.reset();
    QorUiTest::deliverQueued();
}
