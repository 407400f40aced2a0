#include <gtest/gtest.h>

#include "tests/support/DspTestUtils.h"

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <cstdlib>
#include <new>

// A counting global allocator for this test binary: operator new and delete
// everywhere, and with glibc (outside sanitizer builds) the C allocation
// functions too, which the framework's heap blocks use. It counts only while
// a test has armed it on its own thread, so the other tests in the binary
// (and other threads) are unaffected.
#if defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define QOR_SANITIZED_BUILD 1
 #endif
#endif
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define QOR_SANITIZED_BUILD 1
#endif
#if defined (__GLIBC__) && ! defined (QOR_SANITIZED_BUILD)
 #define QOR_COUNT_C_ALLOCATIONS 1
#else
 #define QOR_COUNT_C_ALLOCATIONS 0
#endif

namespace
{
    thread_local bool countingArmed = false;
    std::atomic<int> allocationsWhileArmed { 0 };

    void countAllocation() noexcept
    {
        if (countingArmed)
            allocationsWhileArmed.fetch_add (1);
    }

    struct ArmedAllocationCounter
    {
        ArmedAllocationCounter() { allocationsWhileArmed = 0; countingArmed = true; }
        ~ArmedAllocationCounter() { countingArmed = false; }
        int count() const { return allocationsWhileArmed.load(); }
    };
}

#if QOR_COUNT_C_ALLOCATIONS
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size) { countAllocation(); return __libc_malloc (size); }
    void* calloc (std::size_t n, std::size_t size) { countAllocation(); return __libc_calloc (n, size); }
    void* realloc (void* p, std::size_t size) { countAllocation(); return __libc_realloc (p, size); }
    void* memalign (std::size_t alignment, std::size_t size) { countAllocation(); return __libc_memalign (alignment, size); }
    void* aligned_alloc (std::size_t alignment, std::size_t size) { countAllocation(); return __libc_memalign (alignment, size); }
    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        countAllocation();
        *result = __libc_memalign (alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}
#endif

namespace
{
    void* allocate (std::size_t size)
    {
        if (! QOR_COUNT_C_ALLOCATIONS)
            countAllocation();
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (! QOR_COUNT_C_ALLOCATIONS)
            countAllocation();
        const auto a = std::max ((std::size_t) alignment, sizeof (void*));
       #if defined (_MSC_VER)
        void* p = _aligned_malloc (size == 0 ? a : size, a);
       #else
        void* p = std::aligned_alloc (a, (std::max (size, (std::size_t) 1) + a - 1) / a * a);
       #endif
        if (p == nullptr)
            throw std::bad_alloc();
        return p;
    }

    void freeAligned (void* p) noexcept
    {
       #if defined (_MSC_VER)
        _aligned_free (p);
       #else
        std::free (p);
       #endif
    }
}

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { freeAligned (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { freeAligned (p); }

namespace
{
    using namespace DspTest;

    TEST (DspRealtime, CounterSeesAllocationsWhenArmed)
    {
        ArmedAllocationCounter counter;
        auto* p = new int (3);
        delete p;
        EXPECT_EQ (counter.count(), 1);
       #if QOR_COUNT_C_ALLOCATIONS
        juce::HeapBlock<float> block (16);
        EXPECT_EQ (counter.count(), 2);
       #endif
    }

    // processBlock never allocates: not for any block size (cut or not), layout,
    // ramp, redesign, mode change, bypass toggle or stage switching on and off.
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

        for (int channels : { 1, 2, 3 })
            for (int blockSize : { 1, 64, 512, 70000 })
            {
                auto p = prepared (44100.0, std::min (blockSize, 512));
                p->analogStageOn = true;
                auto audio = noise (std::max (blockSize, 2048), 0.5f, channels);
                juce::MidiBuffer midi;

                int allocations = 0;
                for (int block = 0; block < 30; ++block)
                {
                    for (const auto& c : script)
                        if (c.block == block)
                            TestUtils::setReal (*p, c.id, c.value);
                    p->fastSaturator = block % 2 == 0;

                    juce::AudioBuffer<float> part (audio.getArrayOfWritePointers(), channels, 0, blockSize);
                    ArmedAllocationCounter counter;
                    p->processBlock (part, midi);
                    allocations += counter.count();
                }
                EXPECT_EQ (allocations, 0) << channels << " channels, block " << blockSize;
            }
    }
}
