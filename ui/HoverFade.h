#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdint>

// The hover fade shared by the bar button and the information-panel hit box:
// 150 ms on a smoothstep curve, stepped by a 16 ms timer and timed with the
// millisecond counter. Times are compared as a signed difference, so the
// counter's wrap-around after 49.7 days is harmless and a start time that
// lies "ahead" of the counter reads as not started yet.
namespace HoverFade
{
    constexpr int durationMs = 150;
    constexpr int tickMs = 16;

    // 0..1: how far a fade that began at startMs has got by nowMs.
    inline float progress (juce::uint32 startMs, juce::uint32 nowMs) noexcept
    {
        const auto elapsed = static_cast<std::int32_t> (nowMs - startMs);
        return std::clamp (static_cast<float> (elapsed) / static_cast<float> (durationMs), 0.0f, 1.0f);
    }

    inline float smoothstep (float t) noexcept { return t * t * (3.0f - 2.0f * t); }

    // One timer step: the amount at nowMs of a fade from 'from' to 'target'.
    // Returns true when the fade has finished and its timer can stop.
    inline bool step (float& amount, float from, float target, juce::uint32 startMs, juce::uint32 nowMs) noexcept
    {
        const float t = progress (startMs, nowMs);
        amount = from + (target - from) * smoothstep (t);
        return t >= 1.0f;
    }
}

// A button with the hover fade: the hover amount its painting reads, and the
// 150 ms animation towards a new target that restarts from wherever the
// amount is. The 16 ms timer runs only while a fade does, and dies with the
// button.
template <typename ButtonBase>
class HoverFading : public ButtonBase,
                    public juce::Timer
{
public:
    using ButtonBase::ButtonBase;
    ~HoverFading() override { stopTimer(); }

    float hoverAmount = 0.0f;
    float hoverFrom = 0.0f;
    float hoverTarget = 0.0f;
    juce::uint32 hoverStartMs = 0;

    void animateHoverTo (float target)
    {
        hoverFrom = hoverAmount;
        hoverTarget = std::clamp (target, 0.0f, 1.0f);
        hoverStartMs = juce::Time::getMillisecondCounter();
        startTimer (HoverFade::tickMs);
    }

    void timerCallback() override
    {
        if (HoverFade::step (hoverAmount, hoverFrom, hoverTarget, hoverStartMs, juce::Time::getMillisecondCounter()))
            stopTimer();
        this->repaint();
    }
};
