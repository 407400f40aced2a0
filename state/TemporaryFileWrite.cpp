#include "state/TemporaryFileWrite.h"

#if ! JUCE_WINDOWS
 #include <cerrno>
 #include <unistd.h>
#endif

namespace
{
    // True when the system refuses this process new files in `folder`: no
    // write permission, or a read-only file system. juce::File's own check
    // takes root for able to write anywhere, but a read-only mount refuses
    // root too.
    bool folderRefusesWrites (const juce::File& folder)
    {
       #if JUCE_WINDOWS
        return ! folder.hasWriteAccess();
       #else
        if (access (folder.getFullPathName().toRawUTF8(), W_OK) == 0)
            return false;
        return errno == EACCES || errno == EPERM || errno == EROFS;
       #endif
    }
}

namespace TemporaryFileWrite
{
    Outcome write (const juce::File& target, int temporaryFileOptions, size_t bufferSize,
                   const std::function<void (juce::OutputStream&)>& writeContent)
    {
        juce::TemporaryFile temporary (target, temporaryFileOptions);

        {
            juce::FileOutputStream out (temporary.getFile(), bufferSize);
            if (! out.openedOk())
                return folderRefusesWrites (temporary.getFile().getParentDirectory()) ? Outcome::folderRefused
                                                                                      : Outcome::openFailed;

            writeContent (out);
            out.flush();

            // A short write (a full disk, a file-size limit) is not an error
            // to the stream on every platform, so the size that reached the
            // disk is compared with what was written.
            if (out.getStatus().failed() || temporary.getFile().getSize() != out.getPosition())
                return Outcome::writeFailed;
        }

        return temporary.overwriteTargetFileWithTemporary() ? Outcome::ok : Outcome::commitFailed;
    }
}
