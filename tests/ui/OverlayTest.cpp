#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "tests/ui/MouseTestWindow.h"
#include "ui/EphemeralOverlay.h"
#include "ui/InfoPanelClickAwayOverlay.h"

#include <functional>

namespace
{
    // Runs the fade tick by tick as its timer would, recording the opacity
    // after each tick, until the timer stops.
    struct FadeRun
    {
        std::vector<float> alphas;
        int peaks = 0;   // ticks that reached the peak
        bool visibleAtEnd = false;
    };

    FadeRun runFade (EphemeralOverlay& o, int maxTicks = 1000)
    {
        FadeRun run;
        const float peak = (float) juce::roundToInt (o.peakAlpha * 255.0f) / 255.0f;
        while (o.isTimerRunning() && (int) run.alphas.size() < maxTicks)
        {
            o.timerCallback();
            run.alphas.push_back (o.getAlpha());
            if (std::abs (o.getAlpha() - peak) < 1.0e-6f)
                ++run.peaks;
        }
        run.visibleAtEnd = o.isVisible();
        return run;
    }
}

// The fades the editor uses, tick by tick: flashes with one or more pulses,
// the veil that holds at its peak, a fade from where the overlay is, and an
// instant fade-in.
TEST (EphemeralOverlay, FadeTable)
{
    struct Case
    {
        const char* name;
        std::function<void (EphemeralOverlay&)> start;
        int pulses;        // times the peak is reached
        int ticks;         // until the timer stops
        bool visibleAtEnd;
        float finalAlpha;
    };

    auto flash = [] (int flashes, int inMs, int outMs, float peak, bool hold) {
        return [=] (EphemeralOverlay& o) {
            o.flashesLeft = flashes;
            o.fadeInMs = inMs;
            o.fadeOutMs = outMs;
            o.peakAlpha = peak;
            o.holdAtPeak = hold;
            o.startFlash();
        };
    };

    // 60 ms in at 1/60 s per tick is 4 ticks, 260 ms out is 16.
    const std::vector<Case> cases {
        { "two pulses", flash (2, 60, 260, 0.4f, false), 2, 40, false, 0.0f },
        { "one pulse", flash (1, 60, 260, 0.4f, false), 1, 20, false, 0.0f },
        { "no count still pulses once", flash (0, 60, 260, 0.4f, false), 1, 20, false, 0.0f },
        { "peak clamped", flash (1, 60, 260, 3.0f, false), 1, 20, false, 0.0f },
        { "hold at peak", flash (3, 60, 260, 0.4f, true), 1, 4, true, 0.4f },
        { "instant fade-in", flash (1, 0, 50, 0.5f, false), 1, 4, false, 0.0f },
        { "veil on from where it is", [] (EphemeralOverlay& o) {
              o.setAlpha (0.4f); o.setVisible (true);
              o.holdAtPeak = true; o.fadeInMs = 150; o.fadeOutMs = 0; o.peakAlpha = 0.8f;
              o.phaseStartAlpha = o.getAlpha(); o.elapsedSeconds = 0.0f; o.fadingOut = 0;
              o.startTimer (EphemeralOverlay::tickMs); }, 1, 9, true, 0.8f },
        { "veil off from where it is", [] (EphemeralOverlay& o) {
              o.setAlpha (0.8f); o.setVisible (true);
              o.holdAtPeak = true; o.fadeOutMs = 150; o.phaseStartAlpha = o.getAlpha(); o.elapsedSeconds = 0.0f; o.fadingOut = 1;
              o.startTimer (EphemeralOverlay::tickMs); }, 0, 9, false, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EphemeralOverlay o;
        o.setSize (50, 20);
        c.start (o);
        const auto run = runFade (o);

        EXPECT_EQ (run.peaks, c.pulses);
        EXPECT_EQ ((int) run.alphas.size(), c.ticks);
        EXPECT_EQ (run.visibleAtEnd, c.visibleAtEnd);
        EXPECT_NEAR (o.getAlpha(), c.finalAlpha, 0.5f / 255.0f);
        EXPECT_LE (o.peakAlpha, 1.0f);

        // Opacities are whole 1/255 steps and never leave 0..1.
        for (auto a : run.alphas)
        {
            EXPECT_GE (a, 0.0f);
            EXPECT_LE (a, 1.0f);
            EXPECT_NEAR (a * 255.0f, std::round (a * 255.0f), 1.0e-3f);
        }
    }
}

// A flash over a pulse in progress starts again from nothing; the overlay
// shows in front of its siblings.
TEST (EphemeralOverlay, RestartsFromNothing)
{
    juce::Component parent;
    parent.setSize (100, 100);
    EphemeralOverlay o;
    juce::Component sibling;
    parent.addChildComponent (o);
    parent.addAndMakeVisible (sibling);
    ASSERT_EQ (parent.getIndexOfChildComponent (&o), 0);

    o.flashesLeft = 1;
    o.fadeInMs = 60;
    o.peakAlpha = 0.4f;
    o.startFlash();
    for (int i = 0; i < 6; ++i)
        o.timerCallback();
    EXPECT_EQ (o.fadingOut, 1);

    o.startFlash();
    EXPECT_EQ (o.getAlpha(), 0.0f);
    EXPECT_EQ (o.fadingOut, 0);
    EXPECT_EQ (o.elapsedSeconds, 0.0f);
    EXPECT_TRUE (o.isVisible());
    EXPECT_EQ (parent.getIndexOfChildComponent (&o), 1);
    o.timerCallback();
    EXPECT_NEAR (o.getAlpha(), 0.4f / 3.6f, 1.0f / 255.0f) << "one tick of a 60 ms fade-in";
}

// Through the real timer: a flash runs its course and hides itself; an
// overlay deleted mid-flash leaves nothing running.
TEST (EphemeralOverlay, RunsOnItsTimerAndDiesSafely)
{
    EphemeralOverlay o;
    o.flashesLeft = 1;
    o.fadeInMs = 60;
    o.fadeOutMs = 100;
    o.startFlash();
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return ! o.isTimerRunning(); }));
    EXPECT_FALSE (o.isVisible());

    auto doomed = std::make_unique<EphemeralOverlay>();
    doomed->flashesLeft = 3;
    doomed->startFlash();
    doomed.reset();
    QorUiTest::pump (60);
}

