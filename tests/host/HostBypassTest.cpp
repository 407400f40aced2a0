#include <gtest/gtest.h>

#include "engine/ParameterIds.h"
#include "tests/host/HostFixture.h"
#include "tests/support/ToneMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The host's own bypass button (the parameter the VST3 adapter adds, which
// hosts show and automate beside the plug-in's BYP) sounds exactly like BYP:
// the same fade out, the same untouched input once faded, the same fade back.
namespace HostBypassTests { namespace
{
    constexpr double fs = 48000.0;

    // A fourth-order Butterworth high-pass (two biquads) for what a switch
    // adds above the tone: a 100 Hz tone and its low harmonics stay below it.
    struct HighBand
    {
        struct Biquad
        {
            double b0, b1, b2, a1, a2, z1 = 0.0, z2 = 0.0;
            double step (double x)
            {
                const double y = b0 * x + z1;
                z1 = b1 * x - a1 * y + z2;
                z2 = b2 * x - a2 * y;
                return y;
            }
        };

        static Biquad highPass (double frequency, double q)
        {
            const double w = juce::MathConstants<double>::twoPi * frequency / fs, alpha = std::sin (w) / (2.0 * q), c = std::cos (w);
            const double a0 = 1.0 + alpha;
            return { (1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
        }

        // The channel's high band, sample by sample, from its first sample on.
        static std::vector<double> of (const juce::AudioBuffer<float>& audio, int channel, double corner)
        {
            auto first = highPass (corner, 0.54119610), second = highPass (corner, 1.3065630);
            std::vector<double> band ((size_t) audio.getNumSamples());
            for (int i = 0; i < audio.getNumSamples(); ++i)
                band[(size_t) i] = second.step (first.step (audio.getSample (channel, i)));
            return band;
        }

        // Level in dBFS (RMS, both channels) of the band over [start, end).
        static double levelDb (const juce::AudioBuffer<float>& audio, double corner, int start, int end)
        {
            double sum = 0.0;
            for (int c = 0; c < audio.getNumChannels(); ++c)
            {
                const auto band = of (audio, c, corner);
                for (int i = start; i < end; ++i)
                    sum += band[(size_t) i] * band[(size_t) i];
            }
            return 10.0 * std::log10 (std::max (1.0e-30, sum / (audio.getNumChannels() * (end - start))));
        }
    };

    // The largest second difference over [start, end), both channels: a step
    // in the signal, or a kink, stands out against a low tone's own curvature.
    double largestSecondDifference (const juce::AudioBuffer<float>& audio, int start, int end)
    {
        double m = 0.0;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            for (int i = std::max (2, start); i < end; ++i)
                m = std::max (m, std::abs ((double) audio.getSample (c, i) - 2.0 * audio.getSample (c, i - 1) + audio.getSample (c, i - 2)));
        return m;
    }

    juce::AudioProcessorParameter* own (juce::AudioPluginInstance& plugin, const char* id)
    {
        const auto& order = ParamIds::hostOrder;
        const auto index = std::find_if (order.begin(), order.end(), [id] (const char* each) { return juce::String (each) == id; }) - order.begin();
        return plugin.getParameters()[(int) index];
    }

    struct Setting { const char* id; const char* text; };

    enum class Switch { hostBypass, byp };

    // A 100 Hz tone at -10 dBFS through the bundle in blocks of `block`, with
    // the given switch turned on at `engageAt` and off at `releaseAt` (both at
    // block starts, as a host applies its automation).
    juce::AudioBuffer<float> play (Switch which, int block, std::initializer_list<Setting> settings, int engageAt, int releaseAt, int length)
    {
        auto plugin = QorHost::load (fs, block);
        if (plugin == nullptr)
            return {};
        plugin->enableAllBuses();
        plugin->prepareToPlay (fs, block);
        for (const auto& s : settings)
        {
            auto* p = own (*plugin, s.id);
            p->setValueNotifyingHost (p->getValueForText (s.text));
        }

        auto* toggle = which == Switch::hostBypass ? plugin->getBypassParameter() : own (*plugin, ParamIds::bypassOn);
        EXPECT_NE (toggle, nullptr);
        if (toggle == nullptr)
            return {};

        // Settle the settings first, so that only the switch moves.
        auto warmUp = ToneMeasure::sine (100.0, fs, (int) (0.25 * fs) / block * block, 0.316f);
        juce::MidiBuffer midi;
        for (int offset = 0; offset < warmUp.getNumSamples(); offset += block)
        {
            juce::AudioBuffer<float> part (warmUp.getArrayOfWritePointers(), 2, offset, block);
            plugin->processBlock (part, midi);
        }

        auto audio = ToneMeasure::sine (100.0, fs, length, 0.316f);
        for (int offset = 0; offset < length; offset += block)
        {
            if (offset == engageAt)
                toggle->setValueNotifyingHost (1.0f);
            if (offset == releaseAt)
                toggle->setValueNotifyingHost (0.0f);
            juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), 2, offset, std::min (block, length - offset));
            plugin->processBlock (part, midi);
        }
        plugin->releaseResources();
        return audio;
    }

