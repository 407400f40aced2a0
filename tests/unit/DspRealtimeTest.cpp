#include <gtest/gtest.h>

#include "tests/support/AudioThreadGuard.h"
#include "tests/support/DspTestUtils.h"

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <new>


namespace
{
    using namespace DspTest;

    TEST (DspRealtime, CounterSeesAllocationsWhenArmed)
    {
        ArmedAllocationCounter counter;
        int* volatile p = new int (3); // volatile: keeps the pair from being optimised away
        delete p;
        EXPECT_EQ (counter.count(), 1);
       #if QOR_COUNT_C_ALLOCATIONS
        juce::HeapBlock<float> block (16);
        static std::atomic<float*> escape;
        escape.store (block.get()); // the block escapes, so it cannot be optimised away
        EXPECT_EQ (counter.count(), 2);

        juce::CriticalSection lock;
        { const juce::ScopedLock held (lock); }
        std::mutex mutex;
        { const std::lock_guard<std::mutex> held (mutex); }
        juce::Thread::yield();
        EXPECT_EQ (counter.blockingCalls(), 3);
       #endif
    }

    // processBlock never allocates, locks or makes a system call: not for any block size (cut or not), layout,
    // ramp, redesign, mode change, bypass toggle or stage switching on and off, in either precision of the
    // filters, nor for NaN, infinite or huge input samples.
    // Parameters change between blocks, outside the counted calls.
    TEST (DspRealtime, ProcessBlockNeverAllocates)
    {
        struct Change { int block; const char* id; float value; };
        const Change script[] = {
            { 2, "toneTilt", 90.0f }, { 3, "tubeMix", 100.0f }, { 4, "tapeMix", 100.0f }, { 5, "outLowCutFreq", 300.0f },
            { 6, "outHighCutFreq", 4000.0f }, { 7, "clipMode", 2.0f }, { 8, "globalMix", 40.0f }, { 9, "inputGain", 12.0f },
            { 10, "bypassOn", 1.0f }, { 14, "bypassOn", 0.0f }, { 15, "trafoOn", 0.0f }, { 16, "clipMode", 0.0f },
            { 17, "tapeMix", 0.0f }, { 18, "tubeMix", 0.0f }, { 19, "toneTilt", 50.0f }, { 20, "outLowCutFreq", 0.0f },
            { 21, "outHighCutFreq", 20001.0f }, { 22, "globalMix", 0.0f }, { 26, "globalMix", 100.0f },
        };

        for (double rate : { 44100.0, 96000.0 })
        for (int channels : { 1, 2, 3 })
            for (int blockSize : { 1, 64, 512, 70000 })
            {
                auto p = prepared (rate, std::min (blockSize, 512));
                p->analogStageOn = true;
                const auto input = noise (std::max (blockSize, 2048), 0.5f, channels);
                auto audio = input;
                juce::MidiBuffer midi;

                int allocations = 0, blockingCalls = 0;
                for (int block = 0; block < 30; ++block)
                {
                    for (const auto& c : script)
                        if (c.block == block)
                            TestUtils::setReal (*p, c.id, c.value);
                    p->fastSaturator = block % 2 == 0;
                    audio.makeCopyOf (input, true);
                    if (block % 6 == 5)
                        for (int at : { 0, blockSize / 3, blockSize - 1 })
                            audio.setSample (channels - 1, at, block % 18 == 5    ? std::numeric_limits<float>::quiet_NaN()
                                                               : block % 18 == 11 ? -std::numeric_limits<float>::infinity()
                                                                                  : 1.0e30f);

                    juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), channels, 0, blockSize);
                    ArmedAllocationCounter counter;
                    // The host's own bypass, on for a few blocks.
                    if (block >= 23 && block < 25)
                        p->processBlockBypassed (part, midi);
                    else
                        p->processBlock (part, midi);
                    allocations += counter.count();
                    blockingCalls += counter.blockingCalls();
                }
                EXPECT_EQ (allocations, 0) << rate << " Hz, " << channels << " channels, block " << blockSize;
                EXPECT_EQ (blockingCalls, 0) << rate << " Hz, " << channels << " channels, block " << blockSize;
            }
    }
}
