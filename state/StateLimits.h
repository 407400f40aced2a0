#pragma once

#include <cstddef>

// The largest documents the plug-in reads, each well above anything it
// writes; a larger one is refused as damaged before it is read. Together
// with what each reader keeps of a document (SafeXml), they bound what one
// restore or preset load may cost.
namespace StateLimits
{
    // One slot's settings (the plug-in writes a few hundred bytes).
    constexpr size_t slotBytes = 1 << 20;

    // A preset file (the plug-in writes about 600 bytes).
    constexpr size_t presetFileBytes = 4 << 20;

    // The whole host state: both slots at their limit take about 2.8 MB in
    // their text form, and the rest of the state little more than the two
    // preset names.
    constexpr size_t hostStateBytes = 8 << 20;
}
