#include <gtest/gtest.h>

#include "tests/support/ProcessorTestUtils.h"

#include <atomic>
#include <thread>

namespace
{
    using Processor = MorrowvaleQORAudioProcessor;

    // A host state of `p` in which `activeSlot` is active and the other slot
    // is stored dirty: it holds TUBE 40 where the preset both name (the
    // default one, whose values are the live settings and both baselines)
    // gives 0.
    juce::MemoryBlock stateWithDirtyInactiveSlot (Processor& p, int activeSlot)
    {
        juce::MemoryBlock state;
        p.getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        xml->setAttribute ("isStateA", activeSlot == 0 ? "1" : "0");

        auto* inactive = xml->getChildByName (activeSlot == 0 ? "STATE_B" : "STATE_A");
        juce::MemoryBlock blob;
        blob.fromBase64Encoding (inactive->getAllSubText());
        auto slot = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        for (auto* param : slot->getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == "tubeMix")
                param->setAttribute ("value", 40.0);
        juce::AudioProcessor::copyXmlToBinary (*slot, blob);
        inactive->deleteAllTextElements();
        inactive->addTextElement (blob.toBase64Encoding());

        auto* ui = xml->getChildByName ("UI");
        ui->setAttribute ("dirtyA", activeSlot == 0 ? "0" : "1");
        ui->setAttribute ("dirtyB", activeSlot == 0 ? "1" : "0");
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        return state;
    }

    // Restores that change the active slot while the host automates a
    // tracked parameter on another thread. Until a restore names the new
    // active slot, the listeners still see the old one; a change judged
    // there against the baseline just restored for that slot overwrites
    // its restored dirty flag, and nothing puts it back: the slot shows a
    // wrong " *" and the next save stores it. Every restore must leave the
    // inactive slot with the dirty flag it stored.
    TEST (RestoreConcurrency, AutomationNeverOverwritesTheRestoredFlagOfTheSlotLeft)
    {
        Processor p;
        p.prepareToPlay (48000.0, 256);   // both slots hold the same settings
        p.captureBaseline (0);
        p.captureBaseline (1);
        const juce::MemoryBlock states[] = { stateWithDirtyInactiveSlot (p, 0), stateWithDirtyInactiveSlot (p, 1) };

        // The automated value never moves, so every change finds the live
        // settings equal to either slot's baseline: clean.
        auto* automated = p.valueTreeState.getParameter ("outputGain");
        const auto value = automated->getValue();
        std::atomic<bool> running { true };
        std::atomic<int> changes { 0 };
        std::thread automation ([&]
        {
            while (running.load())
            {
                automated->setValueNotifyingHost (value);
                ++changes;
            }
        });
        while (changes.load() == 0)
            std::this_thread::yield();

        constexpr int rounds = 400;
        int wrong = 0;
        for (int i = 0; i < rounds; ++i)
        {
            const auto active = i % 2;
            p.setStateInformation (states[active].getData(), (int) states[active].getSize());
            if (p.activeSlot() != active || ! p.slotDirty[(size_t) (1 - active)].load())
                ++wrong;
        }
        running.store (false);
        automation.join();

        EXPECT_EQ (wrong, 0) << "of " << rounds << " restores, with " << changes.load() << " changes";
    }
}
