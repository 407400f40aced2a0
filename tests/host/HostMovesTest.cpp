#include <gtest/gtest.h>

#include "engine/ParameterIds.h"
#include "tests/host/HostFixture.h"
#include "tests/support/ToneMeasure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

// Moving Tone, TUBE or TAPE through the built bundle, as a host automates
// them, listened to for clicks: what a move adds above 1 kHz at ordinary host
// block sizes against the same move played in blocks of one sample.
namespace
{
    constexpr int grid = 4096; // every block size of the tables divides it

    // The band above 1 kHz: an eighth-order Butterworth high-pass, in double
    // precision, which takes a 100 Hz tone down by 160 dB, far under the
    // plug-in's own floor.
    class HighBand
    {
    public:
        explicit HighBand (double rate)
        {
            const double qs[] = { 0.50979558, 0.60134489, 0.89997622, 2.56291545 };
            const double w = juce::MathConstants<double>::twoPi * 1000.0 / rate, c = std::cos (w);
            for (size_t k = 0; k < sections.size(); ++k)
            {
                const double alpha = std::sin (w) / (2.0 * qs[k]), a0 = 1.0 + alpha;
                sections[k] = { (1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
            }
        }

        // Peak of the band in dBFS over every channel, from sample `from` on
        // (the filter starts on the whole signal, so its own start is over).
        static double peakDb (const juce::AudioBuffer<float>& audio, double rate, int from)
        {
            double peak = 1.0e-12;
            for (int c = 0; c < audio.getNumChannels(); ++c)
            {
                HighBand band (rate);
                for (int i = 0; i < audio.getNumSamples(); ++i)
                {
                    const double y = band.process (audio.getSample (c, i));
                    if (i >= from)
                        peak = std::max (peak, std::abs (y));
                }
            }
            return 20.0 * std::log10 (peak);
        }

    private:
        struct Section
        {
            double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0, z1 = 0.0, z2 = 0.0;
        };
        std::array<Section, 4> sections;

        double process (double x)
        {
            for (auto& s : sections)
            {
                const double y = s.b0 * x + s.z1;
                s.z1 = s.b1 * x - s.a1 * y + s.z2;
                s.z2 = s.b2 * x - s.a2 * y;
                x = y;
            }
            return x;
        }
    };

    juce::AudioProcessorParameter* parameterOf (juce::AudioPluginInstance& plugin, const char* id)
    {
        const auto& order = ParamIds::hostOrder;
        const auto index = std::find_if (order.begin(), order.end(), [id] (const char* each) { return juce::String (each) == id; }) - order.begin();
        return plugin.getParameters()[(int) index];
    }

    void set (juce::AudioPluginInstance& plugin, const char* id, const char* text)
    {
        auto* p = parameterOf (plugin, id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->getValueForText (text));
    }

    struct Setting
    {
        const char* id;
        const char* text;
    };

    // What a host sends before the block that starts at a sample.
    using Automation = std::function<void (juce::AudioPluginInstance&, int sample)>;

    // One parameter stepped to a value at each given sample: what an A/B
    // switch, a preset load or a stepped automation point does.
    Automation steps (const char* id, std::vector<std::pair<int, const char*>> points)
    {
        return [id, points] (juce::AudioPluginInstance& plugin, int sample)
        {
            for (const auto& [at, text] : points)
                if (at == sample)
                    set (plugin, id, text);
        };
    }

    // One parameter swept over its whole range and back (0.37 s each way at
    // 48 kHz), sent once per block, as a host plays an automation lane.
    Automation sweep (const char* id)
    {
        return [id] (juce::AudioPluginInstance& plugin, int sample)
        {
            const int start = grid, half = 17760;
            if (sample < start || sample >= start + 2 * half)
                return;
            const int t = sample - start;
            if (auto* p = parameterOf (plugin, id))
                p->setValueNotifyingHost (t < half ? (float) t / (float) half : 1.0f - (float) (t - half) / (float) half);
        };
    }

    // The host's own bypass button pressed and released at the given samples.
    Automation hostBypassSteps (std::vector<std::pair<int, bool>> points)
    {
        return [points] (juce::AudioPluginInstance& plugin, int sample)
        {
            for (const auto& [at, on] : points)
                if (at == sample)
                    if (auto* bypass = plugin.getBypassParameter())
                        bypass->setValueNotifyingHost (on ? 1.0f : 0.0f);
        };
    }

    Automation together (Automation first, Automation second)
    {
        return [first, second] (juce::AudioPluginInstance& plugin, int sample)
        {
            first (plugin, sample);
            second (plugin, sample);
        };
    }

    // Transformer and limiter off: with nothing moving, the band above 1 kHz
    // of a 100 Hz tone lies at about -90 dBFS.
    const std::vector<Setting> quietChain { { "trafoOn", "0" }, { "clipMode", "OFF" }, { "inputGain", "0" },
                                            { "toneTilt", "50" }, { "tubeMix", "0" }, { "tapeMix", "0" } };

    struct Move
    {
        const char* name;
        std::vector<Setting> start;
        Automation automation;
        int numSamples;
        double rate = 48000.0;
    };

    // The input (stereo), through an instance prepared afresh on the move's
    // starting settings, in blocks of blockSize with the move's automation.
    juce::AudioBuffer<float> play (juce::AudioPluginInstance& plugin, const Move& move, juce::AudioBuffer<float> audio, int blockSize)
    {
        for (const auto* settings : { &quietChain, &move.start })
            for (const auto& s : *settings)
                set (plugin, s.id, s.text);
        juce::MidiBuffer midi;
        {
            // Delivers the settings; the preparation then starts on them.
            juce::AudioBuffer<float> silence (2, 1);
            silence.clear();
            plugin.processBlock (silence, midi);
        }
        plugin.releaseResources();
        plugin.prepareToPlay (move.rate, blockSize);

        for (int offset = 0; offset < audio.getNumSamples(); offset += blockSize)
        {
            move.automation (plugin, offset);
            const int n = std::min (blockSize, audio.getNumSamples() - offset);
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), 2, offset, n);
            plugin.processBlock (part, midi);
        }
        return audio;
    }

