#include <benchmark/benchmark.h>

#include "editor/MorrowvaleQORAudioProcessorEditor.h"
#include "editor/PresetList.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/PresetManager.h"

#include <cstdlib>

namespace juce::detail { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

// The editor's preset list over a library of 2,000 user presets in nested
// folders (ten folders of ten sub-folders of twenty presets) next to the
// factory presets: a rebuild from disk, and the grouping the preset menu
// does on every opening, and opening the window's preset menu over that
// library (rows, content, callout box and its first picture). All run on the
// message thread, so each must stay well below what a user notices (100 ms).
namespace
{
    constexpr int folders = 10, subFolders = 10, presetsPerFolder = 20;

    struct Library
    {
        Library()
        {
            base.createDirectory();
            const auto user = config.getChildFile ("Kelvane/Qor/Presets/User");
            for (int f = 0; f < folders; ++f)
                for (int s = 0; s < subFolders; ++s)
                {
                    const auto folder = user.getChildFile ("Folder " + juce::String (f)).getChildFile ("Set " + juce::String (s));
                    folder.createDirectory();
                    for (int p = 0; p < presetsPerFolder; ++p)
                        folder.getChildFile ("Preset " + juce::String (p) + ".kel").replaceWithText ("<QORParamsV3_RESET/>");
                }
            manager = std::make_unique<PresetManager> (processor.valueTreeState, "Qor",
                                                       PresetEnvironment { config, base.getChildFile ("common"), {} });
        }

        ~Library()
        {
            manager.reset();
            base.deleteRecursively();
        }

        const juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("qor-bench-presets", {}, false);
        const juce::File config = base.getChildFile (".config");   // as a home folder holds it
        MorrowvaleQORAudioProcessor processor;
        std::unique_ptr<PresetManager> manager;
    };

    Library& library()
    {
        static Library instance;
        return instance;
    }

    void rebuildPresetList (benchmark::State& state)
    {
        PresetList list (library().manager.get());
        for (auto _ : state)
        {
            list.rebuildPresetList();
            benchmark::DoNotOptimize (list.presetEntries.data());
        }
        state.counters["entries"] = (double) list.presetEntries.size();
    }

    void groupPresetList (benchmark::State& state)
    {
        PresetList list (library().manager.get());
        list.rebuildPresetList();
        std::size_t groups = 0;
        for (auto _ : state)
        {
            const auto grouped = list.groupPresetList();
            groups = grouped.groups.size();
            benchmark::DoNotOptimize (grouped.groups.size());
        }
        state.counters["entries"] = (double) list.presetEntries.size();
        state.counters["groups"] = (double) groups;
    }
}

BENCHMARK (rebuildPresetList)->Unit (benchmark::kMillisecond);
BENCHMARK (groupPresetList)->Unit (benchmark::kMillisecond);

namespace
{
    // The window's processor finds its presets in the home folder's
    // configuration folder: while the processor is made, the home is the
    // benchmark's library, so no real home is read or written.
    struct ScopedHome
    {
        explicit ScopedHome (const juce::File& home)
        {
            if (const auto* old = std::getenv ("HOME"))
                previous = old;
            setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        }
        ~ScopedHome() { setenv ("HOME", previous.toRawUTF8(), 1); }
        juce::String previous;
    };

    void pumpMessages()
    {
        while (juce::detail::dispatchNextMessageOnSystemQueue (true)) {}
    }

    void openPresetMenu (benchmark::State& state)
    {
        std::unique_ptr<MorrowvaleQORAudioProcessor> processor;
        {
            const ScopedHome home (library().base);
            processor = std::make_unique<MorrowvaleQORAudioProcessor>();
        }
        auto editor = std::make_unique<MorrowvaleQORAudioProcessorEditor> (*processor);

        for (auto _ : state)
        {
            editor->showPresetMenu();
            auto* box = editor->presetCallout.getComponent();
            benchmark::DoNotOptimize (box->createComponentSnapshot (box->getLocalBounds(), true, 1.0f));

            state.PauseTiming();
            editor->closePresetMenu();
            pumpMessages();
            state.ResumeTiming();
        }
        state.counters["entries"] = (double) editor->presetEntries.size();

        editor.reset();
        pumpMessages();
        processor.reset();
    }

    // ">" from a slot whose preset is no longer listed, the costliest press:
    // the name is looked up, placed in the menu's order, and the preset after
    // that place loaded.
    void stepFromAPresetNoLongerListed (benchmark::State& state)
    {
        std::unique_ptr<MorrowvaleQORAudioProcessor> processor;
        {
            const ScopedHome home (library().base);
            processor = std::make_unique<MorrowvaleQORAudioProcessor>();
        }
        auto editor = std::make_unique<MorrowvaleQORAudioProcessorEditor> (*processor);
        const juce::String gone ("User/Folder 5/Set 5/Preset 10 Gone");

        for (auto _ : state)
        {
            state.PauseTiming();
            processor->setSlotPresetName (0, gone);
            editor->slotMirror[0].name = gone;
            state.ResumeTiming();

            editor->stepPreset (1);
            benchmark::DoNotOptimize (processor->getSlotPresetName (0));
        }
        state.counters["entries"] = (double) editor->presetEntries.size();

        editor.reset();
        pumpMessages();
        processor.reset();
    }
}

BENCHMARK (openPresetMenu)->Unit (benchmark::kMillisecond);
BENCHMARK (stepFromAPresetNoLongerListed)->Unit (benchmark::kMillisecond);
