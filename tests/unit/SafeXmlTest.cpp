#include <gtest/gtest.h>

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/CompiledResources.h"
#include "state/HostStateFormat.h"
#include "state/ParameterRows.h"
#include "state/SafeXml.h"
#include "state/SlotTree.h"
#include "tests/support/CostRatio.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/XmlReadings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>

namespace
{
    using XmlReadings::binaryOf;

    // Looks up nothing: what a document reads as, beyond whether it is
    // accepted, does not matter.
    const SafeXml::Reading nothing;

    bool accepted (const std::string& text)
    {
        const auto binary = binaryOf (text);
        return SafeXml::fromBinary (binary.getData(), (int) binary.getSize(), nothing) != nullptr;
    }

    struct Utf8Case { std::string bytes; bool valid; };

    TEST (SafeXml, StrictUtf8)
    {
        for (const auto& c : { Utf8Case { "plain ascii", true }, { "caf\xc3\xa9", true }, { "\xe2\x82\xac", true },
                               { "\xf0\x9f\x8e\x9b", true }, { std::string ("nul\0inside", 10), true },
                               { "\xc3", false }, { "\xe2\x82", false }, { "\xeb\xeb\xeb", false },
                               { "\xc0\xaf", false }, { "\xe0\x80\xaf", false }, { "\xed\xa0\x80", false },
                               { "\xf4\x90\x80\x80", false }, { "\xff", false }, { "\x80", false },
                               { "\xfa\x46\xf3", false } })
            EXPECT_EQ (SafeXml::isValidUtf8 (c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;
    }

    TEST (SafeXml, BinaryFormNeedsItsHeaderAndValidText)
    {
        const auto make = [] (const std::string& text, int claimedLength)
        {
            juce::MemoryOutputStream out;
            out.writeInt (0x21324356);
            out.writeInt (claimedLength);
            out.write (text.data(), text.size());
            return out.getMemoryBlock();
        };

        const SafeXml::Reading reading { SafeXml::Reading::Lookups::elements, { "x" }, { { "B", {}, true } }, {} };
        const auto good = make ("<A x=\"1\"/>", 10);
        auto xml = SafeXml::fromBinary (good.getData(), (int) good.getSize(), reading);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("x"), 1);

        for (const auto& bad : { make ("<A x=\"\xf0", 7), make ("<A/>", 0), make ("<A/>", -4) })
            EXPECT_EQ (SafeXml::fromBinary (bad.getData(), (int) bad.getSize(), reading), nullptr);
        EXPECT_EQ (SafeXml::fromBinary (nullptr, 12, reading), nullptr);

        // Text after a processing instruction reads.
        const auto instruction = make ("<A><B><?x?>text</B></A>", 23);
        xml = SafeXml::fromBinary (instruction.getData(), (int) instruction.getSize(), reading);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getChildByName ("B")->getAllSubText(), "text");
        EXPECT_EQ (SafeXml::fromBinary (good.getData(), 8, reading), nullptr);
    }

    std::string repeated (const char* text, int times)
    {
        std::string s;
        while (--times >= 0)
            s += text;
        return s;
    }

    std::string nested (int depth, const char* open = "<a>", const char* close = "</a>")
    {
        return repeated (open, depth) + repeated (close, depth);
    }

    struct XmlCase { std::string text; bool accepted; };

