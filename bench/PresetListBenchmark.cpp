#include <benchmark/benchmark.h>

#include "editor/PresetList.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/PresetManager.h"

// The editor's preset list over a library of 2,000 user presets in nested
// folders (ten folders of ten sub-folders of twenty presets) next to the
// factory presets: a rebuild from disk, and the grouping the preset menu
// does on every opening. Both run on the message thread, so each must stay
// well below what a user notices (100 ms).
namespace
{
    constexpr int folders = 10, subFolders = 10, presetsPerFolder = 20;

    struct Library
    {
        Library()
        {
            base.createDirectory();
            const auto user = base.getChildFile ("Kelvane/Qor/Presets/User");
            for (int f = 0; f < folders; ++f)
                for (int s = 0; s < subFolders; ++s)
                {
                    const auto folder = user.getChildFile ("Folder " + juce::String (f)).getChildFile ("Set " + juce::String (s));
                    folder.createDirectory();
                    for (int p = 0; p < presetsPerFolder; ++p)
                        folder.getChildFile ("Preset " + juce::String (p) + ".kel").replaceWithText ("<QORParamsV3_RESET/>");
                }
            manager = std::make_unique<PresetManager> (processor.valueTreeState, "Qor",
                                                       PresetEnvironment { base, base.getChildFile ("common"), {} });
        }

        ~Library()
        {
            manager.reset();
            base.deleteRecursively();
        }

        const juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                    .getNonexistentChildFile ("qor-bench-presets", {}, false);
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
