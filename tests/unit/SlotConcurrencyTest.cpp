#include <gtest/gtest.h>

#include "state/SlotTree.h"
#include "tests/support/AudioThreadGuard.h"
#include "tests/support/ProcessorTestUtils.h"

#include <thread>

namespace
{
    using namespace TestUtils;
    using Processor = MorrowvaleQORAudioProcessor;

    float tubeMixIn (const juce::XmlElement& state, const char* slotTag)
    {
        juce::MemoryBlock blob;
        if (auto* slot = state.getChildByName (slotTag))
            blob.fromBase64Encoding (slot->getAllSubText());
        const auto tree = SlotTree::treeFromBinary (blob);
        return (float) (double) tree.getChildWithProperty ("id", "tubeMix")["value"];
    }

    // One thread switches slots and stores, another saves the host state, a
    // third runs the audio. Every save must show slot A's settings in A and
    // slot B's in B, however the threads interleave, and the audio thread
    // never waits on any of it.
    TEST (SlotConcurrency, SwitchStoreSaveAndAudioNeverMixSlots)
    {
        Processor p;
        p.prepareToPlay (48000.0, 256);
        const auto blobA = stateBlob ({ { "tubeMix", 10.0f } });
        const auto blobB = stateBlob ({ { "tubeMix", 20.0f } });
        ASSERT_TRUE (p.storeBlobInSlot (0, blobA));
        ASSERT_TRUE (p.storeBlobInSlot (1, blobB));

        constexpr int rounds = 300;
        std::atomic<bool> running { true };
        std::atomic<int> mixedSaves { 0 }, saves { 0 }, audioThreadViolations { 0 };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (running.load())
            {
                buffer.clear();
                buffer.setSample (0, 0, 0.5f);
                ArmedAllocationCounter guard;
                p.processBlock (buffer, midi);
                audioThreadViolations += guard.count() + guard.blockingCalls();
            }
        });

        std::thread saver ([&]
        {
            while (running.load())
            {
                juce::MemoryBlock state;
                p.getStateInformation (state);
                const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
                ++saves;
                if (xml == nullptr || ! juce::exactlyEqual (tubeMixIn (*xml, "STATE_A"), 10.0f)
                    || ! juce::exactlyEqual (tubeMixIn (*xml, "STATE_B"), 20.0f))
                    ++mixedSaves;
            }
        });

        for (int i = 0; i < rounds; ++i)
        {
            if (i % 2 == 0)
            {
                p.switchToSlotB();
                p.storeBlobInSlot (0, blobA);
            }
            else
            {
                p.switchToSlotA();
                p.storeBlobInSlot (1, blobB);
            }
        }
        // Let the saver see the final arrangement at least once.
        while (saves.load() < 5)
            std::this_thread::yield();

        running.store (false);
        audio.join();
        saver.join();

        EXPECT_EQ (mixedSaves.load(), 0) << "of " << saves.load() << " saves";
        // The audio thread never allocated, locked or made a system call meanwhile.
        EXPECT_EQ (audioThreadViolations.load(), 0);
        EXPECT_TRUE (p.isStateA.load());
        EXPECT_EQ (real (p, "tubeMix"), 10.0f);
        juce::MemoryBlock inB;
        ASSERT_TRUE (p.getSlotBlob (1, inB));
        EXPECT_EQ ((double) SlotTree::treeFromBinary (inB).getChildWithProperty ("id", "tubeMix")["value"], 20.0);
    }
}
