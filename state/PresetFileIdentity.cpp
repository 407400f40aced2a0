/*
 * Takes a snapshot of a folder entry and compares two such snapshots. The entry itself is examined
 * first without following a link, then the file it leads to is examined for size, time and
 * content. A path that is empty, missing or unreadable at the first step yields the default
 * identity, whose kind is none.
 */
#include "state/PresetFileIdentity.h"

#include "state/PresetPaths.h"

#include <algorithm>
#include <filesystem>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

namespace
{
    // A preset is well under a kilobyte; a larger file named like one is
    // told apart by its first megabyte, its size and its time.
    constexpr juce::int64 hashedBytes = 1 << 20;

    // A file that can't be opened gives 0, while an empty one gives the starting constant, so the
    // two stay distinct.
    juce::uint64 hashOfContent (const juce::File& file)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk())
            return 0;

        // FNV-1a, 64 bits.
        juce::uint64 hash = 14695981039346656037ull;
        char buffer[8192];
        for (juce::int64 left = hashedBytes; left > 0;)
        {
            // The last read is cut to what is left of the megabyte, so bytes beyond it never reach
            // the hash.
            const auto read = in.read (buffer, (int) std::min ((juce::int64) sizeof (buffer), left));
            if (read <= 0)
                break;
            for (int i = 0; i < read; ++i)
            {
                hash ^= (unsigned char) buffer[i];
                hash *= 1099511628211ull;
            }
            left -= read;
        }
        return hash;
    }
}

PresetFileIdentity PresetFileIdentity::of (const juce::File& file)
{
    PresetFileIdentity identity;
    if (file == juce::File())
        return identity;

    namespace fs = std::filesystem;
    std::error_code error;
    // symlink_status looks at the link and not at its target, so a link whose target is gone still
    // counts as existing.
    const auto status = fs::symlink_status (fs::u8path (file.getFullPathName().toStdString()), error);
    if (error || ! fs::exists (status))
        return identity;

    identity.kind = fs::is_symlink (status)        ? Kind::link
                  : fs::is_regular_file (status)   ? Kind::file
                                                   : Kind::other;
   #if JUCE_WINDOWS
    identity.entry = file.getFileIdentifier();
   #else
    // lstat is used because stat would follow a link and report the target's device and inode.
    struct stat info {};
    if (lstat (file.getFullPathName().toRawUTF8(), &info) == 0)
    {
        identity.volume = (juce::uint64) info.st_dev;
        identity.entry = (juce::uint64) info.st_ino;
    }
   #endif

    // This check follows links. For a folder or a dangling link the fields below keep their
    // defaults, with size at -1, which no real file has.
    if (file.existsAsFile())
    {
        identity.target = file.getFileIdentifier();
        identity.size = file.getSize();
        identity.modified = file.getLastModificationTime().toMilliseconds();
        // Only a regular file is read: opening a named pipe would hold the
        // window until something writes to it.
        if (PresetPaths::isRegularFile (file))
            identity.contentHash = hashOfContent (file);
    }
    return identity;
}

bool PresetFileIdentity::operator== (const PresetFileIdentity& other) const noexcept
{
    // Every field has to match, so a file rewritten with the same bytes but a new modification
    // time counts as different.
    return kind == other.kind && volume == other.volume && entry == other.entry && target == other.target
        && size == other.size && modified == other.modified && contentHash == other.contentHash;
}