    // 100 Hz at -10 dBFS.
    juce::AudioBuffer<float> lowTone (const Move& move)
    {
        return ToneMeasure::sine (100.0, move.rate, move.numSamples, 0.31622777f);
    }

    std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
    {
        auto plugin = QorHost::load (48000.0, 512);
        if (plugin != nullptr)
        {
            plugin->enableAllBuses();
            plugin->prepareToPlay (48000.0, 512);
        }
        return plugin;
    }

    // A Tone, TUBE or TAPE move glides as its 20 ms ramp says at every block
    // size: what it adds above 1 kHz stays within a few dB of the same move
    // in blocks of one sample. Redesigned once per block, the filters turned
    // the ramp into a step or two (Tone 0 to 100 at 4,096 samples: +1.4 dBFS
    // against -56 dBFS; Tone 0 to 50 at 4,096: -3.9 dBFS against -89, the
    // tone filters also stopping with the ramp's last design still in them).
    // At 96 kHz the filters run in double precision.
    TEST (HostMoves, ToneTubeAndTapeGlideAtEveryBlockSize)
    {
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        const int stepAt = 3 * grid, backAt = 6 * grid, length = 9 * grid;
        const Move moves[] = {
            { "Tone 0 to 100", { { "toneTilt", "0" } }, steps ("toneTilt", { { stepAt, "100" } }), length },
            { "Tone 50 to 100", {}, steps ("toneTilt", { { stepAt, "100" } }), length },
            { "Tone 0 to 50", { { "toneTilt", "0" } }, steps ("toneTilt", { { stepAt, "50" } }), length },
            { "TUBE 0 to 100 and back", {}, steps ("tubeMix", { { stepAt, "100" }, { backAt, "0" } }), length },
            { "TAPE 0 to 100 and back", {}, steps ("tapeMix", { { stepAt, "100" }, { backAt, "0" } }), length },
            { "Tone swept", { { "toneTilt", "0" } }, sweep ("toneTilt"), 10 * grid },
            { "Tone 0 to 100 at 96 kHz", { { "toneTilt", "0" } }, steps ("toneTilt", { { 2 * stepAt, "100" } }), 2 * length, 96000.0 },
            { "TAPE 0 to 100 and back at 96 kHz", {}, steps ("tapeMix", { { 2 * stepAt, "100" }, { 2 * backAt, "0" } }), 2 * length, 96000.0 },
        };
        const double fewDb = 3.0;

        for (const auto& move : moves)
        {
            const int from = (int) (move.rate / 24000.0) * grid; // past the start of the tone
            const double reference = HighBand::peakDb (play (*plugin, move, lowTone (move), 1), move.rate, from);
            for (int blockSize : { 64, 512, 1024, 4096 })
            {
                const double level = HighBand::peakDb (play (*plugin, move, lowTone (move), blockSize), move.rate, from);
                EXPECT_LE (level, reference + fewDb) << move.name << " in blocks of " << blockSize << ": " << level
                                                     << " dBFS above 1 kHz, in blocks of one sample " << reference;
            }
        }
        plugin->releaseResources();
    }

