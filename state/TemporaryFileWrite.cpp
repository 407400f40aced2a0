#include "state/TemporaryFileWrite.h"

namespace TemporaryFileWrite
{
    Outcome write (const juce::File& target, int temporaryFileOptions, size_t bufferSize,
                   const std::function<void (juce::OutputStream&)>& writeContent)
    {
        juce::TemporaryFile temporary (target, temporaryFileOptions);

        {
            juce::FileOutputStream out (temporary.getFile(), bufferSize);
            if (! out.openedOk())
                return Outcome::openFailed;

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
