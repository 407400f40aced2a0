#include <gtest/gtest.h>

#include "tests/support/CostRatio.h"
#include "tests/support/PeakMemory.h"
#include "tests/host/HostFixture.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <limits>

// Slots as large as a project may carry them (just under the 1 MiB a slot
// may hold), in shapes the plug-in's own writer never makes: a long sentinel
// version text of characters the writer escapes, character references in
// attributes and in text, and thousands of distinct names. Each restores to
// the values it holds, in a time of the order of an ordinary slot of the
// same size; the project saved from it stays within the limits and reopens
// in a fresh instance with the same values, from either slot.
namespace
{
    constexpr size_t slotLimit = 1 << 20;
    constexpr int inputGainIndex = 1, tubeMixIndex = 9;   // host order

    // The slot as text: every parameter but bypass, Input at +9.6 dB and TUBE
    // at 33, the root's version text, further root attributes and content.
    juce::String slotText (const juce::String& version, const juce::String& attributes = {},
                           const juce::String& content = {}, const juce::String& tubeValue = "33.0")
    {
        return "<QORParamsV3_RESET filterOffSentinelsVersion=\"" + version + "\"" + attributes + ">"
               "<PARAM id=\"clipMode\" value=\"1.0\"/><PARAM id=\"globalMix\" value=\"100.0\"/>"
               "<PARAM id=\"inputGain\" value=\"9.6\"/><PARAM id=\"outHighCutFreq\" value=\"20001.0\"/>"
               "<PARAM id=\"outLowCutFreq\" value=\"0.0\"/><PARAM id=\"outputGain\" value=\"0.0\"/>"
               "<PARAM id=\"tapeMix\" value=\"0.0\"/><PARAM id=\"toneTilt\" value=\"50.0\"/>"
               "<PARAM id=\"trafoOn\" value=\"1.0\"/><PARAM id=\"tubeMix\" value=\"" + tubeValue + "\"/>"
               + content + "</QORParamsV3_RESET>";
    }

    // Bytes of the text as a slot blob.
    size_t blobBytes (const juce::String& text) { return text.getNumBytesAsUTF8() + 9; }

    // Fills the text's room up to just under the slot limit with `unit`.
    juce::String upToTheLimit (const juce::String& unit, size_t taken)
    {
        const auto room = slotLimit - 64 - taken;
        return juce::String::repeatedString (unit, (int) (room / unit.getNumBytesAsUTF8()));
    }

    // Attribute names (or element tags) in falling order, each different
    // (starting with `letter`, so that every run brings names the plug-in
    // has not seen) or all the same.
    juce::String names (bool asElements, size_t taken, char letter, bool distinct)
    {
        juce::MemoryOutputStream out;
        const auto count = (int) ((slotLimit - 64 - taken) / (asElements ? 11 : 12));
        for (int i = count; i > 0; --i)
        {
            const auto name = juce::String::charToString ((juce::juce_wchar) letter) + juce::String (distinct ? i : 1).paddedLeft ('0', 7);
            out << (asElements ? "<" + name + "/>" : " " + name + "=\"\"");
        }
        return out.toString();
    }

    // A slot in one of the shapes, and an ordinary slot of the same size
    // and kind: plain text in an attribute nothing reads, or the same
    // number of names, all alike. Each run may bring new names.
    struct Shape
    {
        const char* name;
        std::function<juce::String (int run)> text;
        std::function<juce::String (size_t bytes)> ordinary;
    };

    // The same values, with plain text in an attribute nothing reads.
    juce::String plainOfSize (size_t bytes)
    {
        const auto base = blobBytes (slotText ("1", " note=\"\""));
        return slotText ("1", " note=\"" + juce::String::repeatedString ("x", (int) (bytes - base)) + "\"");
    }

