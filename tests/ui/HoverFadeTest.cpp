#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/BarButton.h"
#include "ui/HoverFade.h"
#include "ui/InfoPanelToggleHitboxButton.h"

// Progress of a fade by the millisecond counter, including starts just
// before the counter wraps and starts that lie ahead of it.
TEST (HoverFade, ProgressBySignedDifference)
{
    struct Case { juce::uint32 start, now; float expected; };
    const Case cases[] {
        { 1000, 1000, 0.0f },
        { 1000, 1075, 0.5f },
        { 1000, 1150, 1.0f },
        { 1000, 5000, 1.0f },
        { 0xfffffff0u, 59u, 0.5f },       // 75 ms across the wrap
        { 0xffffff00u, 0x00000200u, 1.0f },
        { 1000, 990, 0.0f },               // a start ahead of the counter has not begun
        { 0x00000010u, 0xfffffff0u, 0.0f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (HoverFade::progress (c.start, c.now), c.expected) << c.start << " -> " << c.now;

    EXPECT_FLOAT_EQ (HoverFade::smoothstep (0.25f), 0.15625f);
    EXPECT_FLOAT_EQ (HoverFade::smoothstep (0.5f), 0.5f);
}

// The bar button and the information-panel hit box share the hover ramp:
// 150 ms from any start value on a smoothstep curve, half-way at 75 ms,
// stepped by their timers.
template <typename Widget>
class HoverRamp : public ::testing::Test
{
protected:
    static std::unique_ptr<Widget> make()
    {
        if constexpr (std::is_same_v<Widget, BarButton>)
            return std::make_unique<BarButton> ("b", juce::Font (juce::FontOptions{}.withHeight (14.0f)));
        else
            return std::make_unique<Widget> ("b");
    }
};

using HoverWidgets = ::testing::Types<BarButton, InfoPanelToggleHitboxButton>;
TYPED_TEST_SUITE (HoverRamp, HoverWidgets);

TYPED_TEST (HoverRamp, FollowsSmoothstepByTheMillisecondCounter)
{
    struct Case { float from, target; int ageMs; float expected; bool finished; };
    const Case cases[] {
        { 0.0f, 1.0f, 0, 0.0f, false },
        { 0.0f, 1.0f, 37, 0.156f, false },
        { 0.0f, 1.0f, 75, 0.5f, false },
        { 0.0f, 1.0f, 150, 1.0f, true },
        { 0.0f, 1.0f, 400, 1.0f, true },
        { 0.4f, 0.0f, 75, 0.2f, false },
        { 1.0f, 0.0f, 150, 0.0f, true },
        { 0.3f, 5.0f, 150, 1.0f, true },    // targets are clamped to 0..1
        { 0.6f, 1.0f, -40, 0.6f, false },   // a start ahead of the counter waits
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + juce::String (c.target) + " at " + juce::String (c.ageMs) + " ms");
        auto w = TestFixture::make();
        w->hoverAmount = c.from;
        w->animateHoverTo (c.target);
        EXPECT_TRUE (w->isTimerRunning());
        EXPECT_FLOAT_EQ (w->hoverFrom, c.from);

        w->hoverStartMs = juce::Time::getMillisecondCounter() - (juce::uint32) c.ageMs;
        w->timerCallback();
        // The counter may tick between setting the start and the step: a
        // millisecond moves the curve by at most 1 %.
        EXPECT_NEAR (w->hoverAmount, c.expected, 0.025f);
        EXPECT_EQ (w->isTimerRunning(), ! c.finished);
        if (c.finished)
        {
            EXPECT_FLOAT_EQ (w->hoverAmount, std::clamp (c.target, 0.0f, 1.0f));
        }
    }
}

// Entering runs the real timer up to 1 over 150 ms; leaving brings it back
// to 0 the same way, and the timer then stops. On a loaded machine the timer
// may step late, so every value seen is checked against the clock instead of
// being sampled at a set moment: the ramp moves one way only, never runs
// ahead of the curve for the time gone by, and ends no sooner than 150 ms.
TYPED_TEST (HoverRamp, EnterAndLeaveThroughTheTimer)
{
    auto w = TestFixture::make();
    w->setSize (60, 30);
    const auto e = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     w.get(), w.get(), juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);

    for (const float target : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (target > 0.5f ? "enter" : "leave");
        const float from = w->hoverAmount;
        const auto start = juce::Time::getMillisecondCounter();
        if (target > 0.5f)
            w->mouseEnter (e);
        else
            w->mouseExit (e);
        EXPECT_TRUE (w->isTimerRunning());

        // Progress towards the target, 0..1, so both directions read alike.
        const auto towards = [&] { return (w->hoverAmount - from) / (target - from); };
        float last = 0.0f, worstLead = 0.0f, worstBackstep = 0.0f;
        int steps = 0;
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] {
            const auto now = towards();
            // Read the clock after the value: the value was made no later.
            const auto allowed = HoverFade::smoothstep (HoverFade::progress (start, juce::Time::getMillisecondCounter()));
            worstLead = std::max (worstLead, now - allowed);
            worstBackstep = std::max (worstBackstep, last - now);
            steps += (now > last || now < last) ? 1 : 0;
            last = now;
            return ! w->isTimerRunning();
        }));
        EXPECT_GE (juce::Time::getMillisecondCounter() - start, 150u);
        EXPECT_FLOAT_EQ (w->hoverAmount, target);
        EXPECT_GE (steps, 1);
        // A millisecond's tick between the step and the read moves the curve
        // by at most 1 %.
        EXPECT_LE (worstLead, 0.02f);
        EXPECT_LE (worstBackstep, 0.0f);
    }
}

// A widget deleted mid-fade leaves no timer behind that could touch it.
TYPED_TEST (HoverRamp, DeletedMidFadeIsSafe)
{
    auto w = TestFixture::make();
    w->animateHoverTo (1.0f);
    w.reset();
    QorUiTest::pump (60);
}
