#pragma once

#include <juce_core/juce_core.h>

// The outcome of a preset save: a code the editor turns into its own dialog
// text, and a technical message (empty on success).
struct PresetResult
{
    enum Code
    {
        ok = 0,
        invalidName = 1,
        folderError = 2,
        noWriteAccess = 3,
        tempFileError = 4,
        writeError = 5,
        commitError = 6,
        serialiseError = 7
    };

    int code = ok;
    juce::String message;

    bool wasOk() const noexcept { return code == ok; }
};