    // Only the plain XML that states and presets are written in gets through
    // to the framework's reader, which recurses once per level and reads
    // unknown entities and some damaged markup as elements. Nothing of what
    // the plug-in writes or a person would write by hand is lost.
    TEST (SafeXml, AcceptsOnlyPlainXml)
    {
        const auto limit = SafeXml::maxNestingDepth;
        const auto deep = repeated ("<a>", 60000);
        for (const auto& c : {
                 // Nesting up to the limit, and what does not nest.
                 XmlCase { nested (limit), true },
                 { nested (limit + 1), false },
                 { "<r>" + nested (limit - 1) + nested (limit - 1) + "</r>", true },
                 { "<r>" + repeated ("<PARAM id=\"x\" value=\"1\"/>", 200) + "</r>", true },
                 { "<a><!-- " + deep + " --><![CDATA[" + deep + "]]><?p " + deep + " ?></a>", true },
                 { nested (limit - 1, "<a\tx='>'  y=\"/>\">"), true },
                 { nested (limit + 1, "<a x=\"/>\">"), false },
                 // What a person may write by hand.
                 { "\xef\xbb\xbf<?xml version=\"1.0\"?><r/>", false },   // (files drop the mark before this)
                 { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- mine -->\r\n<r a = 'x' b=\"it's\">\r\n"
                   "  <!-- tube -- louder -->\n  <PARAM id=\"tubeMix\" value=\"5\" />\n  <?note?><![CDATA[<&>]]>text &amp; &lt;&gt;&quot;&apos;"
                   " &#233;&#xE9;&#x1F39B;&#0000065;\n</r >\n<!-- end -->\n", true },
                 { "<r a=\"&#x10FFFF;&#9;&#10;\"/>", true },
                 { std::string ("<r/>\0trailing", 13), true },                      // the reader stops at a zero byte
                 // The attacks: an unknown entity read as markup, '<' or '&'
                 // swallowed by an attribute name, a reference cut off.
                 { "<r>&" + deep + ";</r>", false },
                 { "<r>&<x><y/></x>;</r>", false },
                 { "<r><a b<![CDATA[" + deep + "]]></r>", false },
                 { "<r><a b&" + deep + ";</r>", false },
                 { "<r>&#x", false },
                 { "<r>&#12", false },
                 { "<r a=\"&#x", false },
                 // Entities and references other than the plain ones.
                 { "<!DOCTYPE r [<!ENTITY e \"<a>&e;</a>\">]><r>&e;</r>", false },
                 { "<r>&nbsp;</r>", false },
                 { "<r>&AMP;</r>", false },
                 { "<r>a & b</r>", false },
                 { "<r>&#;</r>", false },
                 { "<r>&#x;</r>", false },
                 { "<r>&#X41;</r>", false },
                 { "<r>&#x41</r>", false },
                 { "<r>&#0;</r>", false },
                 { "<r>&#xD800;</r>", false },
                 { "<r>&#x110000;</r>", false },
                 { "<r>&#x000000041;</r>", false },
                 { "<r>&#1234567890123;</r>", false },
                 { "<r a=\"&x;\"/>", false },
                 // Names, attributes and tags outside plain XML.
                 { "<r a=1/>", false },
                 { "<r a/>", false },
                 { "<r a=\"<\"/>", false },
                 { "<r a=\"1\"b=\"2\"/>", false },
                 { "<r a=\"1/>", false },
                 { "< r/>", false },
                 { "<1r/>", false },
                 { "<r\xc3\xa9/>", false },
                 { "<r <!-- c --> a=\"1\"/>", false },
                 { "<r><a></r></a>", false },
                 { "<r><a></b></r>", false },
                 { "<r>", false },
                 { "<r/><r/>", false },
                 { "text<r/>", false },
                 { "<r/>text", false },
                 { "<![CDATA[x]]><r/>", false },
                 { "<r><!foo></r>", false },
                 { "<r><!-- open</r>", false },
                 { "<r><![CDATA[open</r>", false },
                 { "<r><?p open</r>", false },
                 { "<r><?" "?></r>", false },
                 { "<r>\x01</r>", false },
                 { "<r>\xe2\x80\x83<a/></r>", true },
                 { "\xe2\x80\x83<r/>", false },
                 { std::string ("<r>\0</r>", 8), false },
                 { "", false },
             })
        {
            EXPECT_EQ (accepted (c.text), c.accepted) << c.text.substr (0, 120);
        }
    }

