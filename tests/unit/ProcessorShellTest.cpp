/*
 * Pins down what the processor shows a host and the rest of the program before any audio runs:
 * fixed answers, accepted bus layouts, the parameter tree, cached parameter pointers and listener
 * wiring. Each test builds a processor of its own and reads its public members or value tree. The
 * later tests also set parameters and follow the change to the raw value or to parameterChanged.
 */
#include <gtest/gtest.h>

#include "engine/MorrowvaleQORAudioProcessor.h"

#include <set>

namespace
{
    using Processor = MorrowvaleQORAudioProcessor;
    using Layout = juce::AudioProcessor::BusesLayout;

    Layout layout (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        // One bus on each side, as the processor itself has; another number of buses would be
        // turned down before the channels are looked at.
        Layout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    }

    TEST (ProcessorShell, FixedAnswersAndFreshMembers)
    {
        Processor p;
        EXPECT_EQ (p.getName(), "Qor");
        EXPECT_EQ (p.getNumPrograms(), 1);
        p.setCurrentProgram (3);
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_TRUE (p.getProgramName (0).isEmpty());
        EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
        EXPECT_EQ (p.getLatencySamples(), 0);
        EXPECT_FALSE (p.acceptsMidi());
        EXPECT_FALSE (p.producesMidi());
        EXPECT_TRUE (p.hasEditor());
        // There is a bypassOn parameter, but it is not offered to the host as its bypass control.
        EXPECT_EQ (p.getBypassParameter(), nullptr);

        EXPECT_TRUE (p.isStateA.load());
        EXPECT_TRUE (p.uiShortcutsEnabled.load());
        EXPECT_EQ (p.slotPresetName[0], "Factory/Default");
        EXPECT_EQ (p.slotPresetName[1], "Factory/Default");
        EXPECT_TRUE (p.slotHasBaseline[0] && p.slotHasBaseline[1]);   // the default preset's values
        EXPECT_FALSE (p.slotDirty[0] || p.slotDirty[1]);
        EXPECT_EQ (p.getMeterLevelDb (0), -100.0f);
        EXPECT_EQ (p.getMeterLevelDb (1), -100.0f);
        EXPECT_EQ (p.trafoDrivePercent.load(), 100.0f);
        EXPECT_FALSE (p.analogStageOn.load());
        EXPECT_EQ (p.analogAmount.load(), 1.0f);
        EXPECT_TRUE (p.fastSaturator.load());
        EXPECT_EQ ((int) p.valueTreeState.state.getProperty ("filterOffSentinelsVersion"), 1);

        EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
        EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    }

