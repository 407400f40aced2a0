#include <gtest/gtest.h>

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "tests/support/PresetTestSupport.h"

namespace
{
    struct NameCase
    {
        juce::String typed;
        juce::String cleaned;   // empty: rejected
    };

    TEST (PresetNames, Cleaning)
    {
        const juce::String x63 = juce::String::repeatedString ("x", 63);
        const juce::String e64 = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 64);

        const NameCase cases[] = {
            { "  My Preset.KEL  ", "My Preset" },
            { "Name.kel.kel", "Name.kel" },
            { "Name.kel.", "Name" },                // the extension of the name as a file system writes it
            { "Name.kel.kel. ", "Name.kel" },
            { "Name.KEL.kel.", "Name.KEL" },
            { "Name.kel?", "Name" },
            { "Name .kel", "Name" },
            { "a:b/c\td", "a b c d" },
            { "A  \t\n B", "A B" },
            { "Bass\"*<>?\\|Line", "Bass Line" },
            { "\"*/:<>?\\|", "" },
            { "...", "" },
            { ". . .", "" },
            { ".kel", "" },
            { "Trailing. . ", "Trailing" },
            { "Mix.v2", "Mix.v2" },
            { "a..b", "a..b" },
            { "lower UPPER", "lower UPPER" },
            { juce::String::repeatedString ("y", 70), juce::String::repeatedString ("y", 64) },
            { x63 + " tail", x63 },
            { x63 + ".tail", x63 },
            { e64 + "abc", e64 },   // 64 characters, not 64 bytes
            { "con", "" },
            { "Con.preset", "" },
            { "COM1", "" },
            { "lpt9", "" },
            { "LPT1.old", "" },
            { "PRN", "" },
            { "aux", "" },
            { "NUL.kel", "" },
            { "COM0", "COM0" },
            { "COM10", "COM10" },
            { "CONSOLE", "CONSOLE" },
            { "Con Preset", "Con Preset" },
            { "~draft", "~draft" },   // a fine name; only paths refuse it
        };

