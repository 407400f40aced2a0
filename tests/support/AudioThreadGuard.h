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
#if defined (__GLIBC__) && ! defined (QOR_SANITIZED_BUILD)
 #define QOR_COUNT_C_ALLOCATIONS 1
#else
 #define QOR_COUNT_C_ALLOCATIONS 0
#endif

// Counts, on the thread that arms it, what an audio thread must never do:
// allocate, take a lock or make a system call. The counting allocator and
// the forwarding functions live in tests/unit/AudioThreadGuard.cpp; outside
// glibc, and in sanitizer builds (whose runtimes own these functions), only
// operator new is counted and no blocking call is seen.
struct ArmedAllocationCounter
{
    ArmedAllocationCounter();
    ~ArmedAllocationCounter();
    int count() const;          // allocations while armed
    int blockingCalls() const;  // locks taken and system calls made while armed
};
