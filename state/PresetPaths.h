#pragma once

#include <juce_core/juce_core.h>

// File-system helpers of the preset library that keep every path it forms
// inside the folder it was formed under.
namespace PresetPaths
{
    // `base` followed by the components of `relativePath`, one at a time,
    // separated by "/" (and by the system's own separator where that is
    // another character). Empty and "." components are ignored; a ".."
    // component gives the empty File, and so does a result that does not lie
    // inside `base`. A component starting with "~" is a name like any other.
    juce::File childInside (const juce::File& base, const juce::String& relativePath);

    bool hasPresetExtension (const juce::String& fileName);

    // True for a regular file, behind any links. Anything else named like a
    // preset (a named pipe, a device, a link to one) is never opened: a pipe
    // holds whoever opens it until something writes to it, and a device may
    // never end.
    bool isRegularFile (const juce::File& file);

    // Where `file` really is, every link on the way followed, its own
    // included; the empty File when it does not exist.
    juce::File realLocation (const juce::File& file);

    // Where the folder entry `file` itself lies: the real location of its
    // folder, and its own name. A link is judged where it lies, not where it
    // leads; removing `file` removes exactly this entry.
    juce::File realEntryLocation (const juce::File& file);

    // True when every step from `base` down to `file` is a folder entry of
    // exactly that name, letter case included: a file system that ignores
    // case would also open `file` under another spelling.
    bool isSpelledAsOnDisk (const juce::File& base, const juce::File& file);

    // `file`, an existing entry below `base`, with every step below `base`
    // spelled as its folder lists it: on a file system that ignores letter
    // case, "User/warm.kel" may open the entry listed as "User/Warm.kel".
    // `file` itself where a step is not listed at all.
    juce::File spelledAsOnDisk (const juce::File& base, const juce::File& file);

    // The preset files in `folder` (and below it when `recursive`), matched on
    // ".kel" ignoring case, regular files only. Linked folders are followed only where that does
    // not lead back into a folder already being scanned.
    juce::Array<juce::File> findPresetFiles (const juce::File& folder, bool recursive);

    // Copies `source` to `destination` unless the destination already exists
    // as a file; creates the destination's folder when it is missing.
    void copyWithoutOverwriting (const juce::File& source, const juce::File& destination);
}
