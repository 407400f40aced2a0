#pragma once

#include <juce_core/juce_core.h>

// One folder entry as it stood at a moment: a delete question captures the
// entry it asks about, and the answer acts only when the entry at that path
// is still this one. Another file renamed onto the path, a folder or a link
// put in its place, or new content written into it all count as different.
class PresetFileIdentity
{
public:
    PresetFileIdentity() = default;

    // The entry at `file` itself: a link is told apart from the file it
    // leads to, and from another link to the same file.
    static PresetFileIdentity of (const juce::File& file);

    bool exists() const noexcept { return kind != Kind::none; }
    bool operator== (const PresetFileIdentity&) const noexcept;
    bool operator!= (const PresetFileIdentity& other) const noexcept { return ! operator== (other); }

private:
    enum class Kind { none, file, link, other };
    Kind kind = Kind::none;
    juce::uint64 volume = 0, entry = 0;   // of the entry itself, a link not followed
    juce::uint64 target = 0;              // of the file it reads
    juce::int64 size = -1, modified = 0;
    juce::uint64 contentHash = 0;
};
