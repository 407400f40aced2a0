#include <gtest/gtest.h>

#include "tests/host/HostFixture.h"
#include "tests/support/ToneMeasure.h"

#include <cmath>

namespace
{
    constexpr double fs = 48000.0;
    constexpr int blockSize = 512;

    juce::AudioBuffer<float> tone (double frequency, int numSamples, float amplitude)
    {
        return ToneMeasure::sine (frequency, fs, numSamples, amplitude);
    }

    void runThrough (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio)
    {
        juce::MidiBuffer midi;
        for (int offset = 0; offset < audio.getNumSamples(); offset += blockSize)
        {
            const int n = std::min (blockSize, audio.getNumSamples() - offset);
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), 2, offset, n);
            plugin.processBlock (part, midi);
        }
    }

    // A tone through the loaded VST3 as a DAW plays it: the default chain
    // colours it with the transformer's +2.42 dB (plus the stereo crossfeed),
    // and the plug-in's bypass parameter hands back the input bit for bit.
    TEST (HostDsp, ToneThroughTheBundleAndBypass)
    {
        auto plugin = QorHost::load (fs, blockSize);
        ASSERT_NE (plugin, nullptr);
        plugin->enableAllBuses();
        plugin->prepareToPlay (fs, blockSize);

        const float amplitude = 0.001f;
        auto audio = tone (1000.0, (int) fs, amplitude);
        runThrough (*plugin, audio);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
        const double gainDb = 20.0 * std::log10 (ToneMeasure::amplitude (audio, 0, 1000.0, fs, 24000, 48000) / amplitude);
        EXPECT_NEAR (gainDb, 2.42 + 20.0 * std::log10 (1.001), 0.03);

        auto* bypass = plugin->getParameters()[0]; // "bypassOn", first in host order
        ASSERT_NE (bypass, nullptr);
        ASSERT_EQ (bypass->getName (100), "Bypass");
        bypass->setValueNotifyingHost (1.0f);
        auto settle = tone (1000.0, 9600, 0.5f);
        runThrough (*plugin, settle);

        const auto input = tone (440.0, 24000, 0.9f);
        auto passed = input;
        runThrough (*plugin, passed);
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ (std::memcmp (passed.getReadPointer (c), input.getReadPointer (c), sizeof (float) * 24000), 0) << c;

        plugin->releaseResources();
    }
}
