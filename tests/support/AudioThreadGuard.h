#pragma once

#include <cstddef> // defines __GLIBC__ where glibc is the C library

#if defined (__has_feature)
 #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer) || __has_feature (memory_sanitizer)
  #define QOR_SANITIZED_BUILD 1
 #endif
#endif
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define QOR_SANITIZED_BUILD 1
#endif
#if ! defined (QOR_SANITIZED_BUILD)
 #define QOR_SANITIZED_BUILD 0
#endif

// With glibc every build counts C allocations, locks and system calls: plain
// builds through their own allocator, sanitizer builds through the sanitizer's
// allocation hooks; locks and system calls are forwarded to whatever the C
// library or the sanitizer runtime would have called.
#if defined (__GLIBC__)
 #define QOR_COUNT_C_ALLOCATIONS 1
#else
 #define QOR_COUNT_C_ALLOCATIONS 0
#endif

// Counts, on the thread that arms it, what an audio thread must never do:
// allocate, take a lock or make a system call. The counting functions live
// in tests/unit/AudioThreadGuard.cpp. Outside glibc only the binary's own
// operator new is counted (nothing at all in sanitizer builds there), and no
// lock or system call is seen.
struct ArmedAllocationCounter
{
    ArmedAllocationCounter();
    ~ArmedAllocationCounter();
    int count() const;          // allocations while armed
    int locks() const;          // locks taken (or tried, or waited on) while armed
    int systemCalls() const;    // reads, writes, closes, sleeps and yields while armed
    int blockingCalls() const { return locks() + systemCalls(); }
};