    // Toggled on and off at blocks of 64, 512 and 4096, at default settings
    // and with the wet chain far from dry: the host's bypass is no rougher
    // than BYP at either edge (second difference, and the band above 2 kHz
    // while it fades), and once faded out hands back the input bit for bit.
    TEST (HostBypass, TheHostsBypassFadesLikeBypAndPassesTheInputOnceFaded)
    {
        struct Row { const char* name; std::initializer_list<Setting> settings; };
        const Row rows[] = { { "defaults", {} },
                             { "Tone 70, TUBE 60, Input +6", { { ParamIds::toneTilt, "70" }, { ParamIds::tubeMix, "60" }, { ParamIds::inputGain, "6" } } } };
        for (int block : { 64, 512, 4096 })
            for (const auto& row : rows)
            {
                SCOPED_TRACE (testing::Message() << row.name << ", blocks of " << block);
                const int engageAt = 4 * 4096, releaseAt = 8 * 4096, length = 12 * 4096;
                const auto host = play (Switch::hostBypass, block, row.settings, engageAt, releaseAt, length);
                const auto byp = play (Switch::byp, block, row.settings, engageAt, releaseAt, length);
                ASSERT_EQ (host.getNumSamples(), length);
                ASSERT_EQ (byp.getNumSamples(), length);

                const int window = (int) (0.1 * fs);
                for (int edge : { engageAt, releaseAt })
                {
                    const bool engaging = edge == engageAt;
                    const double hostStep = largestSecondDifference (host, edge - 64, edge + window);
                    const double bypStep = largestSecondDifference (byp, edge - 64, edge + window);
                    EXPECT_LE (hostStep, bypStep * 1.01 + 1.0e-7) << (engaging ? "engaging" : "releasing");

                    const double hostBandDb = HighBand::levelDb (host, 2000.0, edge, edge + window);
                    const double bypBandDb = HighBand::levelDb (byp, 2000.0, edge, edge + window);
                    EXPECT_LE (hostBandDb, bypBandDb + 0.5) << (engaging ? "engaging" : "releasing");
                }

                // Faded out: the input itself, from 100 ms after the switch to its release.
                const auto input = ToneMeasure::sine (100.0, fs, length, 0.316f);
                const int from = engageAt + window;
                for (int c = 0; c < 2; ++c)
                    EXPECT_EQ (std::memcmp (host.getReadPointer (c, from), input.getReadPointer (c, from), sizeof (float) * (size_t) (releaseAt - from)), 0) << c;
            }
    }

    // Hosts keep automation and saved projects by the parameters' ids and
    // their order: eleven of the plug-in's own, then the adapter's bypass,
    // each under the id, name and flags hosts have always seen.
    TEST (HostBypass, TheParameterListHostsSeeIsUnchanged)
    {
        auto plugin = QorHost::load();
        ASSERT_NE (plugin, nullptr);
        juce::StringArray listed;
        for (auto* p : plugin->getParameters())
            listed.add (QorHost::parameterId (*p) + " " + p->getName (100) + " " + juce::String (p->getNumSteps())
                        + (p->isAutomatable() ? " automatable" : "") + (p == plugin->getBypassParameter() ? " bypass" : ""));
        const juce::StringArray expected { "162585831 Bypass 2 automatable",
                                           "1706566249 Input 2147483647 automatable",
                                           "873230368 Output 2147483647 automatable",
                                           "1080180907 TRAFO 2 automatable",
                                           "640920532 Output HPF 2147483647 automatable",
                                           "23893930 Output LPF 2147483647 automatable",
                                           "387933113 Global Mix 2147483647 automatable",
                                           "917580051 Limiter Mode 3 automatable",
                                           "1128802127 Tone 2147483647 automatable",
                                           "1166930232 TUBE 2147483647 automatable",
                                           "607276506 TAPE 2147483647 automatable",
                                           "1652125811 Bypass 2 automatable bypass" };
        EXPECT_EQ (listed.joinIntoString ("\n"), expected.joinIntoString ("\n"));
    }
} }
