#include <gtest/gtest.h>

#include "state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
