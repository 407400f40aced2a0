#include <gtest/gtest.h>

#include "editor/MorrowvaleQORAudioProcessorEditor.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "tests/support/AudioThreadGuard.h"

#include <thread>

// The parameter tree calls the window's parameter listener on whatever
// thread changed the value: for host automation, the audio thread. There it
// may not allocate, lock or make a system call (posting a message would do
// all three).
TEST (EditorListener, ParameterChangesOnTheAudioThreadNeitherAllocateNorBlock)
{
    MorrowvaleQORAudioProcessor processor;
    auto editor = std::make_unique<MorrowvaleQORAudioProcessorEditor> (processor);

    // The tree hands the listener its own id strings.
    juce::StringArray ids;
    for (auto* id : ParamIds::hostOrder)
        ids.add (id);

    int allocations = 0, blockingCalls = 0;
    std::thread audio ([&]
    {
        ArmedAllocationCounter guard;
        for (int round = 0; round < 50; ++round)
            for (const auto& id : ids)
            {
                // Alternate the slot's dirty flag so the mirror changes too.
                processor.slotDirty[0].store ((round & 1) != 0);
                editor->parameterChanged (id, (round & 1) != 0 ? 1.0f : 0.0f);
            }
        allocations = guard.count();
        blockingCalls = guard.blockingCalls();
    });
    audio.join();

    EXPECT_EQ (allocations, 0);
    EXPECT_EQ (blockingCalls, 0);
    // The work is waiting for the message thread.
    EXPECT_TRUE (editor->bypassPending.load());
    EXPECT_TRUE (editor->clipModePending.load());
    EXPECT_TRUE (editor->trafoPending.load());
    EXPECT_TRUE (editor->presetDisplayPending.load());
    editor.reset();
}
