#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/host/HostScreen.h"
#include "tests/support/UiTestUtils.h"

#include <atomic>
#include <cmath>
#include <thread>

#include <dlfcn.h>

// The window as a DAW shows it: the built Qor.vst3 loaded through JUCE's VST3
// hosting, its editor opened in a desktop window while audio runs and other
// threads automate parameters, then closed, several times over. Needs an X
// server (scripts/with-xvfb.sh).
namespace
{
    // A DAW keeps the X libraries loaded for its whole life. The JUCE
    // copies (this program's and the plug-in's) load libX11 themselves, and
    // when the last one to let go unloads it, its own bookkeeping of display
    // connections goes with it and the leak checker counts that bookkeeping
    // as lost. Keep the library loaded, as a host would (this program links
    // it too now, which does the same; the explicit hold keeps the test
    // independent of that).
    [[maybe_unused]] const bool keepX11Loaded = dlopen ("libX11.so.6", RTLD_NOW | RTLD_NODELETE) != nullptr;

    TEST (HostEditorWindow, OpensAndClosesWhileAudioAndAutomationRun)
    {
        if (! QorUiTest::haveDisplay())
            QOR_SKIP_WINDOW_TEST ("needs a display");

        auto plugin = QorHost::load (48000.0, 256);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->hasEditor());
        plugin->prepareToPlay (48000.0, 256);
        auto& params = plugin->getParameters();

        std::atomic<bool> running { true };
        std::atomic<int> blocks { 0 };
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            double phase = 0.0;
            while (running.load())
            {
                for (int i = 0; i < 256; ++i, phase += 0.06)
                    for (int ch = 0; ch < 2; ++ch)
                        buffer.setSample (ch, i, 0.5f * (float) std::sin (phase + ch));
                plugin->processBlock (buffer, midi);
                ++blocks;
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
            }
        });
        std::thread automation ([&]
        {
            juce::Random random (11);
            while (running.load())
            {
                params[random.nextInt (params.size())]->setValueNotifyingHost (random.nextFloat());
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        });

        const auto dir = QorUiTest::artefactDir ("host-editor");
        const auto area = juce::Rectangle<int> (20, 20, 752, 384);
        const auto empty = HostScreen::still (area);
        for (int round = 0; round < 5; ++round)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            EXPECT_EQ (editor->getWidth(), 752);
            EXPECT_EQ (editor->getHeight(), 384);
            editor->setTopLeftPosition (20, 20);
            editor->addToDesktop (0);
            editor->setVisible (true);

            // Open while the automation runs: the window shows, and changes
            // again as the plug-in draws what the automation does (it never
            // stills while that runs).
            juce::Image shown;
            EXPECT_TRUE (QorUiTest::pumpUntil ([&]
            {
                shown = HostScreen::grab (area);
                return shown.isValid() && ! HostScreen::same (shown, empty);
            })) << "round " << round << ": the window never showed";
            EXPECT_TRUE (QorUiTest::pumpUntil ([&]
            {
                const auto now = HostScreen::grab (area);
                return now.isValid() && ! HostScreen::same (now, shown) && ! HostScreen::same (now, empty);
            })) << "round " << round << ": the window never followed the automation";

            if (round == 0 || round == 4)
                EXPECT_TRUE (QorUiTest::writePng (HostScreen::grab (editor->getScreenBounds()), dir.getChildFile ("round-" + juce::String (round) + ".png")));

            // As a DAW closes it: the plug-in's view goes first, then the
            // window it was embedded in.
            editor.reset();
            EXPECT_TRUE (HostScreen::showsAgain (area, empty)) << "round " << round << ": the window stayed on the screen";
            QorUiTest::deliverQueued();
        }

        running.store (false);
        audio.join();
        automation.join();
        EXPECT_GT (blocks.load(), 0);

        plugin->releaseResources();
        plugin.reset();
        QorUiTest::deliverQueued();
    }
}
