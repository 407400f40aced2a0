#include "tests/support/AudioThreadGuard.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// The counting side of the audio-thread guard for this test binary: the
// allocator, locks and system calls everywhere in the process, counted only
// while a test has armed the guard on its own thread, so the other tests in
// the binary (and other threads) are unaffected.

namespace
{
    thread_local bool countingArmed = false;
    std::atomic<int> allocationsWhileArmed { 0 };
    std::atomic<int> locksWhileArmed { 0 };
    std::atomic<int> systemCallsWhileArmed { 0 };

    void countAllocation() noexcept
    {
        if (countingArmed)
            allocationsWhileArmed.fetch_add (1);
    }

    void countLock() noexcept
    {
        if (countingArmed)
            locksWhileArmed.fetch_add (1);
    }

    void countSystemCall() noexcept
    {
        if (countingArmed)
            systemCallsWhileArmed.fetch_add (1);
    }

    void prepareCounting();
}

ArmedAllocationCounter::ArmedAllocationCounter()
{
    prepareCounting();
    allocationsWhileArmed = 0;
    locksWhileArmed = 0;
    systemCallsWhileArmed = 0;
    countingArmed = true;
}

ArmedAllocationCounter::~ArmedAllocationCounter() { countingArmed = false; }
int ArmedAllocationCounter::count() const { return allocationsWhileArmed.load(); }
int ArmedAllocationCounter::locks() const { return locksWhileArmed.load(); }
int ArmedAllocationCounter::systemCalls() const { return systemCallsWhileArmed.load(); }

#if defined (__GLIBC__)
 #include <dlfcn.h>
 #include <pthread.h>
 #include <sched.h>
 #include <time.h>
 #include <unistd.h>

// Each function below is counted and then handed on. A sanitizer runtime
// linked into the binary defines its interceptors as __interceptor_<name>
// (weak here, so they are null in other builds); calling them keeps the
// sanitizer's view of locks and buffers intact. Otherwise the next
// definition in load order is used: a shared sanitizer runtime, or the C
// library. The look-up happens before a guard is armed, never while counting.
 #define QOR_FORWARD(kind, ret, name, params, args)                                      \
    extern "C" ret __interceptor_##name params __attribute__ ((weak));                   \
    namespace { std::atomic<ret (*) params> real_##name { nullptr };                      \
                ret (*resolve_##name()) params                                           \
                {                                                                        \
                    auto* f = real_##name.load();                                        \
                    if (f == nullptr)                                                    \
                    {                                                                    \
                        f = __interceptor_##name != nullptr                              \
                              ? &__interceptor_##name                                     \
                              : reinterpret_cast<ret (*) params> (dlsym (RTLD_NEXT, #name)); \
                        real_##name.store (f);                                           \
                    }                                                                    \
                    return f;                                                            \
                } }                                                                      \
    extern "C" ret name params                                                           \
    {                                                                                    \
        kind();                                                                          \
        return resolve_##name() args;                                                    \
    }

QOR_FORWARD (countLock, int, pthread_mutex_lock, (pthread_mutex_t* m), (m))
QOR_FORWARD (countLock, int, pthread_mutex_trylock, (pthread_mutex_t* m), (m))
QOR_FORWARD (countLock, int, pthread_rwlock_rdlock, (pthread_rwlock_t* l), (l))
QOR_FORWARD (countLock, int, pthread_rwlock_wrlock, (pthread_rwlock_t* l), (l))
QOR_FORWARD (countLock, int, pthread_cond_wait, (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
QOR_FORWARD (countSystemCall, ssize_t, write, (int fd, const void* b, size_t n), (fd, b, n))
QOR_FORWARD (countSystemCall, ssize_t, read, (int fd, void* b, size_t n), (fd, b, n))
QOR_FORWARD (countSystemCall, int, close, (int fd), (fd))
QOR_FORWARD (countSystemCall, int, nanosleep, (const struct timespec* a, struct timespec* b), (a, b))
QOR_FORWARD (countSystemCall, int, usleep, (useconds_t t), (t))
QOR_FORWARD (countSystemCall, int, sched_yield, (), ())
 #undef QOR_FORWARD

 #if QOR_SANITIZED_BUILD
  #if __has_include (<sanitizer/allocator_interface.h>)
   #include <sanitizer/allocator_interface.h>
  #else
// GCC's sanitizer runtimes export the hook but ship no header for it.
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*) (const volatile void*, size_t),
                                                          void (*) (const volatile void*));
  #endif

// The sanitizer owns the allocator; it reports every allocation (malloc,
// operator new, the framework's heap blocks) to this hook.
namespace
{
    void onSanitizerMalloc (const volatile void*, size_t) { countAllocation(); }
    void onSanitizerFree (const volatile void*) {}
}
 #else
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
    void prepareCounting()
    {
        static const bool prepared = []
        {
            resolve_pthread_mutex_lock(); resolve_pthread_mutex_trylock();
            resolve_pthread_rwlock_rdlock(); resolve_pthread_rwlock_wrlock(); resolve_pthread_cond_wait();
            resolve_write(); resolve_read(); resolve_close(); resolve_nanosleep(); resolve_usleep(); resolve_sched_yield();
           #if QOR_SANITIZED_BUILD
            __sanitizer_install_malloc_and_free_hooks (onSanitizerMalloc, onSanitizerFree);
           #endif
            return true;
        }();
        juce::ignoreUnused (prepared);
    }
}
#else
namespace { void prepareCounting() {} }
#endif

// The sanitizers bring their own operator new and delete (and report them to
// the hook above); elsewhere the binary's own count them.
#if ! QOR_SANITIZED_BUILD
namespace
{
    void* allocate (std::size_t size)
    {
        // With glibc the C allocation (or the sanitizer's hook) counts it.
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
#endif
