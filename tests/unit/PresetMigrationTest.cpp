/*
 * Checks what constructing a PresetManager does to the preset folders on disk, and what its file
 * helpers do afterwards. The constructor creates the current root and copies presets in from older
 * roots, so a test lays out files in the sandbox first, constructs a manager, then reads the
 * folders back. The fixture therefore holds only the processor and the sandbox, and constructing
 * again stands for the next plug-in instance. Further cases cover a missing per-user folder,
 * writing compiled-in presets, and files that could hang or mislead a scan.
 */
#include <gtest/gtest.h>

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/CompiledResources.h"
#include "state/PresetFileIdentity.h"
#include "state/PresetPaths.h"
#include "tests/support/PresetTestSupport.h"

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>

 #include <atomic>
 #include <csignal>
 #include <thread>
#endif

namespace
{
    class PresetFolders : public ::testing::Test
    {
    protected:
        // Each call runs the constructor's folder work again on the same sandbox. A caller may
        // drop the result: the manager is destroyed at once, but the files it created or copied
        // stay.
        std::unique_ptr<PresetManager> construct (const juce::String& product = "Qor")
        {
            return std::make_unique<PresetManager> (processor.valueTreeState, product, sandbox.environment());
        }

        juce::File root() const { return sandbox.root(); }
        juce::File userLegacy() const { return sandbox.legacyRoot (sandbox.user); }
        juce::File commonLegacy() const { return sandbox.legacyRoot (sandbox.common); }

        MorrowvaleQORAudioProcessor processor;
        PresetTest::Sandbox sandbox;
    };

    TEST_F (PresetFolders, CreatesTheRootWithItsTwoFolders)
    {
        const auto manager = construct();
        EXPECT_EQ (manager->presetRoot, sandbox.user.getChildFile ("Kelvane/Qor/Presets"));
        EXPECT_TRUE (root().getChildFile ("Factory").isDirectory());
        EXPECT_TRUE (root().getChildFile ("User").isDirectory());
    }

    // Sources go in before the manager is constructed, because the copy happens in the
    // constructor. A file already in the current root wins over an older one, and the user's older
    // root wins over the common one.
    TEST_F (PresetFolders, MigratesWithoutEverOverwriting)
    {
        const auto write = [] (const juce::File& f, const char* text) { PresetTest::writeText (f, text); };
        write (userLegacy().getChildFile ("User/Drums/Kick.kel"), "kick");
        // The extension matches in any case. Below User the name keeps its spelling, Mixed.KeL,
        // while the loose Upper.KEL further down arrives as Upper.kel.
        write (userLegacy().getChildFile ("User/Sub/Mixed.KeL"), "mixed");
        write (userLegacy().getChildFile ("User/Keep.kel"), "legacy keep");
        write (userLegacy().getChildFile ("User/notes.txt"), "not a preset");
        write (userLegacy().getChildFile ("Factory/Old Factory.kel"), "never copied");
        // Loose names are tidied on the way: the double space shrinks to one and the space before
        // the extension goes, giving "Fat Bass.kel". That is also the name of the common root's
        // file, so the two compete for one target and the user's text must survive.
        write (userLegacy().getChildFile ("Fat  Bass .kel"), "fat from user");
        write (userLegacy().getChildFile ("Upper.KEL"), "upper");
        // CON and lpt1 are device names on Windows, and "....kel" has nothing but dots before its
        // extension, so none of them may become a preset file.
        for (const auto* skipped : { "CON.kel", "....kel", "lpt1.kel" })
            write (userLegacy().getChildFile (skipped), "skipped");
        // Joined as text: the framework reads a path starting with "~" as one from a home folder.
        write (juce::File (userLegacy().getFullPathName() + "/~home.kel"), "tilde");
        write (commonLegacy().getChildFile ("User/Shared.kel"), "shared");
        write (commonLegacy().getChildFile ("Fat Bass.kel"), "fat from common");
        write (root().getChildFile ("User/Keep.kel"), "mine");

        const auto manager = construct();

        struct Expect { const char* path; const char* text; };
        for (const auto& e : { Expect { "User/Drums/Kick.kel", "kick" }, Expect { "User/Sub/Mixed.KeL", "mixed" },
                               Expect { "User/Keep.kel", "mine" }, Expect { "User/Shared.kel", "shared" },
                               Expect { "Fat Bass.kel", "fat from user" }, Expect { "Upper.kel", "upper" } })
            EXPECT_EQ (root().getChildFile (e.path).loadFileAsString(), e.text) << e.path;

        // The comparison covers the full list and its order, so it also proves that the three
        // skipped names left nothing behind.
        EXPECT_EQ (PresetTest::fileNamesIn (root()), (juce::StringArray { "Fat Bass.kel", "Upper.kel", "~home.kel" }));
        EXPECT_EQ (juce::File (root().getFullPathName() + "/~home.kel").loadFileAsString(), "tilde");
        EXPECT_FALSE (root().getChildFile ("User/notes.txt").exists());
        EXPECT_FALSE (root().getChildFile ("Factory/Old Factory.kel").exists());
        // A bare "~home.kel" taken as a path of its own, not as a child of the root, could end up
        // in the working directory. This looks for such a stray copy.
        EXPECT_FALSE (juce::File::createFileWithoutCheckingPath (juce::File::getCurrentWorkingDirectory().getFullPathName()
                                                                 + "/~home.kel").exists());

        // A migrated preset that the user deleted comes back with the next instance.
        root().getChildFile ("User/Drums/Kick.kel").deleteFile();
        construct();
        EXPECT_EQ (root().getChildFile ("User/Drums/Kick.kel").loadFileAsString(), "kick");
    }