    std::vector<Shape> limitSizedShapes()
    {
        const auto base = blobBytes (slotText ("1"));
        const auto baseWith = [base] (const char* attribute) { return base + strlen (attribute) + 3; };
        const auto fixed = [] (const juce::String& text) { return [text] (int) { return text; }; };
        const auto plain = [] (size_t bytes) { return plainOfSize (bytes); };
        const auto letter = [] (int run) { return (char) ('p' + run); };
        return {
            { "version of newlines", fixed (slotText (upToTheLimit ("\n", base))), plain },
            { "version of '>'", fixed (slotText (upToTheLimit (">", base))), plain },
            { "version of e-acute", fixed (slotText (upToTheLimit (juce::CharPointer_UTF8 ("\xc3\xa9"), base))), plain },
            { "version of references", fixed (slotText (upToTheLimit ("&#10;", base))), plain },
            { "attribute of &#233;", fixed (slotText ("1", " note=\"" + upToTheLimit ("&#233;", baseWith ("note")) + "\"")), plain },
            { "attribute of &amp;", fixed (slotText ("1", " note=\"" + upToTheLimit ("&amp;", baseWith ("note")) + "\"")), plain },
            { "attribute of text and &amp;", fixed (slotText ("1", " note=\"" + upToTheLimit ("abcdefgh&amp;", baseWith ("note")) + "\"")), plain },
            { "text of &#233;", fixed (slotText ("1", {}, upToTheLimit ("&#233;", base))), plain },
            { "row value of references", fixed (slotText ("1", {}, {}, "33.0" + upToTheLimit ("&#32;", base))), plain },
            { "distinct attribute names", [=] (int run) { return slotText ("1", names (false, base, letter (run), true)); },
                                          [=] (size_t) { return slotText ("1", names (false, base, 'o', false)); } },
            { "distinct element tags", [=] (int run) { return slotText ("1", {}, names (true, base, letter (run), true)); },
                                       [=] (size_t) { return slotText ("1", {}, names (true, base, 'o', false)); } },
        };
    }

    juce::String blobText (const juce::String& slot) { return QorHost::binaryXml (slot).toBase64Encoding(); }

    juce::XmlElement hostState (const juce::String& a, const juce::String& b, bool aActive)
    {
        juce::XmlElement state ("QORStateV3_RESET");
        state.setAttribute ("isStateA", aActive ? "1" : "0");
        state.createNewChildElement ("STATE_A")->addTextElement (a);
        state.createNewChildElement ("STATE_B")->addTextElement (b);
        return state;
    }

    std::unique_ptr<juce::AudioPluginInstance> preparedInstance()
    {
        auto plugin = QorHost::load();
        if (plugin != nullptr)
            plugin->prepareToPlay (48000.0, 512);
        return plugin;
    }

    std::vector<float> ownValues (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;
        for (auto* p : plugin.getParameters())
            if (p != plugin.getBypassParameter())
                values.push_back (p->getValue());
        return values;
    }

    void expectSame (const std::vector<float>& a, const std::vector<float>& b, const juce::String& what)
    {
        ASSERT_EQ (a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR (a[i], b[i], 1.0e-6f) << what << ", parameter " << i;
    }

    // Decoded bytes of each slot of a saved state.
    std::vector<size_t> savedSlotBytes (const juce::XmlElement& state)
    {
        std::vector<size_t> sizes;
        for (auto* tag : { "STATE_A", "STATE_B" })
        {
            juce::MemoryBlock blob;
            blob.fromBase64Encoding (state.getChildElementAllSubText (tag, {}));
            sizes.push_back (blob.getSize());
        }
        return sizes;
    }

    TEST (LimitSizedSlots, RestoreQuicklySaveWithinTheLimitAndReopenTheSame)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        const auto other = blobText (slotText ("1", {}, {}, "70.0"));

        // What the slot's values give when an ordinary slot holds them.
        QorHost::restorePluginStateXml (*plugin, hostState (blobText (slotText ("1")), other, true));
        const auto played = ownValues (*plugin);
        ASSERT_NEAR (played[(size_t) tubeMixIndex], 0.33f, 1.0e-6f);
        ASSERT_NEAR (played[(size_t) inputGainIndex], (9.6f + 24.0f) / 48.0f, 1.0e-6f);

        for (const auto& shape : limitSizedShapes())
        {
            SCOPED_TRACE (shape.name);
            const auto bytes = blobBytes (shape.text (0));
            ASSERT_LE (bytes, slotLimit);
            ASSERT_GT (bytes, slotLimit - 4096);
            const auto ordinary = blobText (shape.ordinary (bytes));

            // In A and active, and in B while A is active.
            for (bool inA : { true, false })
            {
                SCOPED_TRACE (inA ? "in the active slot" : "in the inactive slot");
                const auto state = [&] (const juce::String& slot) { return inA ? hostState (slot, other, true) : hostState (other, slot, true); };

                // The quickest of up to three runs, each with the shape as
                // it comes new to the plug-in.
                int run = 0;
                const auto costs = CostRatio::quickest (
                    CostRatio::timed (QorHost::restoring (*plugin, state (ordinary))),
                    [&]
                    {
                        auto restore = QorHost::restoring (*plugin, state (blobText (shape.text (run++ + (inA ? 0 : 3)))));
                        return CostRatio::timeMs (restore);
                    },
                    CostRatio::Limit { 4.0, 50.0 }, 3);
                EXPECT_TRUE ((CostRatio::Limit { 4.0, 50.0 }.holds (costs))) << costs.craftedMs << " ms against " << costs.ordinaryMs << " ms";
                if (inA)
                    expectSame (ownValues (*plugin), played, "restored");

                auto saved = QorHost::pluginStateXml (*plugin);
                ASSERT_NE (saved, nullptr);
                for (auto slotBytes : savedSlotBytes (*saved))
                    EXPECT_LE (slotBytes, slotLimit);

                // Reopened with the crafted slot active.
                saved->setAttribute ("isStateA", inA ? "1" : "0");
                auto reopened = QorHost::load();
                ASSERT_NE (reopened, nullptr);
                QorHost::restorePluginStateXml (*reopened, *saved);
                expectSame (ownValues (*reopened), played, "reopened");
            }
        }
    }
}