        for (const auto& c : cases)
            EXPECT_EQ (PresetManager::sanitisePresetName (c.typed), c.cleaned) << "'" << c.typed << "'";
    }

    // A library with presets in every place a reference can resolve to.
    class PresetLookup : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            manager = std::make_unique<PresetManager> (processor.valueTreeState, "Qor", sandbox.environment());
            for (const auto* path : { "Factory/Default.kel", "User/My Preset.kel", "My Preset.kel", "Loose.kel",
                                      "User/Sub/Deep.kel", "User/Mix: Bright.kel", "User/Lead...Soft.kel",
                                      "User/Back\\slash.kel", "User/ Outer .kel", "User/~Init.kel" })
                PresetTest::writeText (root().getChildFile (path), "x");

            // Legacy files placed after construction, so nothing migrates them.
            for (const auto* path : { "User/Old.kel", "LegacyLoose.kel", "User/OnlyThere.kel", "Loose.kel" })
                PresetTest::writeText (sandbox.legacyRoot (sandbox.user).getChildFile (path), "x");
            PresetTest::writeText (sandbox.legacyRoot (sandbox.common).getChildFile ("Shared.kel"), "x");
        }

        juce::File root() const { return sandbox.root(); }
        // Joined as text: the framework reads a path starting with "~" as one from a home folder.
        juce::File inRoot (const juce::String& path) const { return juce::File (root().getFullPathName() + "/" + path); }

        MorrowvaleQORAudioProcessor processor;
        PresetTest::Sandbox sandbox;
        std::unique_ptr<PresetManager> manager;
    };

    TEST_F (PresetLookup, References)
    {
        const auto legacy = sandbox.legacyRoot (sandbox.user);
        struct Case { juce::String reference; juce::File expected; bool exists; };
        const Case cases[] = {
            { "Factory/Default", root().getChildFile ("Factory/Default.kel"), true },
            { "  /Factory\\Default.KEL ", root().getChildFile ("Factory/Default.kel"), true },
            { "//Factory/./Default", root().getChildFile ("Factory/Default.kel"), true },
            { "My Preset", root().getChildFile ("User/My Preset.kel"), true },          // the user folder first
            { "./My Preset", root().getChildFile ("My Preset.kel"), true },             // the loose one, named as such
            { "Loose", root().getChildFile ("Loose.kel"), true },                       // the current root before a legacy one
            { "./Loose", root().getChildFile ("Loose.kel"), true },
            { "./LegacyLoose", legacy.getChildFile ("LegacyLoose.kel"), true },
            { "User/Mix: Bright", root().getChildFile ("User/Mix: Bright.kel"), true }, // file names, not paths
            { "User/Lead...Soft", root().getChildFile ("User/Lead...Soft.kel"), true },
            { "User/Back\\slash", root().getChildFile ("User/Back\\slash.kel"), true },
            { "User/ Outer ", root().getChildFile ("User/ Outer .kel"), true },
            { "Factory\\Default", root().getChildFile ("Factory/Default.kel"), true }, // no such file name: a separator
            { "User/Sub/Deep", root().getChildFile ("User/Sub/Deep.kel"), true },
            { "Old", legacy.getChildFile ("User/Old.kel"), true },
            { "LegacyLoose", legacy.getChildFile ("LegacyLoose.kel"), true },
            { "User/OnlyThere", legacy.getChildFile ("User/OnlyThere.kel"), true },
            { "Shared", sandbox.legacyRoot (sandbox.common).getChildFile ("Shared.kel"), true },
            { "Nothing", root().getChildFile ("Nothing.kel"), false },
            { "User/Nothing", root().getChildFile ("User/Nothing.kel"), false },
            { "", {}, false },
            { "   ", {}, false },
            { "../x", {}, false },
            { "Factory/../../x", {}, false },
            { "a..b", root().getChildFile ("a..b.kel"), false },                        // names, inside the root
            { "C:/x", root().getChildFile ("C:/x.kel"), false },
            { "User/a:b", root().getChildFile ("User/a:b.kel"), false },
            { "./../x", {}, false },
            { "User\\..\\..\\x", {}, false },
            { "~", inRoot ("~.kel"), false },                                            // a name, not a home folder
            { "~root", inRoot ("~root.kel"), false },
            { "~/x", inRoot ("~/x.kel"), false },
            { "User/~x", inRoot ("User/~x.kel"), false },
            { "User/~Init", inRoot ("User/~Init.kel"), true },
        };

        for (const auto& c : cases)
        {
            const auto found = manager->findPresetFile (c.reference);
            EXPECT_EQ (found, c.expected) << "'" << c.reference << "'";
            EXPECT_EQ (found.existsAsFile(), c.exists) << "'" << c.reference << "'";
        }
    }

    // Letter case in a reference matters exactly as much as the file system
    // lets it.
    TEST_F (PresetLookup, LetterCaseFollowsTheFileSystem)
    {
        const auto found = manager->findPresetFile ("factory\\default.KEL");
        EXPECT_EQ (found.existsAsFile(), ! juce::File::areFileNamesCaseSensitive());
        EXPECT_TRUE (found.isAChildOf (root()));
    }

    // A reference that keeps a file's own spelling (an extension in another
    // letter case, white space at the end of the name) finds that file
    // before the usual spelling, and still never leads out of the preset
    // folders.
    TEST_F (PresetLookup, SpellingAsWritten)
    {
        if (! juce::File::areFileNamesCaseSensitive())
            GTEST_SKIP() << "the file system ignores letter case";

        const auto legacy = sandbox.legacyRoot (sandbox.user);
        for (const auto* path : { "User/Both.kel", "User/Both.KEL", "User/Upper.KEL", "User/Trail .kel", "Bare.KEL" })
            PresetTest::writeText (root().getChildFile (path), "x");
        PresetTest::writeText (legacy.getChildFile ("User/Old.Kel"), "x");
        PresetTest::writeText (sandbox.user.getChildFile ("Outside.KEL"), "x");
        PresetTest::writeText (sandbox.base.getChildFile ("Outside.KEL"), "x");

        struct Case { juce::String reference; juce::File expected; };
        const Case cases[] = {
            { "User/Both.KEL", root().getChildFile ("User/Both.KEL") },
            { "User/Both", root().getChildFile ("User/Both.kel") },
            { "User/Both.kel", root().getChildFile ("User/Both.kel") },
            { "User/Both.Kel", root().getChildFile ("User/Both.kel") },        // no such spelling: the usual one
            { "User/Upper.KEL", root().getChildFile ("User/Upper.KEL") },
            { " /User\\Upper.KEL", root().getChildFile ("User/Upper.KEL") },
            { "User/Trail ", root().getChildFile ("User/Trail .kel") },
            { "Bare.KEL", root().getChildFile ("Bare.KEL") },
            { "User/Old.Kel", legacy.getChildFile ("User/Old.Kel") },
            { "Old.Kel", legacy.getChildFile ("User/Old.Kel") },
            { "../Outside.KEL", {} },
            { "User/../../../Outside.KEL", {} },
            { "/../../../../Outside.KEL", {} },
            { "~/Outside.KEL", inRoot ("~/Outside.kel") },                      // names inside, and nothing there
            { "User/~/Outside.KEL", inRoot ("User/~/Outside.kel") },
            { "C:/Outside.KEL", root().getChildFile ("C:/Outside.kel") },      // a folder name here, and nothing there
        };
        for (const auto& c : cases)
            EXPECT_EQ (manager->findPresetFile (c.reference), c.expected) << "'" << c.reference << "'";
    }

    // What a delete acts on: the file a reference names in its own
    // spelling, never a looser one, in the current root before a legacy one.
    TEST_F (PresetLookup, FileAsWrittenOnly)
    {
        const auto legacy = sandbox.legacyRoot (sandbox.user);
        struct Case { juce::String reference; juce::File expected; };
        const Case cases[] = {
            { "User/My Preset", root().getChildFile ("User/My Preset.kel") },
            { "User/My Preset.kel", root().getChildFile ("User/My Preset.kel") },
            { "My Preset", root().getChildFile ("User/My Preset.kel") },      // a bare name: the user preset first
            { "./My Preset", root().getChildFile ("My Preset.kel") },
            { "User/ Outer ", root().getChildFile ("User/ Outer .kel") },
            { "User/Old", legacy.getChildFile ("User/Old.kel") },
            { "User/My Preset.KEL", {} },                                     // another letter case, even where the system ignores it
            { "user/My Preset", {} },
            { "User/my preset", {} },
            { "User/My Preset ", {} },
            { " User/My Preset", {} },
            { "User/Outer", {} },
            { "User/Nothing", {} },
            { "../x", {} },
            { "", {} },
        };
        for (const auto& c : cases)
            EXPECT_EQ (manager->findNamedPresetFile (c.reference), c.expected) << "'" << c.reference << "'";
    }

    TEST_F (PresetLookup, UserPresetFile)
    {
        EXPECT_EQ (manager->userPresetFile ("  My Preset.kel "), root().getChildFile ("User/My Preset.kel"));
        EXPECT_EQ (manager->userPresetFile ("New: One"), root().getChildFile ("User/New One.kel"));
        EXPECT_EQ (manager->userPresetFile ("***"), juce::File());
        EXPECT_EQ (manager->userPresetFile ("~draft"), juce::File());
    }
}