    // Every character a name or any other text can hold comes back through
    // the framework's writer, in the binary form and as a file.
    TEST (SafeXml, AcceptsWhatTheWriterWrites)
    {
        juce::String every;
        for (juce::juce_wchar c = 1; c < 0x250; ++c)
            every += juce::String::charToString (c);
        every += juce::String::fromUTF8 ("\xe2\x82\xac \xef\xbf\xbd \xf0\x9f\x8e\x9b \xf4\x8f\xbf\xbf");

        juce::XmlElement root ("QORStateV3_RESET");
        root.setAttribute ("presetA", every);
        root.createNewChildElement ("UI")->addTextElement (every);

        const SafeXml::Reading reading { SafeXml::Reading::Lookups::elements, { "presetA" }, { { "UI", {}, true } }, {} };
        juce::MemoryBlock binary;
        juce::AudioProcessor::copyXmlToBinary (root, binary);
        const auto fromBinary = SafeXml::fromBinary (binary.getData(), (int) binary.getSize(), reading);
        ASSERT_NE (fromBinary, nullptr);
        EXPECT_EQ (fromBinary->getStringAttribute ("presetA"), every);
        EXPECT_EQ (fromBinary->getChildByName ("UI")->getAllSubText(), every.replace ("\r", "\n"));   // the reader's line ends

        juce::TemporaryFile file;
        ASSERT_TRUE (root.writeTo (file.getFile()));
        const auto fromFile = SafeXml::fromFile (file.getFile(), reading, 1 << 20);
        ASSERT_NE (fromFile, nullptr);
        EXPECT_EQ (fromFile->getStringAttribute ("presetA"), every);
    }

    // Files in UTF-16 or with a UTF-8 byte-order mark read like any other.
    TEST (SafeXml, FilesWithAByteOrderMark)
    {
        const auto text = juce::String::fromUTF8 ("<?xml version=\"1.0\"?>\r\n<r a=\"caf\xc3\xa9\"><b/></r>\r\n");
        juce::TemporaryFile utf8, utf16;
        ASSERT_TRUE (utf8.getFile().replaceWithText (text, false, true));
        ASSERT_TRUE (utf16.getFile().replaceWithText (text, true, true));
        for (const auto& file : { utf8.getFile(), utf16.getFile() })
        {
            const auto xml = SafeXml::fromFile (file, SafeXml::Reading { SafeXml::Reading::Lookups::elements, { "a" }, {}, {} }, 1 << 20);
            ASSERT_NE (xml, nullptr) << file.getSize();
            EXPECT_EQ (xml->getStringAttribute ("a"), juce::String::fromUTF8 ("caf\xc3\xa9"));
        }
    }

    // The checked entry points refuse what nests too deeply.
    TEST (SafeXml, EntryPointsRefuseDeepText)
    {
        const auto deep = "<r>" + juce::String::repeatedString ("<a>", 40000);
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) deep.length());
        out << deep;
        EXPECT_EQ (SafeXml::fromBinary (out.getData(), (int) out.getDataSize(), nothing), nullptr);
        juce::TemporaryFile file;
        ASSERT_TRUE (file.getFile().replaceWithText (deep));
        EXPECT_EQ (SafeXml::fromFile (file.getFile(), nothing, 1 << 20), nullptr);
    }
}


namespace
{
    // A reading of each kind that looks up the names the documents below
    // use, repeated and mixed with their "base64:" twins.
    const SafeXml::Reading elementsReading { SafeXml::Reading::Lookups::elements, { "a", "b", "x", "z" },
                                             { { "c", { "d" }, true }, { "s", { "v" }, false }, { "t", { "a" }, true } }, {} };
    const SafeXml::Reading treeReading { SafeXml::Reading::Lookups::valueTree, { "a", "b", "x", "z" },
                                         { { "c", { "d" } }, { "s", { "v" } }, { "t", { "a" } } }, {} };

    void expectSameLookups (const std::string& text)
    {
        for (const auto* reading : { &elementsReading, &treeReading, &HostStateFormat::reading(), &ParameterRows::documentReading() })
        {
            const auto comparison = XmlReadings::compare (*reading, binaryOf (text));
            EXPECT_FALSE (comparison.refused);
            EXPECT_TRUE (comparison.differences.isEmpty()) << comparison.differences.joinIntoString ("\n");
        }
    }

    std::string repeatedUnit (const char* unit, int times = 6000) { return repeated (unit, times); }

