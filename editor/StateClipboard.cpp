/*
 * Hands out one whole snapshot of the clipboard, taken under its lock, from one static instance.
 */
#include "editor/StateClipboard.h"

StateClipboard::Contents StateClipboard::copyContents() const
{
    const juce::ScopedLock lock (clipboardLock);
    return { blob, presetName, dirty, hasBaseline, baseline };
}

StateClipboard& getStateClipboard()
{
    static StateClipboard clipboard;
    return clipboard;
}