namespace
{
    // A slot of another type never loads; one just under the limit, with a
    // long type name, is kept as it came and saved within the limit.
    TEST (LimitSizedSlots, ASlotOfAnotherTypeSavesWithinTheLimit)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        const auto type = "Q" + juce::String::repeatedString ("x", (int) slotLimit - 128);
        const auto foreign = "<" + type + " filterOffSentinelsVersion=\"1\"/>";
        ASSERT_LE (blobBytes (foreign), slotLimit);

        QorHost::restorePluginStateXml (*plugin, hostState (blobText (slotText ("1")), blobText (foreign), true));
        const auto saved = QorHost::pluginStateXml (*plugin);
        ASSERT_NE (saved, nullptr);
        for (auto bytes : savedSlotBytes (*saved))
            EXPECT_LE (bytes, slotLimit);
        EXPECT_NEAR (ownValues (*plugin)[(size_t) tubeMixIndex], 0.33f, 1.0e-6f);
    }
}

namespace
{
    // A user preset just under the 4 MiB a preset may be, named by both slots
    // of a project without a baseline: the restore reads it (to compare the
    // slots with it) in a time of the order of an ordinary preset of the same
    // size. Character references each cost the framework's reader a copy of
    // the value read so far; a root of another type (trusted inside the
    // preset folders) with 300,000 attributes was re-rooted attribute by
    // attribute, each searching the copy's growing list (27 s at 3.4 MB).
    TEST (LimitSizedPresets, APresetNamedByARestoredSlotReadsQuickly)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        const auto userFolder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                    .getChildFile ("Kelvane/Qor/Presets/User");
        ASSERT_TRUE (userFolder.isDirectory());

        const auto noted = [] (const juce::String& unit)
        {
            const auto room = (4 << 20) - 256 - slotText ("1", " note=\"").getNumBytesAsUTF8() - slotText ("1").getNumBytesAsUTF8();
            return slotText ("1", " note=\"" + juce::String::repeatedString (unit, (int) (room / unit.getNumBytesAsUTF8())) + "\"");
        };
        juce::MemoryOutputStream attributes;
        for (int i = 0; i < 300000; ++i)
            attributes << " a" << i << "=\"\"";
        const auto rooted = [&attributes] (const juce::String& root)
        {
            return "<" + root + " filterOffSentinelsVersion=\"1\"" + attributes.toString()
                   + "><PARAM id=\"tubeMix\" value=\"40.0\"/></" + root + ">";
        };