    // Values of many references, quotes of both kinds, repeated names and
    // names the value trees read twice ("base64:"), text around elements
    // nobody reads: every lookup finds what the framework's own reading of
    // the whole document finds.
    TEST (SafeXml, LookupsFindWhatTheFrameworksReadingFinds)
    {
        const auto many = [] (const char* unit) { return repeatedUnit (unit); };
        const std::string documents[] = {
            "<r a=\"" + many ("&amp;") + "\" b=\"plain\"/>",
            "<r b=\"plain\" a=\"x" + many ("&#233;&amp;") + "\"><c d='" + many ("&quot;&apos;\"") + "'/>" + many ("&lt;") + "</r>",
            "<r a=\"first\" a=\"" + many ("&amp;") + "\" b=\"" + many ("&amp;") + "\" b=\"second\"/>",
            "<r base64:a=\"QUJD\" a=\"" + many ("&amp;&#13;&#10;") + "\" z=\"1\"/>",
            "<r a=\"" + many ("&amp;") + "\" base64:a=\"QUJD\"><s " + many ("") + "v=\"" + many ("&#x1F39B;&amp;") + "\"/></r>",
            "<?xml version=\"1.0\"?>\n<!-- note --><r x=\"&#10;\r\n\t&amp;\"><a/>text<![CDATA[<&>]]><b y='" + many ("\"&quot;&amp;") + "'/></r>",
            // The text of a child looked up, around elements nobody reads:
            // line ends on either side of them, runs of white space alone
            // (dropped) and character data of white space (kept), comments
            // and instructions inside a run, references to white space.
            "<r><c>a\r<x/>\nb\r\n<y/>\r</c></r>",
            "<r><c>  <x/>  <![CDATA[  ]]>  <y>z\r</y> \t</c></r>",
            "<r><c>a<!-- c -->\r<?p?>\nb&#13;&#10;<x>&#32;</x>&#x2003;<y/>\xe2\x80\x83\xc2\xa0<z/>&#xA0;</c></r>",
            "<r><c>1.<x>AB</x><![CDATA[C]]>D<x><x>E</x></x></c><c>not this</c></r>",
            // The first child of a tag, told apart ignoring case, and only
            // directly inside the root.
            "<r><x><c d=\"inside\">no</c></x><C d=\"upper\">first</C><c d=\"lower\">second</c><T a='1'/><t a='2'/></r>",
            "<r a='1' a='2'><t a='x' a='y'/></r>",
        };
        for (const auto& text : documents)
        {
            SCOPED_TRACE (text.substr (0, 80));
            expectSameLookups (text);
        }
    }

