/*
 * Saves user presets from a live processor and checks both what the save reports and what it
 * leaves on disk. Each test gets its own processor, sandbox folders and a PresetManager joining
 * the two. The helper save() returns code and message and leaves the reference and path in the
 * fixture, where the next save overwrites them. The tests then list the User folder, read the
 * file, or hand the reference back to the lookup functions, closing the circle from typed name to
 * file and back.
 */
#include <gtest/gtest.h>

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "tests/support/PresetTestSupport.h"
#include "tests/support/ProcessorTestUtils.h"

namespace
{
    using TestUtils::real;
    using TestUtils::setReal;

    class PresetStore : public ::testing::Test
    {
    protected:
        // May be called again inside a test to put another access check in place; processor and
        // sandbox are kept, so presets written earlier are still there.
        void makeManager (std::function<bool (const juce::File&)> access = {})
        {
            manager = std::make_unique<PresetManager> (processor.valueTreeState, "Qor", sandbox.environment (std::move (access)));
        }

        void SetUp() override { makeManager(); }

        PresetResult save (const juce::String& name)
        {
            // Known text goes in first, so a failing save that never touched its outputs shows up:
            // the failure tests expect both strings empty.
            reference = "unchanged";
            path = "unchanged";
            return manager->saveUserPreset (name, reference, path);
        }

        juce::File userFolder() const { return sandbox.root().getChildFile ("User"); }

        // Members are destroyed in reverse order, so the manager has to stay below the processor
        // and sandbox it is built from.
        MorrowvaleQORAudioProcessor processor;
        PresetTest::Sandbox sandbox;
        std::unique_ptr<PresetManager> manager;
        juce::String reference, path;
    };

    TEST_F (PresetStore, SavesTheLiveStateInTheSavedForm)
    {
        const auto result = save ("  My Preset.kel ");

        EXPECT_EQ (result.code, PresetResult::ok);
        EXPECT_TRUE (result.message.isEmpty());
        EXPECT_EQ (reference, "User/My Preset");
        const auto file = userFolder().getChildFile ("My Preset.kel");
        EXPECT_EQ (path, file.getFullPathName());

        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        // Compared down to the byte: CRLF line ends, a decimal point in each value, and ids in
        // ascending order with capitals before small letters, which puts outLowCutFreq ahead of
        // outputGain. The values are those of an untouched processor, so a changed parameter
        // default fails here too.
        EXPECT_EQ (bytes.toString(),
                   PresetTest::savedFormHead +
                   "  <PARAM id=\"bypassOn\" value=\"0.0\"/>\r\n"
                   "  <PARAM id=\"clipMode\" value=\"1.0\"/>\r\n"
                   "  <PARAM id=\"globalMix\" value=\"100.0\"/>\r\n"
                   "  <PARAM id=\"inputGain\" value=\"0.0\"/>\r\n"
                   "  <PARAM id=\"outHighCutFreq\" value=\"20001.0\"/>\r\n"
                   "  <PARAM id=\"outLowCutFreq\" value=\"0.0\"/>\r\n"
                   "  <PARAM id=\"outputGain\" value=\"0.0\"/>\r\n"
                   "  <PARAM id=\"tapeMix\" value=\"0.0\"/>\r\n"
                   "  <PARAM id=\"toneTilt\" value=\"50.0\"/>\r\n"
                   "  <PARAM id=\"trafoOn\" value=\"1.0\"/>\r\n"
                   "  <PARAM id=\"tubeMix\" value=\"0.0\"/>\r\n"
                   "</QORParamsV3_RESET>\r\n");
        EXPECT_EQ (PresetTest::fileNamesIn (userFolder()), juce::StringArray { "My Preset.kel" });
    }

    TEST_F (PresetStore, ASavedPresetLoadsBackToTheSameValues)
    {
        // Each value differs from the one an untouched processor saves, so a parameter lost on the
        // way to the file or back cannot pass unnoticed.
        const std::map<juce::String, float> chosen {
            { "bypassOn", 1.0f }, { "inputGain", -7.25f }, { "outputGain", 3.1f }, { "trafoOn", 0.0f },
            { "outLowCutFreq", 120.0f }, { "outHighCutFreq", 4291.6f }, { "globalMix", 63.3f },
            { "clipMode", 2.0f }, { "toneTilt", 12.345f }, { "tubeMix", 77.7f }, { "tapeMix", 0.5f } };
        for (const auto& [id, value] : chosen)
            setReal (processor, id, value);
        // The comparison uses what the parameters hold after setting, not the numbers above, since
        // a parameter may round: outHighCutFreq keeps whole numbers, so 4291.6 is not what it
        // stores.
        const auto saved = TestUtils::snapshot (processor);

        ASSERT_EQ (save ("Round Trip").code, PresetResult::ok);
        for (auto* id : ParamIds::hostOrder)
        {
            auto* param = processor.valueTreeState.getParameter (id);
            param->setValueNotifyingHost (param->getDefaultValue());
        }
        // Without this check a reset that did nothing would let the final comparison pass with no
        // load at all.
        ASSERT_NE (TestUtils::snapshot (processor), saved);

        manager->loadPresetFile (manager->findPresetFile (reference));
        EXPECT_EQ (TestUtils::snapshot (processor), saved);
    }