    TEST_F (PresetFolders, LegacyRoots)
    {
        // All four candidate folders must exist before the search, since a folder that is absent
        // is not reported, as the end of this test shows.
        for (const auto& base : { sandbox.user, sandbox.common })
            for (const auto* folder : { "QOR", "Kelvane QOR" })
                sandbox.legacyRoot (base, folder).createDirectory();
        const auto userQor = sandbox.legacyRoot (sandbox.user, "QOR");
        const auto commonQor = sandbox.legacyRoot (sandbox.common, "QOR");

        // The order of the roots is part of the expectation: user folders come before common ones,
        // and QOR comes first within each. With copying that never overwrites, the earlier root
        // decides which of two equal names is kept.
        struct Case { const char* product; juce::Array<juce::File> roots; };
        const Case cases[] = {
            { "Qor", { userLegacy(), commonLegacy() } },
            { "Other", { userQor, userLegacy(), commonQor, commonLegacy() } },
            // The current root itself (ignoring case) is never a legacy root.
            { "kelvane qor", { userQor, commonQor, commonLegacy() } },
        };
        for (const auto& c : cases)
            EXPECT_EQ (construct (c.product)->findLegacyPresetRoots(), c.roots) << c.product;

        commonLegacy().deleteRecursively();
        EXPECT_EQ (construct()->findLegacyPresetRoots(), juce::Array<juce::File> { userLegacy() });
    }

   #if JUCE_LINUX || JUCE_MAC
    // Linked folders that lead back into the scan must not make it loop; this
    // test would hang if they did.
    TEST_F (PresetFolders, LinkCyclesInALegacyFolderEndTheScan)
    {
        const auto legacyUser = userLegacy().getChildFile ("User");
        PresetTest::writeText (legacyUser.getChildFile ("Drums/Kick.kel"), "kick");
        PresetTest::writeText (legacyUser.getChildFile ("A/a.kel"), "a");
        PresetTest::writeText (legacyUser.getChildFile ("B/b.kel"), "b");
        // The receiver is the link's target and the argument is the link. Drums/up leads to its
        // own parent, so following it blindly gives Drums/up/Drums/up and so on; Drums/self leads
        // to itself, and A and B lead to each other.
        ASSERT_TRUE (legacyUser.createSymbolicLink (legacyUser.getChildFile ("Drums/up"), true));
        ASSERT_TRUE (legacyUser.getChildFile ("Drums").createSymbolicLink (legacyUser.getChildFile ("Drums/self"), true));
        ASSERT_TRUE (legacyUser.getChildFile ("B").createSymbolicLink (legacyUser.getChildFile ("A/toB"), true));
        ASSERT_TRUE (legacyUser.getChildFile ("A").createSymbolicLink (legacyUser.getChildFile ("B/toA"), true));

        construct();
        for (const auto* path : { "User/Drums/Kick.kel", "User/A/a.kel", "User/B/b.kel" })
            EXPECT_TRUE (root().getChildFile (path).existsAsFile()) << path;
        // The real presets must arrive, but the links into a parent or into the folder itself must
        // not turn into copied folders.
        EXPECT_FALSE (root().getChildFile ("User/Drums/up").exists());
        EXPECT_FALSE (root().getChildFile ("User/Drums/self").exists());
    }
   #endif