    // A row whose name comes twice, as itself and as a "base64:" attribute
    // (a memory block under the rest of its name when its text holds a '.'),
    // gives a parameter the value of the first that gives the name, or none
    // when that is a memory block: the framework's value trees look up no
    // other. Some of these values are long, with many references.
    TEST (SafeXml, Base64TwinsOfARowReadAsTheFrameworkReadsThem)
    {
        MorrowvaleQORAudioProcessor processor;
        const auto longValue = [] (const char* start) { return std::string (start) + repeated ("&amp;", 300); };
        const auto paddedId = "tubeMix" + repeated ("&#32;", 300);
        const auto tube = [&processor] (const juce::ValueTree& tree)
        {
            std::optional<double> value;
            ParameterRows (tree, processor.valueTreeState).forEachNamed ([&value] (const juce::String& id, double v)
            {
                if (id == ParamIds::tubeMix)
                    value = v;
            });
            return value;
        };

        struct Case { std::string row; std::optional<double> tube; };
        const Case cases[] = {
            { "base64:value=\"x\" base64:value=\"1.AA\" value=\"" + longValue ("77") + "\"", std::nullopt },
            { "base64:value=\"1.AA\" value=\"" + longValue ("77") + "\"", std::nullopt },
            { "value=\"" + longValue ("77") + "\" base64:value=\"1.AA\"", 77.0 },
            { "base64:value=\"x\" value=\"" + longValue ("77") + "\"", 77.0 },
            { "base64:value=\"x\" value=\"66\" value=\"" + longValue ("77") + "\"", 66.0 },
            { "base64:value=\"x\" base64:value=\"1.AA\" value=\"77\"", std::nullopt },
            { "value=\"" + longValue ("x") + "\" value=\"77\"", std::nullopt },
            { "base64:id=\"x\" base64:id=\"7.dHViZU1peA\" id=\"" + paddedId + "\" value=\"77\"", std::nullopt },
            { "id=\"" + paddedId + "\" base64:id=\"7.dHViZU1peA\" value=\"77\"", 77.0 },
            { "base64:id=\"x\" id=\"" + paddedId + "\" value=\"77\"", 77.0 },
        };
        for (const auto& c : cases)
        {
            const auto row = c.row.find ("id=") == std::string::npos ? "id=\"tubeMix\" " + c.row : c.row;
            const auto text = "<QORParamsV3_RESET filterOffSentinelsVersion=\"1\"><PARAM " + row + "/></QORParamsV3_RESET>";
            SCOPED_TRACE (row.substr (0, 100));
            const auto binary = binaryOf (text);
            const auto framework = juce::AudioProcessor::getXmlFromBinary (binary.getData(), (int) binary.getSize());
            ASSERT_NE (framework, nullptr);
            EXPECT_EQ (tube (juce::ValueTree::fromXml (*framework)), c.tube);
            EXPECT_EQ (tube (SlotTree::treeFromBinary (binary)), c.tube);
        }

        // The root's sentinel version as a memory block is present: old
        // cut-filter values stay; under its own name it is not.
        for (const auto& [version, lowCut] : { std::pair { "base64:filterOffSentinelsVersion=\"1.AA\"", 10.0 },
                                               std::pair { "base64:filterOffSentinelsVersion=\"x\"", 0.0 } })
        {
            SCOPED_TRACE (version);
            auto tree = SlotTree::treeFromBinary (binaryOf (std::string ("<QORParamsV3_RESET ") + version + "><PARAM id=\"outLowCutFreq\" value=\"10\"/></QORParamsV3_RESET>"));
            SlotTree::applyFilterSentinelMigration (tree);
            std::optional<double> value;
            ParameterRows (tree, processor.valueTreeState).forEachNamed ([&value] (const juce::String& id, double v)
            {
                if (id == ParamIds::outLowCutFreq)
                    value = v;
            });
            EXPECT_EQ (value, lowCut);
        }
    }