        const auto saved = QorHost::pluginStateXml (*plugin);
        ASSERT_NE (saved, nullptr);
        const auto naming = [&saved] (const juce::String& name)
        {
            juce::XmlElement state (*saved);
            auto* ui = state.getChildByName ("UI");
            for (auto* attribute : { "presetA", "presetB" })
                ui->setAttribute (attribute, name);
            for (auto* attribute : { "hasBaselineA", "hasBaselineB" })
                ui->setAttribute (attribute, "0");
            return state;
        };

        struct Case { const char* name; juce::String ordinary, crafted; };
        const Case cases[] = { { "character references", noted ("x"), noted ("&#233;") },
                               { "a root of another type", rooted ("QORParamsV3_RESET"), rooted ("ForeignRoot") } };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            for (const auto* text : { &c.ordinary, &c.crafted })
                EXPECT_LT (text->getNumBytesAsUTF8(), (size_t) (4 << 20));
            ASSERT_TRUE (userFolder.getChildFile ("Ordinary.kel").replaceWithText (c.ordinary));
            ASSERT_TRUE (userFolder.getChildFile ("Crafted.kel").replaceWithText (c.crafted));

            const CostRatio::Limit limit { 4.0, 100.0 };
            const auto costs = CostRatio::quickest (CostRatio::timed (QorHost::restoring (*plugin, naming ("User/Ordinary"))),
                                                    CostRatio::timed (QorHost::restoring (*plugin, naming ("User/Crafted"))), limit);
            EXPECT_TRUE (limit.holds (costs)) << costs.craftedMs << " ms against " << costs.ordinaryMs << " ms";
            const auto restored = QorHost::pluginStateXml (*plugin);
            ASSERT_NE (restored, nullptr);
            EXPECT_EQ (restored->getChildByName ("UI")->getStringAttribute ("presetA"), "User/Crafted");
        }
    }
}

namespace
{
    // A "base64:" attribute is read by the framework into a memory block of
    // the byte count written before its '.', made before a character of it
    // is read: a negative count threw out of the restore (a host ends on
    // that), a count of hundreds of millions took seconds and as many bytes.
    // Such a slot, or a preset a restored slot names, is refused as damaged;
    // a count its text carries reads as before.
    TEST (CountedBlobs, AByteCountItsTextCannotCarryIsRefusedOnEveryRead)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        const auto other = blobText (slotText ("1"));
        const auto tube = [&plugin] { return ownValues (*plugin)[(size_t) tubeMixIndex]; };
        const auto carried = juce::MemoryBlock ("abc", 3).toBase64Encoding();

        struct Case { juce::String attribute; bool loads; };
        for (const auto& c : { Case { "-1.", false }, Case { "400000000.", false }, Case { "99999999999.", false },
                               Case { "4." + carried.fromFirstOccurrenceOf (".", false, false), false },
                               Case { carried, true }, Case { "no count", true } })
        {
            SCOPED_TRACE (c.attribute);
            for (bool onTheRow : { false, true })
            {
                SCOPED_TRACE (onTheRow ? "on a row" : "on the root");
                QorHost::restorePluginStateXml (*plugin, hostState (other, other, true));
                ASSERT_NEAR (tube(), 0.33f, 1.0e-6f);

                const auto attribute = " base64:x=\"" + c.attribute + "\"";
                const auto slot = onTheRow ? slotText ("1", {}, "<PARAM id=\"tapeMix\" value=\"0.0\"" + attribute + "/>", "70.0")
                                           : slotText ("1", attribute, {}, "70.0");
                EXPECT_NO_THROW (QorHost::restorePluginStateXml (*plugin, hostState (blobText (slot), other, true)));
                EXPECT_NEAR (tube(), c.loads ? 0.70f : 0.33f, 1.0e-6f);
            }
        }

        // A preset the restored slot names, read for its comparison.
        const auto preset = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                .getChildFile ("Kelvane/Qor/Presets/User/Counted.kel");
        ASSERT_TRUE (preset.replaceWithText (slotText ("1", " base64:x=\"-1.\"")));
        const juce::ScopeGuard remove { [&preset] { preset.deleteFile(); } };
        auto state = hostState (other, other, true);
        auto* ui = new juce::XmlElement ("UI");
        ui->setAttribute ("presetA", "User/Counted");
        state.addChildElement (ui);
        EXPECT_NO_THROW (QorHost::restorePluginStateXml (*plugin, state));
        EXPECT_NEAR (tube(), 0.33f, 1.0e-6f);
    }
}

