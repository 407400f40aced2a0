#pragma once

#include <juce_core/juce_core.h>

namespace QorUiTest
{
    // Runs a command-line tool (xdotool, import) to its end: true when it
    // succeeded.
    inline bool runTool (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        if (! process.start (command, 0))
            return false;
        return process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
    }
}
