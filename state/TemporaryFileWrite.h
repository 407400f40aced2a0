#pragma once

#include <juce_core/juce_core.h>

#include <functional>

// Writes a file through a temporary file in the target's folder that then
// replaces the target, so the target is either untouched or complete.
namespace TemporaryFileWrite
{
    enum class Outcome
    {
        ok,
        folderRefused,  // the temporary file could not be opened: its folder takes no new file
        openFailed,     // the temporary file could not be opened for another reason
        writeFailed,    // the stream failed, or fewer bytes reached the disk than were written
        commitFailed    // the temporary file could not replace the target
    };

    // `temporaryFileOptions` are juce::TemporaryFile's option flags. The
    // temporary file is gone when this returns, whatever the outcome.
    Outcome write (const juce::File& target, int temporaryFileOptions, size_t bufferSize,
                   const std::function<void (juce::OutputStream&)>& writeContent);
}
