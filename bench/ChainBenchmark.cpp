#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "engine/ParameterIds.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>

// Full chain, stereo, 48 kHz (and 192 kHz, where the filters run in double
// precision), 512-sample blocks. Reports the CPU time per sample frame (both
// channels) and the real-time factor: seconds of audio processed per second
// of CPU time.
namespace
{
    constexpr int blockSize = 512;

    void setParameter (MorrowvaleQORAudioProcessor& p, const char* id, float value)
    {
        auto* parameter = p.valueTreeState.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // Every stage engaged.
    void engageEverything (MorrowvaleQORAudioProcessor& p)
    {
        setParameter (p, "trafoOn", 1.0f);
        setParameter (p, "toneTilt", 75.0f);
        setParameter (p, "tubeMix", 100.0f);
        setParameter (p, "tapeMix", 100.0f);
        setParameter (p, "outLowCutFreq", 80.0f);
        setParameter (p, "outHighCutFreq", 12000.0f);
        setParameter (p, "clipMode", 2.0f);
        setParameter (p, "globalMix", 50.0f);
        p.analogStageOn = true;
        p.analogAmount = 1.0f;
    }

    void bypass (MorrowvaleQORAudioProcessor& p) { setParameter (p, "bypassOn", 1.0f); }
    void defaults (MorrowvaleQORAudioProcessor&) {}

    // Between two blocks: the host's automation, written straight into the
    // parameter values the audio thread reads, as cheap as it gets.
    using Automation = std::function<void (MorrowvaleQORAudioProcessor&, std::int64_t block)>;

    void setRaw (MorrowvaleQORAudioProcessor& p, ParamIds::RawIndex index, float value)
    {
        p.rawParameterValues[(size_t) index]->store (value);
    }

    // Targets that swap every block, so that the smoothers (20 ms, longer
    // than a block) never come to rest: the designs that follow them are
    // remade all the time.
    void swingTone (MorrowvaleQORAudioProcessor& p, std::int64_t block)
    {
        setRaw (p, ParamIds::rawToneTilt, block % 2 == 0 ? 0.0f : 100.0f);
    }

    void swingToneTubeAndTape (MorrowvaleQORAudioProcessor& p, std::int64_t block)
    {
        swingTone (p, block);
        setRaw (p, ParamIds::rawTubeMix, block % 2 == 0 ? 100.0f : 20.0f);
        setRaw (p, ParamIds::rawTapeMix, block % 2 == 0 ? 20.0f : 100.0f);
    }

    void runChain (benchmark::State& state, const std::function<void (MorrowvaleQORAudioProcessor&)>& configure,
                   double sampleRate = 48000.0, const Automation& automation = {})
    {
        MorrowvaleQORAudioProcessor processor;
        configure (processor);
        processor.prepareToPlay (sampleRate, blockSize);

        // One second of programme-like input: two tones and a little noise.
        juce::AudioBuffer<float> source (2, (int) sampleRate);
        juce::Random random (7);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < source.getNumSamples(); ++i)
            {
                const double t = i / sampleRate;
                source.setSample (c, i, (float) (0.35 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t)
                                                 + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * (1500.0 + 300.0 * c) * t)
                                                 + 0.05 * (random.nextFloat() - 0.5f)));
            }

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        int offset = 0;

        // Let every ramp settle before timing.
        for (int i = 0; i < 200; ++i)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, 0, blockSize);
            processor.processBlock (buffer, midi);
        }

        // Plain counters (the library's rate counters would print seconds).
        const auto cpuStart = std::clock();
        std::int64_t block = 0;
        for (auto _ : state)
        {
            if (automation)
                automation (processor, block++);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, source, c, offset, blockSize);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
            benchmark::ClobberMemory();
            offset = (offset + blockSize) % (source.getNumSamples() - blockSize);
        }
        const double cpuSeconds = (double) (std::clock() - cpuStart) / CLOCKS_PER_SEC;

        const double frames = (double) state.iterations() * blockSize;
        state.counters["ns_per_sample"] = cpuSeconds * 1.0e9 / frames;
        state.counters["realtime_x"] = frames / sampleRate / cpuSeconds;
    }
}

BENCHMARK_CAPTURE (runChain, EveryStageEngaged, engageEverything)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runChain, Bypassed, bypass)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runChain, Default, defaults)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runChain, EveryStageEngagedAt192kHz, engageEverything, 192000.0)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runChain, DefaultAt192kHz, defaults, 192000.0)->Unit (benchmark::kMicrosecond);
// What moving Tone costs: default settings with the tone always ramping
// (against Default), and every stage engaged with tone, tube and tape
// always ramping (against EveryStageEngaged).
BENCHMARK_CAPTURE (runChain, ToneRamping, defaults, 48000.0, swingTone)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (runChain, EveryStageEngagedToneTubeTapeRamping, engageEverything, 48000.0, swingToneTubeAndTape)->Unit (benchmark::kMicrosecond);

// The processor keeps its preset library under the user's home folder; a
// benchmark run gets a throw-away home so it never touches a user's files.
int main (int argc, char** argv)
{
    const auto home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getNonexistentChildFile ("qor-bench-home", {}, false);
    home.createDirectory();
   #if ! JUCE_WINDOWS
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    setenv ("XDG_DATA_HOME", home.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
   #endif

    bool ok = true;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        ok = ! benchmark::ReportUnrecognizedArguments (argc, argv);
        if (ok)
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    home.deleteRecursively();
    return ok ? 0 : 1;
}