    // When the system reports no per-user folder nothing may be created at
    // the file-system root: the library is left out.
    TEST (PresetFoldersWithoutUserData, NoLibraryAndNothingAtTheFileSystemRoot)
    {
        MorrowvaleQORAudioProcessor processor;
        PresetTest::Sandbox sandbox;
        auto fileSystemRoot = sandbox.base;
        // The parent of the top folder is that folder itself, which ends the climb.
        while (fileSystemRoot.getParentDirectory() != fileSystemRoot)
            fileSystemRoot = fileSystemRoot.getParentDirectory();
        const auto before = PresetTest::fileNamesIn (fileSystemRoot);
        // The machine running the test may already have such a folder, so the state before is
        // recorded and compared instead of expecting it to be absent.
        const auto kelvaneExisted = fileSystemRoot.getChildFile ("Kelvane").exists();

        // The empty first entry plays the missing per-user folder. The common folder is still
        // given, and must not be used as a substitute root.
        PresetManager manager (processor.valueTreeState, "Qor", { juce::File(), sandbox.common, {} });

        EXPECT_EQ (manager.presetRoot, juce::File());
        EXPECT_EQ (fileSystemRoot.getChildFile ("Kelvane").exists(), kelvaneExisted);
        EXPECT_FALSE (fileSystemRoot.getChildFile ("Factory").exists());
        EXPECT_EQ (PresetTest::fileNamesIn (fileSystemRoot), before);
        EXPECT_EQ (manager.findPresetFile ("Factory/Default"), juce::File());
        EXPECT_EQ (manager.userPresetFile ("Any"), juce::File());

        juce::String reference, path;
        EXPECT_EQ (manager.saveUserPreset ("Any", reference, path).code, PresetResult::folderError);
    }

    TEST_F (PresetFolders, WritingACompiledInPreset)
    {
        const auto manager = construct();
        const auto target = sandbox.base.getChildFile ("out/Default.kel");

        // The folder becomes part of the resource name, giving Factory_Default_kel, whereas the
        // preset is stored as Default_kel.
        EXPECT_FALSE (manager->writeResourceToFile ("Factory/Default.kel", target, true));   // names no resource
        EXPECT_FALSE (manager->writeResourceToFile ("Nothing.kel", target, true));
        EXPECT_FALSE (target.exists());

        ASSERT_TRUE (manager->writeResourceToFile ("Default.kel", target, true));
        int size = 0;
        const auto* data = CompiledResources::getNamedResource ("Default_kel", size);
        juce::MemoryBlock written;
        target.loadFileAsData (written);
        EXPECT_EQ (written, juce::MemoryBlock (data, (size_t) size));
        // The target must be the only file in its folder, so no temporary file may remain after a
        // successful write.
        EXPECT_EQ (PresetTest::fileNamesIn (target.getParentDirectory()), juce::StringArray { "Default.kel" });

        PresetTest::writeText (target, "edited");
        EXPECT_TRUE (manager->writeResourceToFile ("Default.kel", target, false));   // kept, and that counts
        EXPECT_EQ (target.loadFileAsString(), "edited");

        // The predicate refuses every file. Even with replacing switched on, the call must then
        // fail and leave the edited text alone.
        PresetManager denied (processor.valueTreeState, "Qor", sandbox.environment ([] (const juce::File&) { return false; }));
        EXPECT_FALSE (denied.writeResourceToFile ("Default.kel", target, true));
        EXPECT_EQ (target.loadFileAsString(), "edited");
    }

