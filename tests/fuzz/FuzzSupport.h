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

    // The processor under test, prepared, and a second one that saved states
    // are restored into.
    inline void makeProcessorPair (MorrowvaleQORAudioProcessor*& processor, MorrowvaleQORAudioProcessor*& second)
    {
        processor = makeProcessor();
        second = makeProcessor();
        processor->prepareToPlay (48000.0, 64);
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

    // Saves `p`'s host state, restores it into `second` and checks that the
    // parameters came back exactly; returns the saved state.
    inline juce::MemoryBlock checkSavedStateRestores (MorrowvaleQORAudioProcessor& p, MorrowvaleQORAudioProcessor& second)
    {
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        second.setStateInformation (saved.getData(), (int) saved.getSize());
        checkParameters (second);
        for (auto* id : ParamIds::hostOrder)
        {
            const auto a = p.valueTreeState.getRawParameterValue (id)->load();
            const auto b = second.valueTreeState.getRawParameterValue (id)->load();
            if (! juce::exactlyEqual (a, b))
                fail ("saved state does not restore", juce::String (id) + ": " + juce::String (a) + " vs " + juce::String (b));
        }
        return saved;
    }
}
