#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX
 #include <sched.h>
 #include <sys/mount.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

// A folder that refuses every new file for as long as this lives, as a
// read-only mount or a folder without write permission does to a user.
// Root writes through any permission, so for root it is a read-only bind
// mount of the folder onto itself, made in a mount namespace of the calling
// thread's own: no other thread or process sees it, and it ends with the
// process at the latest. A test does its file work on this thread (the
// window's message thread). Where neither can be made (root without the
// right to mount), `made` is false and the caller skips.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& f) : folder (f)
    {
       #if JUCE_LINUX
        const auto path = folder.getFullPathName().toStdString();
        if (geteuid() != 0)
        {
            struct stat st {};
            if (stat (path.c_str(), &st) == 0 && chmod (path.c_str(), st.st_mode & ~(mode_t) 0222) == 0)
            {
                oldMode = st.st_mode;
                how = How::permissions;
            }
        }
        else if (ownMountNamespace() && mount (path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) == 0)
        {
            how = How::mount;
            if (mount (nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                release();
        }
        if (how != How::none && access (path.c_str(), W_OK) == 0)
            release();
       #endif
    }

    ~ReadOnlyFolder() { release(); }

    bool made() const { return how != How::none; }

    static const char* whyNot()
    {
        return "no read-only folder can be made here (root without the right to mount)";
    }

private:
    void release()
    {
       #if JUCE_LINUX
        const auto path = folder.getFullPathName().toStdString();
        if (how == How::permissions)
            chmod (path.c_str(), oldMode);
        else if (how == How::mount)
            umount2 (path.c_str(), MNT_DETACH);
       #endif
        how = How::none;
    }

   #if JUCE_LINUX
    // Once per thread; mounts made after it reach no one else (private).
    static bool ownMountNamespace()
    {
        thread_local const bool own = unshare (CLONE_NEWNS) == 0
                                   && mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return own;
    }
    mode_t oldMode = 0;
   #endif

    enum class How { none, permissions, mount };
    juce::File folder;
    How how = How::none;

    JUCE_DECLARE_NON_COPYABLE (ReadOnlyFolder)
};