   #if JUCE_LINUX || JUCE_MAC
    TEST_F (PresetFolders, ACompiledInPresetCutShortIsAFailure)
    {
        const auto manager = construct();
        const auto target = sandbox.base.getChildFile ("out/Default.kel");
        PresetTest::writeText (target, "old");

        // Starts as true so that the expected false can only come from the call.
        bool written = true;
        {
            // The limit lasts only for this block, so the checks below run without it. The write
            // stops part way, and the old preset must still be whole, with no partial file beside
            // it.
            PresetTest::ScopedFileSizeLimit limit (100);
            written = manager->writeResourceToFile ("Default.kel", target, true);
        }
        EXPECT_FALSE (written);
        EXPECT_EQ (target.loadFileAsString(), "old");
        EXPECT_EQ (PresetTest::fileNamesIn (target.getParentDirectory()), juce::StringArray { "Default.kel" });
    }
   #endif

   #if JUCE_LINUX
    // Named pipes named like presets, in an older version's folders and in
    // the preset folder: the plug-in's load (migration), the preset list and
    // the delete question's look at the file never open one. An open would
    // hold the host until something writes to the pipe; here a writer feeds
    // every open a preset, so that the test counts opens instead of hanging.
    TEST_F (PresetFolders, ANamedPipeNamedLikeAPresetIsNeverOpened)
    {
        const juce::File pipes[] { userLegacy().getChildFile ("User/Pipe.kel"), userLegacy().getChildFile ("Loose Pipe.kel"),
                                   root().getChildFile ("User/Pipe.kel") };
        for (const auto& pipe : pipes)
        {
            ASSERT_TRUE (pipe.getParentDirectory().createDirectory().wasOk());
            ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0) << pipe.getFullPathName();
        }

        // Writing to a pipe whose reader has gone raises SIGPIPE, which would end the whole test
        // process by default.
        std::signal (SIGPIPE, SIG_IGN);
        std::atomic<int> opened { 0 };
        std::atomic<bool> releasing { false };
        std::vector<std::thread> writers;
        for (const auto& pipe : pipes)
            writers.emplace_back ([&opened, &releasing, path = pipe.getFullPathName()]
            {
                const std::string preset = "<QORParamsV3_RESET><PARAM id=\"tubeMix\" value=\"40.0\"/></QORParamsV3_RESET>";
                while (! releasing)
                {
                    // Blocks until something opens the pipe for reading, so getting past this line
                    // means that a reader came.
                    const auto fd = ::open (path.toRawUTF8(), O_WRONLY);
                    if (fd < 0)
                        return;
                    // Checked again because the reader may be the release below, which must not
                    // count as an open by the plug-in.
                    if (! releasing)
                    {
                        ++opened;
                        juce::ignoreUnused (::write (fd, preset.data(), preset.size()));
                    }
                    ::close (fd);
                }
            });

        const auto manager = construct();
        const auto listed = PresetPaths::findPresetFiles (root(), true);
        const auto identity = PresetFileIdentity::of (root().getChildFile ("User/Pipe.kel"));

        // Must be set before the pipes are opened below, or a writer woken by that open would
        // count it.
        releasing = true;
        std::vector<int> releases;
        // A non-blocking open for reading returns at once without a writer and frees a writer
        // waiting in its own open. The descriptors stay open until the threads are joined: if
        // closed earlier, a writer just arriving at its open would wait forever.
        for (const auto& pipe : pipes)
            releases.push_back (::open (pipe.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK));
        for (auto& writer : writers)
            writer.join();
        for (const auto fd : releases)
            ::close (fd);

        EXPECT_EQ (opened.load(), 0);
        EXPECT_FALSE (root().getChildFile ("Loose Pipe.kel").exists());
        for (const auto& file : listed)
            EXPECT_NE (file.getFileName(), "Pipe.kel") << file.getFullPathName();
        // The pipe must still be told apart from no file at all, although its content was never
        // read.
        EXPECT_FALSE (identity == PresetFileIdentity::of (juce::File()));
    }
   #endif

    // Spaces, dots and both kinds of slash each become an underscore, so a path names the same
    // resource whichever separator it was written with.
    TEST (PresetResourceNames, Paths)
    {
        EXPECT_EQ (PresetManager::resourceNameForPath ("Default.kel"), "Default_kel");
        EXPECT_EQ (PresetManager::resourceNameForPath ("Bass Huge Low End.kel"), "Bass_Huge_Low_End_kel");
        EXPECT_EQ (PresetManager::resourceNameForPath ("Factory/Default.kel"), "Factory_Default_kel");
        EXPECT_EQ (PresetManager::resourceNameForPath ("Factory\\Default.kel"), "Factory_Default_kel");
    }
}
