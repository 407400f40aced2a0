#pragma once

#include <gtest/gtest.h>

#include "editor/MorrowvaleQORAudioProcessorEditor.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "tests/support/ProcessorTestUtils.h"
#include "tests/support/UiTestUtils.h"

#include <memory>

// A processor with its window, built and torn down the way a host does it:
// the editor goes before the processor.
struct EditorFixture : ::testing::Test
{
    std::unique_ptr<MorrowvaleQORAudioProcessor> processor = std::make_unique<MorrowvaleQORAudioProcessor>();
    std::unique_ptr<MorrowvaleQORAudioProcessorEditor> editor;

    MorrowvaleQORAudioProcessorEditor& open()
    {
        editor.reset();
        editor = std::make_unique<MorrowvaleQORAudioProcessorEditor> (*processor);
        return *editor;
    }

    void TearDown() override
    {
        editor.reset();
        QorUiTest::pump (5);
        processor.reset();
    }

    juce::RangedAudioParameter& param (const char* id) { return *processor->valueTreeState.getParameter (id); }

    void setReal (const char* id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    // Runs the window's pending work: what is queued now, and the flags its
    // poll timer has still to pick up.
    void settle()
    {
        EXPECT_TRUE (QorUiTest::pumpUntil ([this] { return editor == nullptr || ! flagsPending (*editor); })) << "the window's poll never ran";
        EXPECT_TRUE (QorUiTest::deliverQueued());
    }

    // Nothing in the window is moving: no panel sliding, no veil or flash
    // fading. Pictures are taken then, and claims about where things ended.
    static bool still (const MorrowvaleQORAudioProcessorEditor& e)
    {
        return ! e.animator.isAnimating() && ! e.bypassOverlay.isTimerRunning()
               && ! e.presetFlashOverlay.isTimerRunning() && ! e.buttonFlashOverlay.isTimerRunning();
    }

    static bool flagsPending (const MorrowvaleQORAudioProcessorEditor& e)
    {
        return e.presetDisplayPending.load() || e.bypassPending.load() || e.trafoPending.load() || e.clipModePending.load();
    }

    static juce::String trimmed (const juce::Button& b) { return b.getButtonText().trim(); }
};
