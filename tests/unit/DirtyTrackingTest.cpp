#include <gtest/gtest.h>

#include "tests/support/AudioThreadGuard.h"
#include "tests/support/ProcessorTestUtils.h"

#include <cmath>
#include <map>
#include <thread>
#include <vector>

namespace
{
    using namespace TestUtils;
    using Processor = MorrowvaleQORAudioProcessor;

    struct Threshold
    {
        const char* id;
        float baseline;
        float moved;
        bool dirty;
    };

    // Values are compared the way a user reads them, so changes below the
    // display precision keep a slot clean.
    TEST (DirtyTracking, ThresholdsAsTheUserReadsThem)
    {
        for (auto c : { Threshold { "toneTilt", 50.0f, 50.4f, false }, { "toneTilt", 50.0f, 51.0f, true },
                        { "inputGain", 0.0f, -0.004f, false }, { "inputGain", 0.0f, 0.01f, true },
                        { "outputGain", 3.0f, 3.004f, false },
                        { "outLowCutFreq", 0.0f, 5.0f, false }, { "outLowCutFreq", 0.0f, 11.0f, true },
                        { "outHighCutFreq", 20001.0f, 20000.4f, false }, { "outHighCutFreq", 20001.0f, 19999.0f, true },
                        { "tubeMix", 12.3456f, 12.34564f, false }, { "tubeMix", 12.3456f, 12.3458f, true },
                        { "tapeMix", 40.0f, 40.00004f, false }, { "globalMix", 100.0f, 99.6f, false },
                        { "globalMix", 100.0f, 99.4f, true }, { "clipMode", 1.0f, 2.0f, true },
                        { "trafoOn", 1.0f, 0.0f, true } })
        {
            Processor p;
            setReal (p, c.id, c.baseline);
            p.captureBaseline (0);
            setReal (p, c.id, c.moved);
            EXPECT_EQ (p.slotDirty[0].load(), c.dirty) << c.id << " " << c.baseline << " -> " << c.moved;
        }
    }

    TEST (DirtyTracking, MovingBackMakesTheSlotCleanAgainWithASecondNotification)
    {
        Processor p;
        ChangeCounter changes (p);
        p.captureBaseline (0);
        deliverNotifications (p);
        changes.count = 0;

        setReal (p, "toneTilt", 51.0f);
        EXPECT_TRUE (p.slotDirty[0].load());
        deliverNotifications (p);
        setReal (p, "toneTilt", 50.0f);
        EXPECT_FALSE (p.slotDirty[0].load());
        deliverNotifications (p);
        EXPECT_EQ (changes.count, 2);
    }

    // A new instance compares with the default preset its slots name from
    // the start, window or not. A slot without a baseline is never dirty,
    // and bypass never counts.
    TEST (DirtyTracking, TrackedFromConstructionNeverWithoutABaselineNorForBypass)
    {
        Processor p;
        setReal (p, "tubeMix", 90.0f);
        EXPECT_TRUE (p.slotDirty[0].load());
        setReal (p, "tubeMix", 0.0f);
        EXPECT_FALSE (p.slotDirty[0].load());

        p.slotHasBaseline[0].store (false);
        p.notifyPending.store (false);
        setReal (p, "tubeMix", 90.0f);
        EXPECT_FALSE (p.slotDirty[0].load());
        EXPECT_FALSE (p.notifyPending.load());

        p.captureBaseline (0);
        setReal (p, "bypassOn", 1.0f);
        EXPECT_FALSE (p.slotDirty[0].load());
    }