    // Documents as large as a preset may be (4 MiB), in shapes that once cost
    // the square of their size: references in an attribute or in text, and
    // tens of thousands of distinct names. Each is read, and made a value
    // tree, in a time of the order of a plain document of the same size.
    TEST (SafeXml, ReadingIsLinearInTheDocumentsSize)
    {
        constexpr size_t size = (4 << 20) - 256;
        const SafeXml::Reading reading { SafeXml::Reading::Lookups::elements, { "a" }, { { "t", {}, true } }, {} };
        const auto filled = [] (const std::string& head, const std::string& unit, const std::string& tail)
        {
            std::string text = head;
            while (text.size() + unit.size() + tail.size() <= size)
                text += unit;
            return text + tail;
        };
        // Names in falling order, all different (starting with `letter`, so
        // that every run brings names not seen before) or all the same.
        const auto names = [] (bool elements, bool distinct, char letter)
        {
            std::string text = elements ? "<r>" : "<r";
            for (int i = 300000; text.size() + 24 < size; --i)
            {
                const auto name = letter + std::to_string (distinct ? i + 1000000 : 1000000);
                text += elements ? "<" + name + "/>" : " " + name + "=\"\"";
            }
            return text + (elements ? "</r>" : "/>");
        };

        // Each with an ordinary document of its size and kind.
        const auto plain = filled ("<r a=\"", "x", "\"/>");
        const auto fixed = [] (const std::string& text) { return [text] (int) { return text; }; };
        struct Shape { const char* name; std::function<std::string (int run)> text; std::string ordinary; };
        const Shape shapes[] = {
            { "attribute of &#233;", fixed (filled ("<r a=\"", "&#233;", "\"/>")), plain },
            { "attribute of &amp;", fixed (filled ("<r a=\"", "&amp;", "\"/>")), plain },
            { "attribute of text and &amp;", fixed (filled ("<r a=\"", "abcdefgh&amp;", "\"/>")), plain },
            { "attribute of both quotes", fixed (filled ("<r a=\"", "&quot;&apos;", "\"/>")), plain },
            { "text of &#233;", fixed (filled ("<r><t>", "&#233;", "</t></r>")), plain },
            { "text of lines around elements", fixed (filled ("<r><t>", "x\r<a/>\n", "</t></r>")), plain },
            { "distinct attribute names", [&] (int run) { return names (false, true, (char) ('p' + run)); }, names (false, false, 'o') },
            { "distinct element tags", [&] (int run) { return names (true, true, (char) ('s' + run)); }, names (true, false, 'o') },
        };

        // The quickest of three readings, as a preset load makes them.
        const auto quickestMs = [&reading] (const std::function<std::string (int run)>& text)
        {
            auto quickest = std::numeric_limits<double>::max();
            for (int run = 0; run < 3; ++run)
            {
                juce::TemporaryFile file (".kel");
                const auto bytes = text (run);
                file.getFile().replaceWithData (bytes.data(), bytes.size());
                const auto start = juce::Time::getMillisecondCounterHiRes();
                const auto xml = SafeXml::fromFile (file.getFile(), reading, 4 << 20);
                const auto tree = xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree();
                quickest = std::min (quickest, juce::Time::getMillisecondCounterHiRes() - start);
                EXPECT_TRUE (tree.isValid());
            }
            return quickest;
        };

        for (const auto& shape : shapes)
        {
            ASSERT_LE (shape.text (0).size(), size) << shape.name;
            const auto ordinaryMs = quickestMs ([&shape] (int) { return shape.ordinary; });
            const auto ms = quickestMs (shape.text);
            EXPECT_LT (ms, 4.0 * ordinaryMs + 100.0) << shape.name << ": " << ms << " ms against " << ordinaryMs << " ms";
        }
    }
}

namespace
{
    // What the plug-in writes, and what older versions wrote, reads as it
    // always has: every lookup of both readings finds what the framework's
    // reading of the whole document finds, with no document refused. The
    // compiled-in presets, a state with both slots named and baselined, an
    // older slot (no sentinel version, the slot flag and bypass inside).
    TEST (SafeXml, WhatThePlugInWritesReadsAsTheFrameworkReadsIt)
    {
        std::vector<std::string> documents;
        for (const juce::String name : CompiledResources::sourceFileNames)
        {
            if (! name.endsWithIgnoreCase (".kel"))
                continue;
            int size = 0;
            const auto* data = CompiledResources::getNamedResource (name.replaceCharacters (". ", "__").toRawUTF8(), size);
            ASSERT_NE (data, nullptr) << name;
            documents.emplace_back (data, (size_t) size);
        }
        ASSERT_GE (documents.size(), 19u);

        MorrowvaleQORAudioProcessor p;
        p.prepareToPlay (48000.0, 64);
        p.valueTreeState.getParameter ("tubeMix")->setValueNotifyingHost (0.7f);
        p.switchToSlotB();
        p.valueTreeState.getParameter ("outHighCutFreq")->setValueNotifyingHost (0.4f);
        p.setSlotMeta (0, "Factory/Default", true, true, { 0.5f, 0.25f });
        juce::MemoryBlock state, slot;
        p.getStateInformation (state);
        ASSERT_TRUE (p.getSlotBlob (0, slot));
        for (const auto* block : { &state, &slot })
        {
            const auto text = juce::AudioProcessor::getXmlFromBinary (block->getData(), (int) block->getSize())->toString();
            documents.emplace_back (text.toRawUTF8(), text.getNumBytesAsUTF8());
        }
        documents.push_back ("<QORParamsV3_RESET isStateA=\"1\"><PARAM id=\"bypassOn\" value=\"1.0\"/><PARAM id=\"outLowCutFreq\" value=\"10.0\"/>"
                             "<PARAM id=\"outHighCutFreq\" value=\"20000.0\"/><PARAM id=\"tubeMix\" value=\"33.0\"/></QORParamsV3_RESET>");

        for (const auto& text : documents)
        {
            SCOPED_TRACE (text.substr (0, 120));
            expectSameLookups (text);
        }
    }
}

