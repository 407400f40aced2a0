#include "tests/editor/EditorFixture.h"

#include "editor/EditorLayout.h"
#include "tests/editor/WindowTestSupport.h"

#include <atomic>
#include <cmath>
#include <thread>

#include <sys/resource.h>

// The window on a real desktop (these need an X server: run them through
// scripts/with-xvfb.sh).
namespace
{
    using QorWindowTest::OnDesktop;
    using QorWindowTest::click;

    // Sits on top of everything and records what the window repaints: its
    // paint clip is exactly the region being redrawn.
    // CPU seconds the calling thread has used so far.
    double threadCpuSeconds()
    {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
               + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    }

    struct RepaintProbe : juce::Component
    {
        RepaintProbe() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics& g) override { if (recording) regions.add (g.getClipBounds()); }
        bool recording = false;
        juce::Array<juce::Rectangle<int>> regions;
    };
}

// Opening never takes the host's keyboard; a click on the window does, also
// a click on a knob, so shortcuts work inside a host's window.
TEST_F (EditorFixture, TakesTheKeyboardOnlyWhenClicked)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    auto& e = open();
    OnDesktop shown (e);
    EXPECT_FALSE (e.hasKeyboardFocus (true));

    click (e, { 300, 340 });
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }));

    juce::TextEditor elsewhere;
    elsewhere.setBounds (0, 0, 100, 24);
    OnDesktop other (elsewhere);
    elsewhere.grabKeyboardFocus();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return elsewhere.hasKeyboardFocus (false); }));

    click (e, EditorLayout::tubeMixKnob.rect().getCentre());
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }));
}

// Host automation brings the overlays forward all the time; a field in an
// open dialog keeps the keyboard through that, or typed keys would go to the
// window's shortcuts.
TEST_F (EditorFixture, RaisingOverlaysLeavesAFocusedDialogFieldAlone)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    auto& e = open();
    OnDesktop shown (e);
    click (e, { 300, 340 });   // the window has the system's focus from here on
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }));

    juce::Component host;
    juce::TextEditor field;
    host.setWantsKeyboardFocus (true);
    host.addAndMakeVisible (field);
    field.setBounds (100, 100, 200, 24);
    e.addAndMakeVisible (host);
    e.registerDialogHost (&host);
    EXPECT_EQ (host.getBounds(), e.getLocalBounds());
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return host.hasKeyboardFocus (true); }));

    // Let the focus events of the system settle before typing starts.
    QorUiTest::pump (300);
    field.grabKeyboardFocus();
    QorUiTest::pump (300);
    field.grabKeyboardFocus();
    ASSERT_TRUE (field.hasKeyboardFocus (false));

    // Each step runs to its end before the check, with no system events in
    // between: whatever moved the focus was the window itself.
    auto stillTyping = [&] (const char* after)
    {
        EXPECT_TRUE (field.hasKeyboardFocus (false)) << after;
    };
    setReal (ParamIds::clipMode, 2.0f);
    setReal (ParamIds::bypassOn, 1.0f);
    e.handleAsyncUpdate();
    stillTyping ("host automation");
    e.changeListenerCallback (static_cast<juce::ChangeBroadcaster*> (processor.get()));
    stillTyping ("a change message");
    e.raiseOverlays();
    stillTyping ("raising the overlays");
    e.resized();
    stillTyping ("a new layout");
    e.flashButton (e.slotAButton, 0.4f);
    stillTyping ("a button flash");
    EXPECT_EQ (e.getIndexOfChildComponent (&host), e.getNumChildComponents() - 1);

    e.unregisterDialogHost (&host);
    e.removeChildComponent (&host);
    EXPECT_EQ (e.openDialogCount.load(), 0);
    e.unregisterDialogHost (&host);
    EXPECT_EQ (e.openDialogCount.load(), 0);
}

// At rest, with audio running, only the meter redraws, and only inside its
// own bounds. Also reports the window's cost on the message thread.
TEST_F (EditorFixture, AtRestOnlyTheMeterRepaints)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    processor->prepareToPlay (48000.0, 256);
    std::atomic<bool> running { true };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        double phase = 0.0;
        while (running.load())
        {
            for (int i = 0; i < 256; ++i, phase += 2.0 * juce::MathConstants<double>::pi * 440.0 / 48000.0)
                for (int ch = 0; ch < 2; ++ch)   // a tone swelling once a second keeps the meter moving
                    buffer.setSample (ch, i, 0.5f * (float) ((0.55 + 0.45 * std::sin (phase / 440.0)) * std::sin (phase)));
            processor->processBlock (buffer, midi);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    });

    // The message thread's own cost of pumping, without a window.
    QorUiTest::pump (200);
    auto before = threadCpuSeconds();
    QorUiTest::pump (2000);
    const auto withoutWindow = threadCpuSeconds() - before;

    auto& e = open();
    RepaintProbe probe;
    probe.setBounds (e.getLocalBounds());
    e.addAndMakeVisible (probe);
    OnDesktop shown (e);

    QorUiTest::pump (800);   // the meter rises and settles
    probe.recording = true;
    before = threadCpuSeconds();
    QorUiTest::pump (2000);
    const auto withWindow = threadCpuSeconds() - before;
    probe.recording = false;
    running = false;
    audio.join();

    const auto percent = 100.0 * (withWindow - withoutWindow) / 2.0;
    std::printf ("open window at rest: %.2f %% of a core on the message thread (%d repaints)\n",
                 percent, probe.regions.size());
    RecordProperty ("idleCpuPercent", juce::String (percent, 2).toStdString());

    EXPECT_FALSE (probe.regions.isEmpty());
    for (const auto& region : probe.regions)
        EXPECT_TRUE (e.ledBar.getBounds().contains (region)) << region.toString();
}

// Closing a window cancels its own fades only: the desktop's animator is
// shared by every plug-in window in the process.
TEST_F (EditorFixture, ClosingLeavesOtherWindowsAnimationsRunning)
{
    juce::Component otherWindowsMenu;
    otherWindowsMenu.setBounds (0, 0, 50, 50);
    auto& shared = juce::Desktop::getInstance().getAnimator();
    shared.fadeIn (&otherWindowsMenu, 2000);
    ASSERT_TRUE (shared.isAnimating (&otherWindowsMenu));

    auto& e = open();
    e.toggleInfoPanel();
    EXPECT_TRUE (e.animator.isAnimating());
    editor.reset();

    EXPECT_TRUE (shared.isAnimating (&otherWindowsMenu));
    shared.cancelAnimation (&otherWindowsMenu, false);
}