// The fill: the chosen corners rounded, square otherwise, in the fill colour
// (whose own alpha counts as well as the overlay's opacity).
TEST (EphemeralOverlay, PaintsItsShape)
{
    struct Case { float corner; bool tl, tr, bl, br; bool roundTL, roundBR; };
    const Case cases[] {
        { 12.0f, true, true, true, true, true, true },
        { 12.0f, true, false, false, false, true, false },
        { 12.0f, false, false, false, false, false, false },
        { 0.0f, true, true, true, true, false, false },
    };
    for (const auto& c : cases)
    {
        EphemeralOverlay o;
        o.setSize (40, 24);
        o.cornerSize = c.corner;
        o.roundTopLeft = c.tl;
        o.roundTopRight = c.tr;
        o.roundBottomLeft = c.bl;
        o.roundBottomRight = c.br;
        o.fillColour = juce::Colour (0xff20a040);

        juce::Image image (juce::Image::ARGB, 40, 24, true);
        juce::Graphics g (image);
        o.paint (g);
        // Path edges may lose a step or two of coverage at the far side.
        EXPECT_NEAR (image.getPixelAt (0, 0).getAlpha(), c.roundTL ? 0 : 255, 2);
        EXPECT_NEAR (image.getPixelAt (39, 23).getAlpha(), c.roundBR ? 0 : 255, 2);
        EXPECT_EQ (image.getPixelAt (20, 12).getARGB(), 0xff20a040u);
    }

    EphemeralOverlay o;
    EXPECT_EQ (o.fillColour.getARGB(), 0x33ffffffu);
    EXPECT_FALSE (o.isVisible());
    EXPECT_EQ (o.getAlpha(), 0.0f);
}