    TEST_F (PresetStore, ReplacesAnExistingPresetInOneStep)
    {
        const auto file = userFolder().getChildFile ("Same.kel");
        PresetTest::writeText (file, "old");
        setReal (processor, "tubeMix", 25.0f);

        ASSERT_EQ (save ("Same").code, PresetResult::ok);
        EXPECT_TRUE (file.loadFileAsString().contains ("<PARAM id=\"tubeMix\" value=\"25.0\"/>"));
        EXPECT_EQ (PresetTest::fileNamesIn (userFolder()), juce::StringArray { "Same.kel" });
    }

    struct FailureCase
    {
        const char* name;
        int code;
        const char* message;
    };

    TEST_F (PresetStore, NamesThatCannotBeSaved)
    {
        // Three ways to clean down to nothing: only white space, only characters a name may not
        // hold, and a reserved device name. "~draft" survives the cleaning but is refused as a
        // path, hence the same code with another message.
        for (const auto& c : { FailureCase { "   ", PresetResult::invalidName, "Preset name cannot be empty." },
                               FailureCase { "***", PresetResult::invalidName, "Preset name cannot be empty." },
                               FailureCase { "COM3", PresetResult::invalidName, "Preset name cannot be empty." },
                               FailureCase { "~draft", PresetResult::invalidName, "Invalid user preset path." } })
        {
            const auto result = save (c.name);
            EXPECT_EQ (result.code, c.code) << c.name;
            EXPECT_EQ (result.message, c.message) << c.name;
            EXPECT_TRUE (reference.isEmpty() && path.isEmpty()) << c.name;
        }
        EXPECT_TRUE (PresetTest::fileNamesIn (userFolder()).isEmpty());
    }

    TEST_F (PresetStore, FolderThatCannotBeCreated)
    {
        // A file can take the folder's path only once the folder is gone. With the file there,
        // creating the folder fails whatever rights the account has.
        userFolder().deleteRecursively();
        PresetTest::writeText (userFolder(), "a file where the folder belongs");

        const auto result = save ("Any");
        EXPECT_EQ (result.code, PresetResult::folderError);
        EXPECT_EQ (result.message, "Failed to create preset parent directory.");
        EXPECT_TRUE (reference.isEmpty() && path.isEmpty());
    }

    TEST_F (PresetStore, WriteAccessDeniedLeavesTheOldPreset)
    {
        const auto file = userFolder().getChildFile ("Locked.kel");
        PresetTest::writeText (file, "old");
        juce::File asked;
        makeManager ([&asked] (const juce::File& f) { asked = f; return false; });

        const auto result = save ("Locked");
        EXPECT_EQ (result.code, PresetResult::noWriteAccess);
        EXPECT_EQ (result.message, "Write access denied for preset target.");
        EXPECT_EQ (asked, file);   // the existing target, not its folder
        EXPECT_EQ (file.loadFileAsString(), "old");

        save ("Fresh");
        // Fresh.kel does not exist, so the check is asked about the folder it would be created in.
        EXPECT_EQ (asked, userFolder());
        EXPECT_EQ (PresetTest::fileNamesIn (userFolder()), juce::StringArray { "Locked.kel" });
    }

    // A folder in the target's place cannot be replaced: the commit fails and
    // no temporary file is left behind.
    TEST_F (PresetStore, CommitFailureLeavesNoTemporaryFile)
    {
        // The file inside keeps Blocked.kel from being an empty folder, which an ordinary file
        // delete could clear away to make room.
        PresetTest::writeText (userFolder().getChildFile ("Blocked.kel/inside.txt"), "x");

        const auto result = save ("Blocked");
        EXPECT_EQ (result.code, PresetResult::commitError);
        EXPECT_EQ (result.message, "Failed to replace preset target with temporary file.");
        // The listing counts files and not folders, so Blocked.kel does not appear and any entry
        // would be a leftover.
        EXPECT_TRUE (PresetTest::fileNamesIn (userFolder()).isEmpty());
        EXPECT_TRUE (userFolder().getChildFile ("Blocked.kel/inside.txt").existsAsFile());
    }

