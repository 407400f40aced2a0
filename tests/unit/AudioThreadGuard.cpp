#include "tests/support/AudioThreadGuard.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// A counting global allocator for this test binary: operator new and delete
// everywhere, and with glibc (outside sanitizer builds) the C allocation
// functions too, which the framework's heap blocks use. It counts only while
// a test has armed it on its own thread, so the other tests in the binary
// (and other threads) are unaffected.

namespace
{
    thread_local bool countingArmed = false;
    std::atomic<int> allocationsWhileArmed { 0 };
    std::atomic<int> blockingCallsWhileArmed { 0 };
}

ArmedAllocationCounter::ArmedAllocationCounter() { allocationsWhileArmed = 0; blockingCallsWhileArmed = 0; countingArmed = true; }
ArmedAllocationCounter::~ArmedAllocationCounter() { countingArmed = false; }
int ArmedAllocationCounter::count() const { return allocationsWhileArmed.load(); }
int ArmedAllocationCounter::blockingCalls() const { return blockingCallsWhileArmed.load(); }

namespace
{
    void countAllocation() noexcept
    {
        if (countingArmed)
            allocationsWhileArmed.fetch_add (1);
    }

    void countBlockingCall() noexcept
    {
        if (countingArmed)
            blockingCallsWhileArmed.fetch_add (1);
    }
}

#if QOR_COUNT_C_ALLOCATIONS
 #include <dlfcn.h>
 #include <pthread.h>
 #include <sched.h>
 #include <time.h>
 #include <unistd.h>

// Locks and system calls an audio thread must never make, counted the same
// way and then handed to the C library's own functions.
 #define QOR_FORWARD(ret, name, params, args)                                        \
    extern "C" ret name params                                                       \
    {                                                                                \
        countBlockingCall();                                                         \
        static auto* real = reinterpret_cast<ret (*) params> (dlsym (RTLD_NEXT, #name)); \
        return real args;                                                            \
    }

QOR_FORWARD (int, pthread_mutex_lock, (pthread_mutex_t* m), (m))
QOR_FORWARD (int, pthread_mutex_trylock, (pthread_mutex_t* m), (m))
QOR_FORWARD (int, pthread_rwlock_rdlock, (pthread_rwlock_t* l), (l))
QOR_FORWARD (int, pthread_rwlock_wrlock, (pthread_rwlock_t* l), (l))
QOR_FORWARD (int, pthread_cond_wait, (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
QOR_FORWARD (ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
QOR_FORWARD (ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
QOR_FORWARD (int, close, (int fd), (fd))
QOR_FORWARD (int, nanosleep, (const struct timespec* a, struct timespec* b), (a, b))
QOR_FORWARD (int, usleep, (useconds_t t), (t))
QOR_FORWARD (int, sched_yield, (), ())
 #undef QOR_FORWARD
#endif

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
