#pragma once

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/PresetManager.h"

#include <cstdio>
#include <cstdlib>

// What every fuzz target shares: one JUCE runtime for the process, and the
// invariant that no parameter is ever non-finite or outside its range.
namespace FuzzSupport
{
    // Fuzz targets end through exit() with their processors alive, so the
    // runtime is never shut down behind them.
    inline void initialiseJuce()
    {
        static auto* juce = new juce::ScopedJuceInitialiser_GUI();
        juce::ignoreUnused (juce);
    }

    [[noreturn]] inline void fail (const char* what, const juce::String& detail)
    {
        std::fprintf (stderr, "invariant broken: %s (%s)\n", what, detail.toRawUTF8());
        std::abort();
    }

    // A processor that lives for the whole run, with its preset library in
    // the (temporary) home folder.
    inline MorrowvaleQORAudioProcessor* makeProcessor()
    {
        initialiseJuce();
        auto* processor = new MorrowvaleQORAudioProcessor();
        if (processor->presetManager == nullptr || processor->presetManager->presetRoot == juce::File())
            fail ("no preset library", "HOME must point at a writable folder");
        return processor;
    }

    inline void checkParameters (MorrowvaleQORAudioProcessor& p)
    {
        for (auto* id : ParamIds::hostOrder)
        {
            auto* param = p.valueTreeState.getParameter (id);
            const auto value = p.valueTreeState.getRawParameterValue (id)->load();
            const auto& range = param->getNormalisableRange();
            if (! std::isfinite (value) || value < range.start || value > range.end)
                fail ("parameter out of range", juce::String (id) + " = " + juce::String (value));
            if (! std::isfinite (param->getValue()) || param->getValue() < 0.0f || param->getValue() > 1.0f)
                fail ("normalised value out of range", id);
        }
        if (p.valueTreeState.state.getType().toString() != "QORParamsV3_RESET")
            fail ("live state type changed", p.valueTreeState.state.getType().toString());
    }
}