namespace
{
    // Documents at the limits (a preset of 4 MiB, a slot of 1 MiB, a whole
    // host state of 8 MiB), made of what the plug-in never reads: floods of
    // elements, of text between elements and of distinct attribute names,
    // of rows that later rows override, and of blank fields of a baseline. Each restore takes a time of the
    // order of an ordinary document of the same size (plain text in an
    // attribute nothing reads) and raises the memory the process holds by
    // little more than that ordinary one does, and by less than 150 MB.
    // Memory counts what is resident at the peak of one restore, so a busy
    // machine does not change it.
    constexpr size_t presetLimit = 4 << 20;
    constexpr size_t stateLimit = 8 << 20;

    juce::File userPresets()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Kelvane/Qor/Presets/User");
    }

    // `unit` as often as it fits between `head` and `tail` within `bytes`.
    juce::String filled (const juce::String& head, const juce::String& unit, const juce::String& tail, size_t bytes)
    {
        const auto taken = head.getNumBytesAsUTF8() + tail.getNumBytesAsUTF8();
        return head + juce::String::repeatedString (unit, (int) ((bytes - taken) / unit.getNumBytesAsUTF8())) + tail;
    }

    // Distinct attribute names in falling order, as many as fit into `bytes`;
    // each run's names start with a letter of their own, so that every run
    // brings names the process has not seen.
    juce::String distinctAttributes (char letter, size_t bytes)
    {
        static constexpr char chars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        constexpr int base = 52;
        juce::MemoryOutputStream out;
        const auto count = (int) (bytes / 9);   // ' ' + five characters + '=""'
        for (int i = count; --i >= 0;)
        {
            char name[] = { ' ', letter, chars[i / (base * base * base) % base], chars[i / (base * base) % base],
                            chars[i / base % base], chars[i % base], '=', '"', '"' };
            out.write (name, sizeof (name));
        }
        return out.toString();
    }

    // A host state as text: both slots, both naming `preset` without a
    // baseline (so the restore reads it), with `inA` after slot A's text,
    // `rootAttributes` on the root and `content` after the last child.
    juce::String stateText (const juce::String& slotA, const juce::String& slotB, const juce::String& preset,
                            const juce::String& inA = {}, const juce::String& rootAttributes = {}, const juce::String& content = {})
    {
        return "<QORStateV3_RESET isStateA=\"1\" uiShortcutsEnabled=\"1\" globalBypassOn=\"0\"" + rootAttributes + ">"
               "<STATE_A>" + blobText (slotA) + inA + "</STATE_A><STATE_B>" + blobText (slotB) + "</STATE_B>"
               "<UI presetA=\"" + preset + "\" presetB=\"" + preset + "\" hasBaselineA=\"0\" hasBaselineB=\"0\"/>"
               + content + "</QORStateV3_RESET>";
    }

    std::function<void()> restoringText (juce::AudioPluginInstance& plugin, const juce::String& text)
    {
        return [&plugin, blob = QorHost::hostState (QorHost::binaryXml (text))] { plugin.setStateInformation (blob.getData(), (int) blob.getSize()); };
    }

    struct LimitCase
    {
        const char* name;
        std::function<juce::String (int run)> crafted;   // the host state
        juce::String ordinary;
        float tube;                                      // what the crafted state plays
    };

    std::vector<LimitCase> limitCases()
    {
        const auto slot = slotText ("1");   // TUBE 33
        const auto presetOf = [] (const juce::String& name, const juce::String& text)
        {
            EXPECT_LE (text.getNumBytesAsUTF8(), presetLimit);
            EXPECT_TRUE (userPresets().getChildFile (name + ".kel").replaceWithText (text));
            return "User/" + name;
        };
        const auto presetBytes = presetLimit - 256;
        const auto rows = juce::String ("<PARAM id=\"tubeMix\" value=\"40.0\"/>");
        const auto root = juce::String ("<QORParamsV3_RESET filterOffSentinelsVersion=\"1\"");
        const auto plainPreset = presetOf ("Ordinary", filled (root + " note=\"", "x", "\">" + rows + "</QORParamsV3_RESET>", presetBytes));
        const auto ordinary = stateText (slot, slot, plainPreset);

        // A slot just under its limit, and one of the same size of plain text.
        const auto slotBytes = slotLimit - 256;
        const auto slotOfElements = filled (slotText ("1").upToLastOccurrenceOf ("</", false, false), "<a/>", "</QORParamsV3_RESET>", slotBytes);
        const auto plainSlot = plainOfSize (blobBytes (slotOfElements));

        // A whole state just under its limit: what the text around needs.
        const auto stateBytes = stateLimit - 1024;
        const auto aroundState = stateText (slot, slot, "Factory/Default").getNumBytesAsUTF8();
        const auto plainState = stateText (slot, slot, "Factory/Default", {}, filled (" note=\"", "x", "\"", stateBytes - aroundState));

        const auto presetNaming = [=] (const juce::String& content, const juce::String& attributes = {})
        {
            return presetOf ("Crafted", root + attributes + ">" + rows + content + "</QORParamsV3_RESET>");
        };
        const auto flood = [=] (const juce::String& unit) { return filled ({}, unit, {}, presetBytes - root.length() - rows.length() - 32); };

        return {
            { "a preset of elements", [=] (int) { return stateText (slot, slot, presetNaming (flood ("<a/>"))); }, ordinary, 0.33f },
            { "a preset of text between elements", [=] (int) { return stateText (slot, slot, presetNaming (flood ("x<a/>"))); }, ordinary, 0.33f },
            { "a preset of distinct attribute names",
              [=] (int run) { return stateText (slot, slot, presetNaming ({}, distinctAttributes ((char) ('p' + run), presetBytes - root.length() - rows.length() - 32))); },
              ordinary, 0.33f },
            { "a preset of rows", [=] (int) { return stateText (slot, slot, presetNaming (flood (rows))); }, ordinary, 0.33f },
            { "two slots of elements, each naming a preset of elements",
              [=] (int) { return stateText (slotOfElements, slotOfElements, presetNaming (flood ("<a/>"))); },
              stateText (plainSlot, plainSlot, plainPreset), 0.33f },
            { "a state of text between elements",
              [=] (int) { return filled (stateText (slot, slot, "Factory/Default").upToLastOccurrenceOf ("</", false, false), "x<a/>", "</QORStateV3_RESET>", stateBytes); },
              plainState, 0.33f },
            { "elements after a slot's text",
              [=] (int) { return stateText (slot, slot, "Factory/Default", filled ({}, "<a/>", {}, stateBytes - aroundState)); }, plainState, 0.33f },
            { "a baseline of blank fields",
              [=] (int) { return stateText (slot, slot, "Factory/Default").replace ("<UI ", filled ("<UI baselineA01=\"", "0,,", "\" ", stateBytes - aroundState)); },
              plainState, 0.33f },
        };
    }
}

