#include <gtest/gtest.h>

#include "state/SlotTree.h"
#include "tests/support/AudioThreadGuard.h"
#include "tests/support/ProcessorTestUtils.h"

#include <algorithm>
#include <chrono>
#include <functional>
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

        // The audio thread also applies automation of a tracked parameter in
        // each block, as a host's process call does, inside the counted
        // region. The framework's own notification takes the locks measured
        // on the untracked bypass; nothing else may lock or allocate there.
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            auto* automated = p.valueTreeState.getParameter ("outputGain");
            auto* bypass = p.valueTreeState.getParameter ("bypassOn");
            int frameworkLocks = 0;
            {
                ArmedAllocationCounter guard;
                bypass->setValueNotifyingHost (bypass->getValue());
                frameworkLocks = guard.locks();
            }
            for (int block = 0; running.load(); ++block)
            {
                buffer.clear();
                buffer.setSample (0, 0, 0.5f);
                ArmedAllocationCounter guard;
                automated->setValueNotifyingHost (block % 2 == 0 ? 0.3f : 0.7f);
                p.processBlock (buffer, midi);
                // (The framework skips its second lock for a value it already holds.)
                audioThreadViolations += guard.count() + guard.systemCalls() + std::max (0, guard.locks() - frameworkLocks);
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

    // A whole-slot read on one thread while another switches: each read must
    // hand back that slot's own settings, never the live state of the other.
    TEST (SlotConcurrency, SlotReadsAgreeWithSwitches)
    {
        Processor p;
        p.prepareToPlay (48000.0, 256);
        ASSERT_TRUE (p.storeBlobInSlot (0, stateBlob ({ { "tubeMix", 10.0f } })));
        ASSERT_TRUE (p.storeBlobInSlot (1, stateBlob ({ { "tubeMix", 20.0f } })));

        // Loading a slot tells the parameter listeners; one that takes its
        // time holds the switch between loading the settings and naming the
        // new active slot, where a read would catch the live state half-way.
        struct SlowListener : juce::AudioProcessorValueTreeState::Listener
        {
            void parameterChanged (const juce::String&, float) override { std::this_thread::sleep_for (std::chrono::microseconds (200)); }
        } slow;
        p.valueTreeState.addParameterListener ("tubeMix", &slow);

        std::atomic<bool> running { true };
        std::atomic<int> reads { 0 }, wrong { 0 };
        std::thread reader ([&]
        {
            while (running.load() || reads.load() < 50)
                for (int slot : { 0, 1 })
                {
                    juce::MemoryBlock blob;
                    const auto ok = p.getSlotBlob (slot, blob);
                    const auto value = (double) SlotTree::treeFromBinary (blob).getChildWithProperty ("id", "tubeMix")["value"];
                    ++reads;
                    if (! ok || ! juce::exactlyEqual (value, slot == 0 ? 10.0 : 20.0))
                        ++wrong;
                }
        });

        for (int i = 0; i < 200; ++i)
            i % 2 == 0 ? p.switchToSlotB() : p.switchToSlotA();
        running.store (false);
        reader.join();
        p.valueTreeState.removeParameterListener ("tubeMix", &slow);
        EXPECT_EQ (wrong.load(), 0) << "of " << reads.load() << " reads";
    }

    // The blob spin lock guards pointer-sized work only: it is free whenever
    // the live state is copied (the parameter tree writes its values into the
    // state then) or replaced, in every operation that captures or loads a slot.
    TEST (SlotConcurrency, BlobLockIsFreeWhileTheLiveStateIsCopied)
    {
        struct LockProbe : juce::ValueTree::Listener
        {
            explicit LockProbe (juce::SpinLock& l) : lock (l) {}
            void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { probe(); }
            void valueTreeRedirected (juce::ValueTree&) override { probe(); }
            void probe()
            {
                ++changes;
                if (lock.tryEnter())
                    lock.exit();
                else
                    ++heldDuringChange;
            }
            juce::SpinLock& lock;
            int changes = 0, heldDuringChange = 0;
        };

        Processor p;
        LockProbe probe (p.slotBlobLock);
        p.valueTreeState.state.addListener (&probe);
        float tube = 10.0f;
        const auto moveAndRun = [&] (const std::function<void()>& operation)
        {
            setReal (p, "tubeMix", tube += 1.0f);   // the next copy writes it into the state
            operation();
        };

        moveAndRun ([&] { p.prepareToPlay (48000.0, 256); });   // first fill
        moveAndRun ([&] { p.switchToSlotB(); });
        moveAndRun ([&] { juce::MemoryBlock state; p.getStateInformation (state); });
        moveAndRun ([&] { juce::MemoryBlock blob; p.getSlotBlob (1, blob); });
        moveAndRun ([&] { p.copySlot (1, 0); });
        moveAndRun ([&] { p.switchToSlotA(); });
        p.valueTreeState.state.removeListener (&probe);

        EXPECT_GT (probe.changes, 6);
        EXPECT_EQ (probe.heldDuringChange, 0);
    }
}
