#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/MorrowvaleQORAudioProcessorEditor.h"
#include "engine/MorrowvaleQORAudioProcessor.h"

#include <memory>

// Opening the window: construct the editor on a live processor and paint it
// once at 1x, as a host does when the user opens the plug-in. The first
// opening of a process decodes the background and makes the typefaces; the
// benchmark measures the openings after it.
namespace
{
    void openWindow (benchmark::State& state)
    {
        auto processor = std::make_unique<MorrowvaleQORAudioProcessor>();
        {
            MorrowvaleQORAudioProcessorEditor first (*processor);
            benchmark::DoNotOptimize (first.createComponentSnapshot (first.getLocalBounds(), true, 1.0f));
        }

        for (auto _ : state)
        {
            auto editor = std::make_unique<MorrowvaleQORAudioProcessorEditor> (*processor);
            auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            benchmark::DoNotOptimize (image);
            editor.reset();
        }
    }
}

BENCHMARK (openWindow)->Unit (benchmark::kMillisecond)->Repetitions (9)->ReportAggregatesOnly (true);

// One frame of the meter as the window redraws it while audio plays: the
// background under the meter's bounds and the meter on top. At the meter's
// 16 ms poll this runs at most about 60 times a second, so the per-frame time
// times 60 is the open window's drawing load at rest.
namespace
{
    void meterFrame (benchmark::State& state)
    {
        auto processor = std::make_unique<MorrowvaleQORAudioProcessor>();
        MorrowvaleQORAudioProcessorEditor editor (*processor);
        const auto area = editor.ledBar.getBounds();
        juce::Image frame (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        for (auto _ : state)
        {
            juce::Graphics g (frame);
            g.setOrigin (-area.getPosition());
            g.reduceClipRegion (area);
            editor.paintEntireComponent (g, true);
            benchmark::DoNotOptimize (frame);
        }
    }
}

BENCHMARK (meterFrame)->Unit (benchmark::kMicrosecond);