namespace
{
    TEST (LimitSizedStates, RestoreQuicklyAndInLittleMemory)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        const auto tube = [&plugin] { return ownValues (*plugin)[(size_t) tubeMixIndex]; };

        for (const auto& c : limitCases())
        {
            SCOPED_TRACE (c.name);
            const auto crafted = c.crafted (0);
            ASSERT_LE (crafted.getNumBytesAsUTF8() + 9, stateLimit);
            ASSERT_LE (c.ordinary.getNumBytesAsUTF8() + 9, stateLimit);

            // Under a sanitizer, whose checks cost more than the reading
            // itself, the restore only has to come out right.
            if (PeakMemory::underSanitizer)
            {
                restoringText (*plugin, crafted)();
                EXPECT_NEAR (tube(), c.tube, 1.0e-6f);
                continue;
            }

            int run = 0;
            const CostRatio::Limit limit { 4.0, 100.0 };
            const auto costs = CostRatio::quickest (CostRatio::timed (restoringText (*plugin, c.ordinary)),
                                                    [&]
                                                    {
                                                        auto restore = restoringText (*plugin, run == 0 ? crafted : c.crafted (run));
                                                        ++run;
                                                        return CostRatio::timeMs (restore);
                                                    },
                                                    limit);
            EXPECT_TRUE (limit.holds (costs)) << costs.craftedMs << " ms against " << costs.ordinaryMs << " ms";
            EXPECT_NEAR (tube(), c.tube, 1.0e-6f);

            const auto ordinaryBytes = PeakMemory::growth (restoringText (*plugin, c.ordinary));
            const auto craftedBytes = PeakMemory::growth (restoringText (*plugin, c.crafted (run)));
            if (ordinaryBytes.has_value() && craftedBytes.has_value())
            {
                std::cout << "[ memory ] " << c.name << ": " << PeakMemory::megabytes (*craftedBytes) << " MB against "
                          << PeakMemory::megabytes (*ordinaryBytes) << " MB; " << costs.craftedMs << " ms against " << costs.ordinaryMs << " ms\n";
                EXPECT_LT (*craftedBytes, *ordinaryBytes + (16 << 20)) << PeakMemory::megabytes (*craftedBytes) << " MB against "
                                                                       << PeakMemory::megabytes (*ordinaryBytes) << " MB";
                // The host's own reading of the state counts too.
                EXPECT_LT (*craftedBytes, 150 << 20) << PeakMemory::megabytes (*craftedBytes) << " MB";
            }
        }
    }
}