// Clicks go through a visible overlay to what lies beneath it, and it never
// takes the focus.
TEST (EphemeralOverlay, ClicksPassThrough)
{
    juce::Component parent;
    parent.setSize (100, 100);
    parent.setVisible (true);
    juce::TextButton beneath;
    beneath.setBounds (10, 10, 80, 80);
    parent.addAndMakeVisible (beneath);
    EphemeralOverlay o;
    o.setBounds (0, 0, 100, 100);
    parent.addChildComponent (o);
    o.startFlash();
    o.setAlpha (0.8f);

    EXPECT_EQ (parent.getComponentAt (50, 50), &beneath);
    EXPECT_EQ (parent.getComponentAt (5, 5), &parent);
    EXPECT_FALSE (o.getWantsKeyboardFocus());
    EXPECT_FALSE (o.getMouseClickGrabsKeyboardFocus());
}

// Through a real window: a click over a showing overlay reaches the button
// beneath, and the focused text field keeps the focus.
TEST (EphemeralOverlay, ClicksPassThroughInAWindow)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    MouseTestWindow w;
    juce::TextButton beneath;
    beneath.setBounds (10, 60, 180, 50);
    w.addAndMakeVisible (beneath);
    int clicks = 0;
    beneath.onClick = [&] { ++clicks; };
    EphemeralOverlay o;
    o.setBounds (w.getLocalBounds());
    w.addChildComponent (o);
    o.holdAtPeak = true;
    o.peakAlpha = 0.8f;
    o.startFlash();
    beneath.setMouseClickGrabsKeyboardFocus (false);
    ASSERT_TRUE (w.open());

    w.press ({ 100.0f, 85.0f }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (w.field.hasKeyboardFocus (false));
}

// The click catcher answers every press, with any button, exactly once, and
// a press on it never moves the keyboard focus. A callback that deletes the
// catcher is safe.
TEST (InfoPanelClickAwayOverlay, CallsBackOncePerPress)
{
    InfoPanelClickAwayOverlay catcher;
    catcher.setSize (100, 100);
    int presses = 0;
    catcher.onMouseDown = [&] { ++presses; };

    for (auto button : { juce::ModifierKeys::leftButtonModifier, juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::middleButtonModifier })
    {
        const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f }, juce::ModifierKeys (button),
                                         1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &catcher, &catcher, juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                         juce::Time::getCurrentTime(), 1, false);
        catcher.mouseDown (e);
        catcher.mouseUp (e);
    }
    EXPECT_EQ (presses, 3);
    EXPECT_FALSE (catcher.isOpaque());
    EXPECT_FALSE (catcher.getWantsKeyboardFocus());
    EXPECT_FALSE (catcher.getMouseClickGrabsKeyboardFocus());

    catcher.onMouseDown = nullptr;
    const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     &catcher, &catcher, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
    catcher.mouseDown (e); // nothing set: nothing happens

    auto* doomed = new InfoPanelClickAwayOverlay();
    int ran = 0;
    doomed->onMouseDown = [&, doomed] { ++ran; delete doomed; };
    doomed->mouseDown (e);
    EXPECT_EQ (ran, 1);
}

TEST (InfoPanelClickAwayOverlay, KeepsTheFocusInAWindow)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    MouseTestWindow w;
    InfoPanelClickAwayOverlay catcher;
    catcher.setBounds (w.getLocalBounds());
    w.addAndMakeVisible (catcher);
    int presses = 0;
    catcher.onMouseDown = [&] { ++presses; };
    ASSERT_TRUE (w.open());

    w.press ({ 100.0f, 20.0f }, juce::ModifierKeys::leftButtonModifier);
    w.press ({ 100.0f, 90.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (presses, 2);
    EXPECT_TRUE (w.field.hasKeyboardFocus (false)) << "the catcher lies over the field yet the field keeps the focus";
}