    TEST (DirtyTracking, OnlyTheActiveSlotIsJudged)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        p.captureBaseline (0);
        p.switchToSlotB();
        setReal (p, "tapeMix", 30.0f);
        EXPECT_TRUE (p.slotDirty[1].load());
        EXPECT_FALSE (p.slotDirty[0].load());
    }

    // Switching loads the other slot while the listeners fire; the slot being
    // left must not have its flag judged against the incoming settings.
    TEST (DirtyTracking, SwitchDoesNotMarkTheSlotBeingLeft)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        p.captureBaseline (0);
        p.switchToSlotB();
        setReal (p, "tubeMix", 60.0f);
        p.captureBaseline (1);

        p.switchToSlotA();
        EXPECT_FALSE (p.slotDirty[0].load());
        EXPECT_FALSE (p.slotDirty[1].load());
        p.switchToSlotB();
        EXPECT_FALSE (p.slotDirty[0].load());
        EXPECT_FALSE (p.slotDirty[1].load());
    }

    // A hold lasts exactly as long as its scope, nested ones until the
    // outermost ends, and never a moment longer.
    TEST (DirtyTracking, AHoldIgnoresChangesUntilItsScopeEnds)
    {
        Processor p;
        p.captureBaseline (0);
        EXPECT_FALSE (p.isDirtyTrackingSuppressed());
        {
            const Processor::DirtyTrackingHold outer (p);
            {
                const Processor::DirtyTrackingHold inner (p, Processor::DirtyTrackingHold::Wait::no);
                setReal (p, "toneTilt", 90.0f);
            }
            EXPECT_TRUE (p.isDirtyTrackingSuppressed());
            setReal (p, "toneTilt", 89.0f);
            EXPECT_FALSE (p.slotDirty[0].load());
        }
        EXPECT_FALSE (p.isDirtyTrackingSuppressed());
        setReal (p, "toneTilt", 91.0f);
        EXPECT_TRUE (p.slotDirty[0].load());
    }

    TEST (DirtyTracking, CompareHelpers)
    {
        Processor p;
        EXPECT_EQ (p.compareText ("inputGain", -0.004), "0.00");
        EXPECT_EQ (p.compareText ("tubeMix", 0.123456), "12.35");
        EXPECT_EQ (p.compareText ("outLowCutFreq", 9.0), "OFF");
        EXPECT_EQ (p.compareText ("outHighCutFreq", 20000.6), "OFF");
        EXPECT_EQ (p.compareText ("unknown", 1.005), "1.00");
        EXPECT_EQ (Processor::snapToStep (2.5, 1.0), 3.0);
        EXPECT_EQ (Processor::snapToStep (-2.5, 1.0), -3.0);
        EXPECT_EQ (Processor::snapToStep (2.5, 0.0), 2.5);
        EXPECT_TRUE (p.valuesEqualAsText ("unknown", 0.5f, 0.5000005f));
        EXPECT_FALSE (p.valuesEqualAsText ("unknown", 0.5f, 0.501f));
    }

    // Host automation reaches parameterChanged on the audio thread. There the
    // dirty rule must neither allocate nor lock nor call the system, and the
    // editor must still hear of the change once, on the message thread. The
    // framework's own parameter notification takes two uncontended locks of
    // its own per change (the parameter's and the parameter tree's listener
    // lists), measured on the untracked bypass; the plug-in may add nothing.
    TEST (DirtyTracking, AutomationOnTheAudioThreadOnlySetsFlags)
    {
        Processor p;
        p.prepareToPlay (48000.0, 512);
        p.captureBaseline (0);
        ChangeCounter changes (p);
        deliverNotifications (p);
        changes.count = 0;

        struct Counts { int allocations = 0, locks = 0, systemCalls = 0, changes = 0; };
        Counts framework, tracked, direct;
        bool dirtySeen = false;

        std::thread audio ([&]
        {
            auto* bypass = p.valueTreeState.getParameter ("bypassOn");
            {
                ArmedAllocationCounter guard;
                bypass->setValueNotifyingHost (1.0f);
                framework = { guard.count(), guard.locks(), guard.systemCalls(), 1 };
            }

            // Every tracked parameter away from its baseline and back, twice:
            // each change flips the active slot's dirty flag.
            for (int round = 0; round < 2; ++round)
                for (auto* parameter : p.trackedParameters)
                    for (float value : { parameter->getValue() > 0.5f ? 0.0f : 1.0f, parameter->getValue() })
                    {
                        ArmedAllocationCounter guard;
                        parameter->setValueNotifyingHost (value);
                        tracked.allocations += guard.count();
                        tracked.locks += guard.locks();
                        tracked.systemCalls += guard.systemCalls();
                        ++tracked.changes;
                        dirtySeen = dirtySeen || p.slotDirty[0].load();
                    }

            // The listener itself, without the framework around it.
            p.trackedParameters[0]->setValueNotifyingHost (1.0f);
            ArmedAllocationCounter guard;
            for (const auto& id : p.trackedParameterIds)
                p.parameterChanged (id, 0.0f);
            direct = { guard.count(), guard.locks(), guard.systemCalls(), 0 };
        });
        audio.join();

       #if QOR_COUNT_C_ALLOCATIONS
        EXPECT_GT (framework.locks, 0) << "the guard sees no locks here";
       #endif
        EXPECT_EQ (framework.allocations, 0);
        EXPECT_EQ (framework.systemCalls, 0);
        EXPECT_EQ (tracked.changes, 40);
        EXPECT_EQ (tracked.allocations, 0);
        EXPECT_EQ (tracked.systemCalls, 0);
        EXPECT_EQ (tracked.locks, framework.locks * tracked.changes) << "the plug-in took locks of its own";
        EXPECT_EQ (direct.allocations + direct.locks + direct.systemCalls, 0);
        EXPECT_TRUE (dirtySeen);
        EXPECT_TRUE (p.slotDirty[0].load());

        // The message thread coalesces what the audio thread flagged into one broadcast.
        deliverNotifications (p);
        EXPECT_EQ (changes.count, 1);
        deliverNotifications (p);
        EXPECT_EQ (changes.count, 1);
    }

    // The dirty rule compares numbers, not texts, but must judge exactly as
    // the comparison texts do: two values give equal keys exactly when they
    // give equal texts. Checked for every tracked parameter over a dense
    // sweep of its normalised range (what the rule compares) and at every
    // rounding boundary of its text, with the float on either side.
    TEST (DirtyTracking, KeysAgreeWithTheComparisonTexts)
    {
        Processor p;
        for (const auto& id : p.trackedParameterIds)
        {
            const auto& range = p.valueTreeState.getParameter (id)->getNormalisableRange();
            std::vector<float> reals;
            for (int i = 0; i <= 50000; ++i)
                reals.push_back (range.convertFrom0to1 ((float) i / 50000.0f));

            const bool hundredths = id == "tubeMix" || id == "tapeMix";
            const bool integers = ! hundredths && id != "inputGain" && id != "outputGain";
            const double scale = hundredths ? 10000.0 : integers ? 1.0 : 100.0;   // text steps per real unit
            const auto steps = (int) std::ceil ((range.end - range.start) * scale);
            for (int n = 0; n <= steps; n += hundredths ? 29 : 1)
            {
                const auto boundary = (float) ((std::floor (range.start * scale) + n + 0.5) / scale);
                for (auto x : { boundary, std::nextafter (boundary, -1.0e9f), std::nextafter (boundary, 1.0e9f) })
                    reals.push_back (x);
            }
            for (float x : { -0.0f, -0.004f, -0.005f, -0.006f, 0.004f, 0.005f, 9.0f, 9.6f, 10.0f, 20000.4f, 20000.6f, 20001.0f })
                reals.push_back (x);

            std::map<juce::String, juce::int64> keyOfText;
            std::map<juce::int64, juce::String> textOfKey;
            int disagreements = 0;
            juce::String example;
            for (auto x : reals)
            {
                const auto text = p.compareText (id, x);
                const auto key = p.compareKey (id, x);
                const auto byText = keyOfText.emplace (text, key).first;
                const auto byKey = textOfKey.emplace (key, text).first;
                if (byText->second != key || byKey->second != text)
                {
                    if (disagreements++ == 0)
                        example = juce::String (x, 9) + " reads " + text + ", key " + juce::String (key);
                }
            }
            EXPECT_EQ (disagreements, 0) << id << ": " << example;
            EXPECT_GT (keyOfText.size(), 2u) << id;
        }
    }
}