    // Under a high partial the designs must glide, not just be remade often:
    // TUBE and TAPE moves leave the output within -65 dBFS above 1 kHz of the
    // same move in blocks of one sample, 45 dB under a 6 kHz partial at
    // -20 dBFS. Designs stepped every 32 samples buzzed at -50 dBFS;
    // designs stepped once per block clicked far louder.
    TEST (HostMoves, TubeAndTapeGlideUnderAHighPartial)
    {
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        const int stepAt = 3 * grid, backAt = 6 * grid, length = 9 * grid;
        const Move moves[] = {
            { "TUBE 0 to 100 and back", {}, steps ("tubeMix", { { stepAt, "100" }, { backAt, "0" } }), length },
            { "TAPE 0 to 100 and back", {}, steps ("tapeMix", { { stepAt, "100" }, { backAt, "0" } }), length },
        };
        auto input = lowTone (moves[0]);
        const auto high = ToneMeasure::sine (6000.0, 48000.0, length, 0.1f);
        for (int c = 0; c < 2; ++c)
            input.addFrom (c, 0, high, c, 0, length);

        for (const auto& move : moves)
        {
            const auto reference = play (*plugin, move, input, 1);
            auto difference = play (*plugin, move, input, 512);
            for (int c = 0; c < 2; ++c)
                difference.addFrom (c, 0, reference, c, 0, length, -1.0f);
            EXPECT_LT (HighBand::peakDb (difference, move.rate, 2 * grid), -65.0) << move.name;
        }
        plugin->releaseResources();
    }

    // A move made while the chain does not run (BYP, the host's bypass, a
    // Global Mix of 0) is heard first when the mix fades back in: the tone
    // filters take the new settings under that fade, as they do in blocks of
    // one sample. Remade only at the end of the first block back, they
    // stepped where the fade was well on its way, or over in a block longer
    // than it (Tone 0 to 100 under BYP, blocks of 4,096: -4.4 dBFS above
    // 1 kHz against -98 in blocks of one sample; 1,024: -22 dBFS). What the
    // filters' old states give under the new design at the fade's very start
    // stays more than 70 dB under the tone: the mixer's proportion moves in
    // steps of 64 samples, so its first samples let a little more of it
    // through than in blocks of one sample.
    TEST (HostMoves, AMoveMadeWhileBypassedIsHeardWithoutAClickOnRelease)
    {
        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        const int offAt = grid, moveAt = 3 * grid, releaseAt = 5 * grid, length = 8 * grid;
        const Move moves[] = {
            { "Tone 0 to 100 under BYP", { { "toneTilt", "0" } },
              together (steps ("bypassOn", { { offAt, "1" }, { releaseAt, "0" } }), steps ("toneTilt", { { moveAt, "100" } })), length },
            { "Tone 0 to 100 under BYP at 44.1 kHz", { { "toneTilt", "0" } },
              together (steps ("bypassOn", { { offAt, "1" }, { releaseAt, "0" } }), steps ("toneTilt", { { moveAt, "100" } })), length, 44100.0 },
            { "Tone 50 to 0 under the host's bypass", {},
              together (hostBypassSteps ({ { offAt, true }, { releaseAt, false } }), steps ("toneTilt", { { moveAt, "0" } })), length },
            { "Tone 50 to 100 at Global Mix 0", {},
              together (steps ("globalMix", { { offAt, "0" }, { releaseAt, "100" } }), steps ("toneTilt", { { moveAt, "100" } })), length },
            { "TUBE and TAPE 0 to 100 under BYP", {},
              together (steps ("bypassOn", { { offAt, "1" }, { releaseAt, "0" } }),
                        together (steps ("tubeMix", { { moveAt, "100" } }), steps ("tapeMix", { { moveAt, "100" } }))), length },
        };
        const double fewDb = 3.0, inaudible = -78.0;

        for (const auto& move : moves)
        {
            const int from = 2 * grid;
            const double reference = std::max (inaudible - fewDb, HighBand::peakDb (play (*plugin, move, lowTone (move), 1), move.rate, from));
            for (int blockSize : { 64, 512, 1024, 4096 })
            {
                const double level = HighBand::peakDb (play (*plugin, move, lowTone (move), blockSize), move.rate, from);
                EXPECT_LE (level, reference + fewDb) << move.name << " in blocks of " << blockSize << ": " << level
                                                     << " dBFS above 1 kHz, in blocks of one sample " << reference;
            }
        }
        plugin->releaseResources();
    }
}