    TEST (ProcessorShell, BusLayouts)
    {
        Processor p;
        const auto mono = juce::AudioChannelSet::mono();
        const auto stereo = juce::AudioChannelSet::stereo();
        const auto surround = juce::AudioChannelSet::create5point1();

        struct Case { juce::AudioChannelSet in, out; bool accepted; };
        // Equal sides are not enough: 5.1 to 5.1 and two disabled buses are refused. The call only
        // asks and applies nothing, so one processor serves every case.
        for (const auto& c : { Case { mono, mono, true }, Case { stereo, stereo, true },
                               Case { mono, stereo, false }, Case { stereo, mono, false },
                               Case { juce::AudioChannelSet::disabled(), stereo, false },
                               Case { surround, surround, false }, Case { stereo, surround, false },
                               Case { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::disabled(), false } })
            EXPECT_EQ (p.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
                << c.in.getDescription() << " -> " << c.out.getDescription();
    }

    TEST (ProcessorShell, ParameterStateTree)
    {
        Processor p;
        const auto state = p.valueTreeState.copyState();
        EXPECT_EQ (state.getType().toString(), "QORParamsV3_RESET");
        EXPECT_EQ ((int) state.getProperty ("filterOffSentinelsVersion"), 1);

        // Sorted by id with capitals before small letters, the order a saved preset shows as well,
        // and not the tracked order checked further down.
        const juce::StringArray expectedOrder { "bypassOn", "clipMode", "globalMix", "inputGain", "outHighCutFreq",
                                                "outLowCutFreq", "outputGain", "tapeMix", "toneTilt", "trafoOn", "tubeMix" };
        ASSERT_EQ (state.getNumChildren(), expectedOrder.size());
        for (int i = 0; i < state.getNumChildren(); ++i)
        {
            EXPECT_EQ (state.getChild (i).getType().toString(), "PARAM");
            EXPECT_EQ (state.getChild (i)["id"].toString(), expectedOrder[i]);
        }

        const auto xml = state.createXml()->toString();
        EXPECT_TRUE (xml.contains ("<PARAM id=\"globalMix\" value=\"100.0\"/>")) << xml;
    }

    TEST (ProcessorShell, RawValuesAndTrackedParametersFollowTheirOrders)
    {
        Processor p;
        for (size_t i = 0; i < ParamIds::hostOrder.size(); ++i)
        {
            ASSERT_NE (p.rawParameterValues[i], nullptr);
            // Compares addresses, not values: a pointer to a copy could read right at first and
            // then miss later changes.
            EXPECT_EQ (p.rawParameterValues[i], p.valueTreeState.getRawParameterValue (ParamIds::hostOrder[i]));
        }
        // Ten ids, all but bypassOn. The slot baselines are indexed by this order, so moving an
        // entry changes which parameter an index means.
        const juce::StringArray tracked { "inputGain", "toneTilt", "outputGain", "tubeMix", "tapeMix", "clipMode",
                                          "trafoOn", "globalMix", "outLowCutFreq", "outHighCutFreq" };
        for (int i = 0; i < tracked.size(); ++i)
        {
            EXPECT_EQ (p.trackedParameterIds[(size_t) i], tracked[i]);
            ASSERT_NE (p.trackedParameters[(size_t) i], nullptr);
            EXPECT_EQ (p.trackedParameters[(size_t) i]->getParameterID(), tracked[i]);
        }
        EXPECT_EQ (p.rawParameterValues[ParamIds::rawClipMode]->load(), 1.0f);
    }

    TEST (ProcessorShell, CutFilterValuesAreSnappedThroughTheParameter)
    {
        Processor p;
        auto* lpf = p.valueTreeState.getParameter ("outHighCutFreq");
        // 99.6 goes in as a normalised value and comes out as 100, so the rounding happens in the
        // parameter and not in the caller.
        lpf->setValueNotifyingHost (lpf->convertTo0to1 (99.6f));
        EXPECT_EQ (p.valueTreeState.getRawParameterValue ("outHighCutFreq")->load(), 100.0f);

        auto* hpf = p.valueTreeState.getParameter ("outLowCutFreq");
        // The step gives 27 positions, from 0 to about 0.965, and both filters have to turn each
        // of them into a whole number.
        for (float n = 0.0f; n <= 1.0f; n += 0.0371f)
        {
            hpf->setValueNotifyingHost (n);
            lpf->setValueNotifyingHost (n);
            const auto h = p.valueTreeState.getRawParameterValue ("outLowCutFreq")->load();
            const auto l = p.valueTreeState.getRawParameterValue ("outHighCutFreq")->load();
            EXPECT_EQ (h, std::round (h));
            EXPECT_EQ (l, std::round (l));
        }
    }

    // Counts what reaches the processor's listener callback.
    struct ListeningProcessor : Processor
    {
        void parameterChanged (const juce::String& id, float value) override
        {
            // Recorded, then passed on, so the processor still reacts as usual. Calls made while
            // the base class is being constructed go to the base version, so loading the default
            // preset is not counted.
            heard.insert (id);
            Processor::parameterChanged (id, value);
        }
        std::set<juce::String> heard;
    };

    TEST (ProcessorShell, TrackedParametersReachTheListenerButBypassDoesNot)
    {
        ListeningProcessor p;
        // Moves each parameter by at least 0.4 of its normalised range, to 0.1 from above the
        // middle and to 0.9 otherwise, which is enough to flip an on/off switch.
        for (auto* param : p.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param))
                ranged->setValueNotifyingHost (ranged->getValue() > 0.5f ? 0.1f : 0.9f);

        // Equality catches an extra id as well as a missing one, so a call for bypassOn would fail
        // here.
        std::set<juce::String> expected (ParamIds::tracked.begin(), ParamIds::tracked.end());
        EXPECT_EQ (p.heard, expected);
    }

    TEST (ProcessorShell, ReleaseResourcesIsRepeatable)
    {
        Processor p;
        // Called with no preparation before it, then once more; neither call may leave an update
        // waiting.
        p.releaseResources();
        p.releaseResources();
        EXPECT_FALSE (p.notifyPending.load());
        EXPECT_FALSE (p.isUpdatePending());
    }
}