namespace
{
    // "~" names a home folder to the framework's paths, never to a
    // reference: a component starting with it is a name in its folder, also
    // where reading it as a home folder would lead to a real preset.
    TEST (PresetLookupInHome, TildeComponentsAreNamesInTheirFolder)
    {
        MorrowvaleQORAudioProcessor processor;
        const auto& manager = *processor.presetManager;
        const juce::File home ("~");
        ASSERT_TRUE (manager.presetRoot.isAChildOf (home));
        ASSERT_TRUE (manager.presetRoot.getChildFile ("Factory/Default.kel").existsAsFile());

        const auto relative = manager.presetRoot.getRelativePathFrom (home) + "/Factory/Default";
        const auto inUser = juce::File (manager.presetRoot.getFullPathName() + "/User/~/" + relative + ".kel");
        for (const auto& reference : { "User/~/" + relative, "~/" + relative })
        {
            SCOPED_TRACE (reference);
            const auto found = manager.findPresetFile (reference);
            EXPECT_TRUE (found.isAChildOf (manager.presetRoot));
            EXPECT_FALSE (found.existsAsFile());
            EXPECT_EQ (manager.findNamedPresetFile (reference), juce::File());
        }
        EXPECT_EQ (manager.resolvePresetPath ("User/~/" + relative), inUser);
    }
}
