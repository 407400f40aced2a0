#include <gtest/gtest.h>

#include "tests/support/ProcessorTestUtils.h"

#include <thread>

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

    TEST (DirtyTracking, NoBaselineNoDirtyAndBypassNeverCounts)
    {
        Processor p;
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

    TEST (DirtyTracking, SuppressionWindowIgnoresChanges)
    {
        Processor p;
        p.captureBaseline (0);
        p.suppressDirtyTracking();
        EXPECT_TRUE (p.isDirtyTrackingSuppressed());
        setReal (p, "toneTilt", 90.0f);
        EXPECT_FALSE (p.slotDirty[0].load());

        p.clearDirtySuppression();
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
}
