#pragma once

#include <juce_core/juce_core.h>

#include <optional>

#if JUCE_LINUX
 #include <fcntl.h>
 #include <malloc.h>
 #include <unistd.h>
#endif

// How far an operation raises the process's resident memory above what it
// held before: the kernel's high-water mark of resident pages, reset just
// before the operation. Load on the machine does not change it (unlike
// time). Freed memory the allocator still holds is handed back first, so
// that the operation cannot reuse pages already counted as resident. Only
// where the kernel offers the reset (Linux), and not under a sanitizer,
// whose allocator keeps freed memory on purpose.
namespace PeakMemory
{
    inline constexpr bool underSanitizer =
       #if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        true;
       #elif defined(__has_feature)
        #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
         true;
        #else
         false;
        #endif
       #else
        false;
       #endif

    // A line of /proc/self/status ("VmHWM", "VmRSS") in bytes.
    inline std::optional<juce::int64> statusBytes (const char* key)
    {
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/self/status").loadFileAsString());
        for (const auto& line : lines)
            if (line.startsWith (juce::String (key) + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;
        return std::nullopt;
    }

    inline bool resetPeak()
    {
       #if JUCE_LINUX
        const auto fd = ::open ("/proc/self/clear_refs", O_WRONLY);
        if (fd < 0)
            return false;
        const auto written = ::write (fd, "5", 1);
        ::close (fd);
        return written == 1;
       #else
        return false;
       #endif
    }

    // Bytes by which resident memory rose at its highest while `operation`
    // ran; nothing where it cannot be measured.
    template <typename Operation>
    std::optional<juce::int64> growth (Operation&& operation)
    {
        if (underSanitizer)
            return std::nullopt;
       #if JUCE_LINUX
        malloc_trim (0);
        if (! resetPeak())
            return std::nullopt;
        const auto before = statusBytes ("VmHWM");
        operation();
        const auto peak = statusBytes ("VmHWM");
        if (! before.has_value() || ! peak.has_value())
            return std::nullopt;
        return *peak - *before;
       #else
        juce::ignoreUnused (operation);
        return std::nullopt;
       #endif
    }

    inline double megabytes (juce::int64 bytes) { return (double) bytes / (1024.0 * 1024.0); }
}