   #if JUCE_LINUX || JUCE_MAC
    // A write cut short (here by a file-size limit, as a full disk would)
    // is a failure, and the old preset stays as it was.
    TEST_F (PresetStore, ShortWriteIsAWriteError)
    {
        const auto file = userFolder().getChildFile ("Short.kel");
        PresetTest::writeText (file, "old");

        PresetResult result;
        {
            // The parameter lines alone go past 100 bytes (the first three take 38 + 38 + 41 =
            // 117), so the write cannot complete. The block lifts the limit before the checks run.
            PresetTest::ScopedFileSizeLimit limit (100);
            result = save ("Short");
        }
        EXPECT_EQ (result.code, PresetResult::writeError);
        EXPECT_EQ (result.message, "Failed while writing temporary preset file.");
        EXPECT_EQ (file.loadFileAsString(), "old");
        EXPECT_EQ (PresetTest::fileNamesIn (userFolder()), juce::StringArray { "Short.kel" });
    }
   #endif

    // The file a save writes is the one userPresetFile gives for the same
    // typed text, which is what the overwrite question looks at, and the
    // reference it returns finds that very file again, also in its own
    // spelling only, as a delete looks it up. An extension is read once, off
    // the name as the file system would write it.
    TEST_F (PresetStore, WritesTheFileItsNameGivesAndAReferenceThatFindsIt)
    {
        struct Case { const char* typed; const char* written; const char* reference; };
        // Trailing dots go first, then one extension: "Warm.kel.kel." becomes "Warm.kel.kel", then
        // the name "Warm.kel", and the file gets ".kel" added again. The reference for such a name
        // keeps the full ending, because "User/Warm.kel" would be read as the file Warm.kel.
        const Case cases[] = {
            { "Warm", "Warm.kel", "User/Warm" },
            { "Warm.kel.", "Warm.kel", "User/Warm" },
            { "Warm.kel.kel", "Warm.kel.kel", "User/Warm.kel.kel" },
            { "Warm.kel.kel.", "Warm.kel.kel", "User/Warm.kel.kel" },
            { "Warm.kel.kel.kel", "Warm.kel.kel.kel", "User/Warm.kel.kel.kel" },
            { "Warm.KEL.kel.", "Warm.KEL.kel", "User/Warm.KEL.kel" },
            { "Warm.KEL", "Warm.kel", "User/Warm" },
            { " Vol..2 ", "Vol..2.kel", "User/Vol..2" },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.typed);
            const auto expected = userFolder().getChildFile (c.written);
            EXPECT_EQ (manager->userPresetFile (c.typed), expected);
            ASSERT_TRUE (save (c.typed).wasOk());
            EXPECT_EQ (path, expected.getFullPathName());
            EXPECT_EQ (reference, c.reference);
            EXPECT_EQ (manager->findPresetFile (reference), expected);
            EXPECT_EQ (manager->findNamedPresetFile (reference), expected);
        }
        // Eight saves end in five file names: three rows share Warm.kel, two share Warm.kel.kel,
        // and the other three have one each.
        EXPECT_EQ (PresetTest::fileNamesIn (userFolder()).size(), 5);
    }

    TEST_F (PresetStore, ResolvedPaths)
    {
        const auto root = sandbox.root();
        struct Case { const char* reference; juce::File expected; };
        // The test creates none of these files, so the answers come from the reference text. The
        // first folder has to be User or Factory; "factory" passes too and keeps its small letter.
        // A bare "D" gives no file here, while findPresetFile looks for bare names in the User
        // folder first.
        for (const auto& c : { Case { "User/A", root.getChildFile ("User/A.kel") },
                               Case { " \\User\\Sub\\B.KEL", root.getChildFile ("User/Sub/B.kel") },
                               Case { "factory/C", root.getChildFile ("factory/C.kel") },
                               Case { "Other/D", {} }, Case { "D", {} }, Case { "", {} },
                               Case { "User/../x", {} },
                               Case { "User/~x", juce::File (root.getFullPathName() + "/User/~x.kel") },   // a name, not a home folder
                               Case { "User/a..b", root.getChildFile ("User/a..b.kel") },   // file names, not path steps
                               Case { "User/a:b", root.getChildFile ("User/a:b.kel") } })
            EXPECT_EQ (manager->resolvePresetPath (c.reference), c.expected) << c.reference;
    }
}