namespace
{
    // The whole host state has a limit: a state just under it is read, one
    // just over it is ignored as a whole, as a damaged one is.
    TEST (LimitSizedStates, AStateOverItsLimitIsIgnoredWhole)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        const auto tube = [&plugin] { return ownValues (*plugin)[(size_t) tubeMixIndex]; };
        const auto padded = [] (const juce::String& tubeValue, size_t bytes)
        {
            const auto slot = slotText ("1", {}, {}, tubeValue);
            const auto around = stateText (slot, slot, "Factory/Default").getNumBytesAsUTF8() + 9;
            return stateText (slot, slot, "Factory/Default", {}, filled (" note=\"", "x", "\"", bytes - around));
        };

        const auto under = padded ("70.0", stateLimit);
        ASSERT_EQ (under.getNumBytesAsUTF8() + 9, stateLimit);
        restoringText (*plugin, under)();
        EXPECT_NEAR (tube(), 0.70f, 1.0e-6f);

        restoringText (*plugin, padded ("33.0", stateLimit + 1))();
        EXPECT_NEAR (tube(), 0.70f, 1.0e-6f);
    }
}

namespace
{
    // Slot A's baseline for TUBE (among the tracked parameters), as saved.
    float savedBaselineTubeOfA (juce::AudioPluginInstance& plugin)
    {
        const auto saved = QorHost::pluginStateXml (plugin);
        juce::StringArray fields;
        fields.addTokens (saved->getChildByName ("UI")->getStringAttribute ("baselineA01"), ",", {});
        return fields[3].getFloatValue();
    }

    // A slot and a preset hold to their limits to the byte, as the whole
    // state does: a slot of exactly 1 MiB loads and one a byte longer is
    // refused (the slot keeps what it held), a preset of exactly 4 MiB is
    // read for the comparison of the slot naming it and one a byte longer
    // is not (the slot is compared with its own settings).
    TEST (LimitSizedStates, ASlotAndAPresetHoldToTheirLimitsToTheByte)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        const auto tube = [&plugin] { return ownValues (*plugin)[(size_t) tubeMixIndex]; };
        const auto other = blobText (slotText ("1"));   // TUBE 33
        const auto baselineTube = [&plugin] { return savedBaselineTubeOfA (*plugin); };

        for (const auto over : { 0, 1 })
        {
            SCOPED_TRACE (over == 0 ? "at the limit" : "a byte over");
            QorHost::restorePluginStateXml (*plugin, hostState (other, other, true));
            ASSERT_NEAR (tube(), 0.33f, 1.0e-6f);

            const auto emptyNote = slotText ("1", " note=\"\"", {}, "70.0");
            const auto slot = slotText ("1", " note=\"" + juce::String::repeatedString ("x", (int) (slotLimit - blobBytes (emptyNote)) + over) + "\"", {}, "70.0");
            ASSERT_EQ (blobBytes (slot), slotLimit + (size_t) over);
            QorHost::restorePluginStateXml (*plugin, hostState (blobText (slot), other, true));
            EXPECT_NEAR (tube(), over == 0 ? 0.70f : 0.33f, 1.0e-6f) << "slot";

            const auto head = juce::String ("<QORParamsV3_RESET filterOffSentinelsVersion=\"1\" note=\"");
            const auto tail = juce::String ("\"><PARAM id=\"tubeMix\" value=\"40.0\"/></QORParamsV3_RESET>");
            const auto preset = filled (head, "x", tail, presetLimit + (size_t) over);
            ASSERT_EQ (preset.getNumBytesAsUTF8(), presetLimit + (size_t) over);
            ASSERT_TRUE (userPresets().getChildFile ("AtTheLimit.kel").replaceWithText (preset));
            restoringText (*plugin, stateText (slotText ("1"), slotText ("1"), "User/AtTheLimit"))();
            EXPECT_NEAR (baselineTube(), over == 0 ? 0.40f : 0.33f, 1.0e-6f) << "preset";
        }
    }
}

