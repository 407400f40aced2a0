#include <gtest/gtest.h>

#include "state/SafeXml.h"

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

    juce::String nested (int depth, const char* open = "<a>")
    {
        return juce::String::repeatedString (open, depth);
    }

    struct DepthCase { juce::String text; bool accepted; };

    // Nesting is measured the way the XML reader will read the text, before
    // it reads it: markup it skips (comments, character data, instructions,
    // quoted values) nests nothing, and nothing can hide an element from the
    // count. No real state or preset comes near the limit.
    TEST (SafeXml, NestingLimit)
    {
        const auto limit = SafeXml::maxNestingDepth;
        const juce::String closeTags = juce::String::repeatedString ("</a>", limit + 1);
        for (const auto& c : {
                 DepthCase { nested (limit), true },
                 { nested (limit + 1), false },
                 { "<?xml version=\"1.0\"?>" + nested (limit), true },
                 { nested (limit - 1) + nested (100, "<PARAM id=\"x\" value=\"1\"/>"), true },
                 { nested (limit - 1) + "<b>" + closeTags + nested (limit - 1), true },
                 { nested (limit - 1, "<a\tx='>'  y=\"/>\">") + "<b/>", true },
                 { "<a><!-- " + nested (100) + " -->" + "<![CDATA[" + nested (100) + "]]><?p " + nested (100) + " ?></a>", true },
                 // A self-closing mark inside a value closes nothing.
                 { nested (limit + 1, "<a x=\"/>\">"), false },
                 { nested (limit + 1, "<a x='/>/>'>"), false },
                 // A value without quotes ends the tag for the reader, so a
                 // quote after it starts nothing.
                 { "<r><a x=y \">" + nested (limit + 1), false },
                 { "< a>" + nested (limit, "< a >"), false },
                 { "<a><!-- unterminated " + nested (limit + 1), true },
                 // A document type can define entities that expand into elements.
                 { "<!DOCTYPE r [<!ENTITY e \"<a>&e;</a>\">]><r>&e;</r>", false },
             })
        {
            const auto& text = c.text;
            EXPECT_EQ (SafeXml::nestsWithinLimit (text.toRawUTF8(), text.getNumBytesAsUTF8()), c.accepted) << text.substring (0, 120);
        }

        // The checked entry points refuse what nests too deeply.
        const auto deep = "<r>" + nested (40000);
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
