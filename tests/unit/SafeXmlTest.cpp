#include <gtest/gtest.h>

#include "state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <limits>
#include <string>

namespace
{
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

        const auto good = make ("<A x=\"1\"/>", 10);
        auto xml = SafeXml::fromBinary (good.getData(), (int) good.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getIntAttribute ("x"), 1);

        for (const auto& bad : { make ("<A x=\"\xf0", 7), make ("<A/>", 0), make ("<A/>", -4) })
            EXPECT_EQ (SafeXml::fromBinary (bad.getData(), (int) bad.getSize()), nullptr);
        EXPECT_EQ (SafeXml::fromBinary (nullptr, 12), nullptr);

        // Text after a processing instruction parses (it used to hang).
        const auto instruction = make ("<A><?x?>text</A>", 16);
        xml = SafeXml::fromBinary (instruction.getData(), (int) instruction.getSize());
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getAllSubText(), "text");
        EXPECT_EQ (SafeXml::fromBinary (good.getData(), 8), nullptr);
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
            EXPECT_EQ (SafeXml::isAcceptedXml (c.text.data(), c.text.size()), c.accepted) << c.text.substr (0, 120);
        }
        EXPECT_FALSE (SafeXml::isAcceptedXml (nullptr, 0));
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

        juce::MemoryBlock binary;
        juce::AudioProcessor::copyXmlToBinary (root, binary);
        const auto fromBinary = SafeXml::fromBinary (binary.getData(), (int) binary.getSize());
        ASSERT_NE (fromBinary, nullptr);
        EXPECT_EQ (fromBinary->getStringAttribute ("presetA"), every);
        EXPECT_EQ (fromBinary->getChildByName ("UI")->getAllSubText(), every.replace ("\r", "\n"));   // the reader's line ends

        juce::TemporaryFile file;
        ASSERT_TRUE (root.writeTo (file.getFile()));
        const auto fromFile = SafeXml::fromFile (file.getFile());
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
            const auto xml = SafeXml::fromFile (file);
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
        EXPECT_EQ (SafeXml::fromBinary (out.getData(), (int) out.getDataSize()), nullptr);
        juce::TemporaryFile file;
        ASSERT_TRUE (file.getFile().replaceWithText (deep));
        EXPECT_EQ (SafeXml::fromFile (file.getFile()), nullptr);
    }
}

namespace
{
    juce::MemoryBlock binaryOf (const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.size() + 1);
        out.write (text.data(), text.size());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Every name and value a lookup finds in `read` is what the framework's
    // own reader finds in `expected`, element by element, and in the value
    // trees made of them.
    void expectSameLookups (const juce::XmlElement& expected, const juce::XmlElement& read)
    {
        ASSERT_EQ (expected.getTagName(), read.getTagName());
        for (int i = 0; i < expected.getNumAttributes(); ++i)
        {
            const auto& name = expected.getAttributeName (i);
            EXPECT_EQ (read.getStringAttribute (name), expected.getStringAttribute (name)) << name;
        }
        EXPECT_EQ (read.getAllSubText(), expected.getAllSubText());
        ASSERT_EQ (read.getNumChildElements(), expected.getNumChildElements());
        for (auto *e = expected.getFirstChildElement(), *r = read.getFirstChildElement(); e != nullptr; e = e->getNextElement(), r = r->getNextElement())
        {
            if (e->isTextElement())
                EXPECT_EQ (r->getText(), e->getText());
            else
                expectSameLookups (*e, *r);
        }
    }

    void expectSameTrees (const juce::ValueTree& expected, const juce::ValueTree& read)
    {
        ASSERT_EQ (expected.getType(), read.getType());
        for (int i = 0; i < expected.getNumProperties(); ++i)
        {
            const auto name = expected.getPropertyName (i);
            EXPECT_TRUE (read[name].equalsWithSameType (expected[name])) << name.toString();
        }
        ASSERT_EQ (read.getNumChildren(), expected.getNumChildren());
        for (int i = 0; i < expected.getNumChildren(); ++i)
            expectSameTrees (expected.getChild (i), read.getChild (i));
    }

    // Values of many references, quotes of both kinds, repeated names and a
    // name the value trees read twice ("base64:"): read as the framework's
    // reader reads them, however they are handed to it.
    TEST (SafeXml, ValuesOfManyReferencesReadAsTheFrameworkReadsThem)
    {
        const auto many = [] (const char* unit) { return repeated (unit, 6000); };
        const std::string documents[] = {
            "<r a=\"" + many ("&amp;") + "\" b=\"plain\"/>",
            "<r b=\"plain\" a=\"x" + many ("&#233;&amp;") + "\"><c d='" + many ("&quot;&apos;\"") + "'/>" + many ("&lt;") + "</r>",
            "<r a=\"first\" a=\"" + many ("&amp;") + "\" b=\"" + many ("&amp;") + "\" b=\"second\"/>",
            "<r base64:a=\"QUJD\" a=\"" + many ("&amp;&#13;&#10;") + "\" z=\"1\"/>",
            "<r a=\"" + many ("&amp;") + "\" base64:a=\"QUJD\"><s " + many ("") + "v=\"" + many ("&#x1F39B;&amp;") + "\"/></r>",
            "<?xml version=\"1.0\"?>\n<!-- note --><r x=\"&#10;\r\n\t&amp;\"><a/>text<![CDATA[<&>]]><b y='" + many ("\"&quot;&amp;") + "'/></r>",
        };

        for (const auto& text : documents)
        {
            SCOPED_TRACE (text.substr (0, 60));
            juce::XmlDocument document (juce::String::fromUTF8 (text.data(), (int) text.size()));
            const auto expected = document.getDocumentElement();
            ASSERT_NE (expected, nullptr) << document.getLastParseError();
            const auto binary = binaryOf (text);
            const auto read = SafeXml::fromBinary (binary.getData(), (int) binary.getSize());
            ASSERT_NE (read, nullptr);
            expectSameLookups (*expected, *read);
            expectSameTrees (juce::ValueTree::fromXml (*expected), juce::ValueTree::fromXml (*read));
        }
    }

    // Documents as large as a preset may be (4 MiB), in shapes that once cost
    // the square of their size: references in an attribute or in text, and
    // tens of thousands of distinct names. Each is read, and made a value
    // tree, in a time of the order of a plain document of the same size.
    TEST (SafeXml, ReadingIsLinearInTheDocumentsSize)
    {
        constexpr size_t size = (4 << 20) - 256;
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
            { "text of &#233;", fixed (filled ("<r>", "&#233;", "</r>")), plain },
            { "distinct attribute names", [&] (int run) { return names (false, true, (char) ('p' + run)); }, names (false, false, 'o') },
            { "distinct element tags", [&] (int run) { return names (true, true, (char) ('s' + run)); }, names (true, false, 'o') },
        };

        // The quickest of three readings, as a preset load makes them.
        const auto quickestMs = [] (const std::function<std::string (int run)>& text)
        {
            auto quickest = std::numeric_limits<double>::max();
            for (int run = 0; run < 3; ++run)
            {
                juce::TemporaryFile file (".kel");
                const auto bytes = text (run);
                file.getFile().replaceWithData (bytes.data(), bytes.size());
                const auto start = juce::Time::getMillisecondCounterHiRes();
                const auto xml = SafeXml::fromFile (file.getFile());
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
