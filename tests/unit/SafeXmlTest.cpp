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
}