#if JUCE_LINUX
 #include <fcntl.h>
 #include <sys/resource.h>
 #include <sys/stat.h>
 #include <unistd.h>

 #include <atomic>
 #include <csignal>
 #include <thread>

namespace
{
    // A preset named by a restored slot that is no regular file: a named
    // pipe, which a read would wait on until something writes to it (with
    // nothing writing, the host hung on the project for good), and a file
    // that reports no size and never ends (the kernel's page map, read to
    // hundreds of gigabytes). Neither is read, and the slot is compared
    // with its own settings, as for any preset that does not read.
    TEST (LimitSizedPresets, APresetThatIsNoRegularFileIsNeverWaitedOnNorReadPastItsLimit)
    {
        auto plugin = preparedInstance();
        ASSERT_NE (plugin, nullptr);
        const auto baselineTube = [&plugin] { return savedBaselineTubeOfA (*plugin); };
        const auto naming = [] (const juce::String& name) { return stateText (slotText ("1"), slotText ("1"), name); };

        // The pipe: whatever opens it for reading is handed a preset at TUBE
        // 40 by this writer, so that an open never waits here; each open is
        // counted until the test lets the writer go.
        const auto pipe = userPresets().getChildFile ("Pipe.kel");
        ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0644), 0);
        std::signal (SIGPIPE, SIG_IGN);
        std::atomic<int> opened { 0 };
        std::atomic<bool> releasing { false };
        std::thread writer ([&]
        {
            const std::string preset = "<QORParamsV3_RESET><PARAM id=\"tubeMix\" value=\"40.0\"/></QORParamsV3_RESET>";
            while (! releasing)
            {
                const auto fd = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY);
                if (fd < 0)
                    return;
                if (! releasing)
                {
                    ++opened;
                    juce::ignoreUnused (::write (fd, preset.data(), preset.size()));
                }
                ::close (fd);
            }
        });
        restoringText (*plugin, naming ("User/Pipe"))();
        EXPECT_EQ (opened.load(), 0) << "the restore opened a named pipe";
        EXPECT_NEAR (baselineTube(), 0.33f, 1.0e-6f);
        releasing = true;
        const auto release = ::open (pipe.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK);
        writer.join();
        ::close (release);

        // The page map, behind a link named like a preset. Should it ever be
        // read to its end again, the address space given to this test ends
        // the read (the allocation throws) long before the machine's memory.
        if (PeakMemory::underSanitizer)
            return;
        const auto endless = userPresets().getChildFile ("Endless.kel");
        ASSERT_TRUE (juce::File ("/proc/self/pagemap").createSymbolicLink (endless, true));
        rlimit saved {};
        ASSERT_EQ (getrlimit (RLIMIT_AS, &saved), 0);
        const auto inUse = PeakMemory::statusBytes ("VmSize");
        ASSERT_TRUE (inUse.has_value());
        rlimit capped = saved;
        capped.rlim_cur = (rlim_t) (*inUse + (1ll << 30));
        ASSERT_EQ (setrlimit (RLIMIT_AS, &capped), 0);
        std::optional<juce::int64> growth;
        EXPECT_NO_THROW (growth = PeakMemory::growth (restoringText (*plugin, naming ("User/Endless"))));
        setrlimit (RLIMIT_AS, &saved);
        EXPECT_NEAR (baselineTube(), 0.33f, 1.0e-6f);
        if (growth.has_value())
            EXPECT_LT (*growth, 64 << 20) << PeakMemory::megabytes (*growth) << " MB";
    }
}
#endif
