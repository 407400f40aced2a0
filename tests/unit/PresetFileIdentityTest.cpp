/*
 * Takes the identity of a directory entry, changes something on disk, takes it again and compares
 * the two. The first test runs a table of changes, each on a file written anew, and checks
 * equality and existence apart, since an entry can be replaced and still exist. The second does
 * the same for symbolic links.
 */
#include <gtest/gtest.h>

#include "state/PresetFileIdentity.h"
#include "tests/support/PresetTestSupport.h"

#include <cstdio>
#include <functional>

namespace
{
    // What may happen to a preset file between a delete question and its
    // answer: only an untouched entry is still the one asked about.
    TEST (PresetFileIdentity, OnlyTheUntouchedEntryIsTheSame)
    {
        PresetTest::Sandbox sandbox;
        const auto folder = sandbox.base.getChildFile ("User");
        const auto file = folder.getChildFile ("Warm.kel");
        const auto sibling = folder.getChildFile ("Other.kel");
        const juce::String text ("<preset value=\"42\"/>");

        // The changes capture the files and the text by reference and run only in the loop below,
        // while those locals are still alive.
        struct Case { const char* what; std::function<void()> change; bool same; bool exists; };
        const Case cases[] = {
            { "untouched", [] {}, true, true },
            { "read", [&] { (void) file.loadFileAsString(); }, true, true },
            { "rewritten in place, same size", [&]
              {
                  juce::FileOutputStream out (file);
                  // A juce::FileOutputStream opens an existing file at its end. Going back to the
                  // start overwrites the text instead of adding to it, and 42 becomes 43 without a
                  // change in size.
                  out.setPosition (0);
                  out.writeText ("<preset value=\"43\"/>", false, false, nullptr);
              }, false, true },
            { "another file renamed onto it, byte for byte the same", [&]
              {
                  PresetTest::writeText (sibling, text);
                  // On POSIX systems rename replaces the destination, so path and content stay as
                  // they were and only the file behind them is another.
                  std::rename (sibling.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8());
              }, false, true },
            { "a folder in its place", [&] { file.deleteFile(); file.createDirectory(); }, false, true },
            { "a link to a copy in its place", [&]
              {
                  PresetTest::writeText (sibling, text);
                  file.deleteFile();
                  sibling.createSymbolicLink (file, true);
              }, false, true },
            { "removed", [&] { file.deleteFile(); }, false, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Clears the sibling file, folder or link an earlier change left, so the order of the
            // cases does not matter.
            folder.deleteRecursively();
            PresetTest::writeText (file, text);
            const auto asked = PresetFileIdentity::of (file);
            // A missing file at this point would make the comparisons below meaningless.
            ASSERT_TRUE (asked.exists());

            c.change();
            const auto now = PresetFileIdentity::of (file);
            EXPECT_EQ (now == asked, c.same);
            EXPECT_EQ (now.exists(), c.exists);
        }

        // A default juce::File has no path, so there is no entry to find.
        EXPECT_FALSE (PresetFileIdentity::of ({}).exists());
    }

    // A link is told apart from the file it leads to, and from a link put
    // in its place that leads to another file, byte for byte the same.
    TEST (PresetFileIdentity, ALinkIsItsOwnEntry)
    {
        PresetTest::Sandbox sandbox;
        const auto target = sandbox.base.getChildFile ("Warm.kel");
        const auto copy = sandbox.base.getChildFile ("Copy.kel");
        const auto link = sandbox.base.getChildFile ("Link.kel");
        PresetTest::writeText (target, "x");
        PresetTest::writeText (copy, "x");
        ASSERT_TRUE (target.createSymbolicLink (link, true));
        const auto asked = PresetFileIdentity::of (link);
        EXPECT_EQ (PresetFileIdentity::of (link), asked);
        EXPECT_NE (PresetFileIdentity::of (target), asked);

        // The second argument lets the call replace the existing link; the path stays the same and
        // only its target changes.
        ASSERT_TRUE (copy.createSymbolicLink (link, true));
        EXPECT_NE (PresetFileIdentity::of (link), asked);
    }
}