namespace
{
    // A row counts only when its id, trimmed, names a parameter. Rows of a
    // preset as large as a preset may be (4 MiB) whose ids run on in the
    // letters parameter names start with are told apart from a parameter's
    // row in a time of the order of plain text of the same size, and the
    // rows that do name a parameter, however padded, read as the framework
    // reads them.
    TEST (SafeXml, RowsNamingNoParameterCostAsLittleAsPlainText)
    {
        for (const auto* padded : { "  tubeMix\t", "&#10;tubeMix&#13;", "&#x2003;tubeMix", "tubeMix&#xA0;", "\xe2\x80\x83tubeMix\xc2\xa0",
                                    "xtubeMix", "tubeMix2", "tubeMix_", "tube Mix", "ttubeMixx", "tubeMixtubeMix", "tapeMix tubeMix" })
        {
            SCOPED_TRACE (padded);
            expectSameLookups (std::string ("<QORParamsV3_RESET><PARAM id=\"") + padded + "\" value=\"40\"/>"
                               + "<PARAM id='tapeMix' value='5'/><PARAM value='6' id='" + padded + "'/></QORParamsV3_RESET>");
        }

        constexpr size_t size = (4 << 20) - 256;
        const std::string root = "<QORParamsV3_RESET filterOffSentinelsVersion=\"1\"";
        const std::string tail = "<PARAM id=\"tubeMix\" value=\"40\"/></QORParamsV3_RESET>";
        const auto filled = [&] (const std::string& head, const std::string& unit, const std::string& end)
        {
            std::string text = head;
            while (text.size() + unit.size() + end.size() + tail.size() <= size)
                text += unit;
            return text + end + tail;
        };
        const auto ordinary = filled (root + " note=\"", "x", "\">");
        const std::pair<const char*, std::string> shapes[] = {
            { "one id of t", filled (root + "><PARAM value=\"1\" id=\"", "t", "\"/>") },
            { "one id of o", filled (root + "><PARAM value=\"1\" id=\"", "o", "\"/>") },
            { "one id of tubeMi", filled (root + "><PARAM value=\"1\" id=\"", "tubeMi", "\"/>") },
            { "ids of a hundred t", filled (root + ">", "<PARAM value=\"1\" id=\"" + std::string (100, 't') + "\"/>", {}) },
        };

        MorrowvaleQORAudioProcessor processor;
        // A preset load's reading of the file, which gives TUBE its 40.
        const auto reading = [&processor] (const juce::File& file)
        {
            return [&processor, file]
            {
                const auto xml = SafeXml::fromFile (file, ParameterRows::documentReading(), 4 << 20);
                std::optional<double> tube;
                if (xml != nullptr)
                    ParameterRows (juce::ValueTree::fromXml (*xml), processor.valueTreeState).forEachNamed ([&tube] (const juce::String& id, double v)
                    {
                        if (id == ParamIds::tubeMix)
                            tube = v;
                    });
                EXPECT_EQ (tube, 40.0);
            };
        };
        juce::TemporaryFile ordinaryFile (".kel");
        ASSERT_TRUE (ordinaryFile.getFile().replaceWithData (ordinary.data(), ordinary.size()));
        for (const auto& [name, text] : shapes)
        {
            SCOPED_TRACE (name);
            ASSERT_LE (text.size(), size);
            juce::TemporaryFile craftedFile (".kel");
            ASSERT_TRUE (craftedFile.getFile().replaceWithData (text.data(), text.size()));
            const auto readCrafted = reading (craftedFile.getFile());
            if (PeakMemory::underSanitizer)
            {
                readCrafted();
                continue;
            }
            const CostRatio::Limit limit { 4.0, 20.0 };
            const auto costs = CostRatio::quickest (CostRatio::timed (reading (ordinaryFile.getFile())), CostRatio::timed (readCrafted), limit);
            EXPECT_TRUE (limit.holds (costs)) << costs.craftedMs << " ms against " << costs.ordinaryMs << " ms";
        }
    }
}
