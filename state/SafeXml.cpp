#include "state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace SafeXml
{
    namespace
    {
        constexpr juce::uint32 binaryXmlMagic = 0x21324356;

        // A strict reading of the XML subset that states and presets are
        // written in. Whatever it accepts, the framework's reader reads
        // exactly as written: every reference stands for one character, so
        // no text is ever read as markup; every name ends where the reader's
        // name ends; every element is closed in order, so the reader recurses
        // no deeper than the count here. Whatever falls outside the subset is
        // refused instead of guessing how the reader recovers from it.
        class StrictReader
        {
        public:
            StrictReader (const char* text, size_t size) : p (text), end (text + size)
            {
                // The reader stops at the first zero byte; so does this.
                if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, size)))
                    end = zero;
            }

            bool document()
            {
                if (! miscellany())
                    return false;
                if (! (at ('<') && isNameStart (peek (1))))
                    return false;   // no document element, or a document type
                ++p;
                return element() && miscellany() && p == end;
            }

        private:
            static bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
            static bool isNameStart (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; }
            static bool isNameChar (char c) { return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

            // Control characters other than blanks are not XML; bytes from
            // 0x80 up are parts of characters the UTF-8 check has passed.
            static bool isTextChar (char c) { return (unsigned char) c >= 0x20 || isBlank (c); }

            bool more() const { return p < end; }
            bool at (char c) const { return p < end && *p == c; }
            char peek (size_t offset) const { return (size_t) (end - p) > offset ? p[offset] : 0; }

            bool startsWith (const char* text) const
            {
                const auto length = std::strlen (text);
                return (size_t) (end - p) >= length && std::memcmp (p, text, length) == 0;
            }

            void skipBlanks()
            {
                while (more() && isBlank (*p))
                    ++p;
            }

            // Moves past the first `terminator`; false when there is none.
            bool skipPast (const char* terminator)
            {
                const auto length = std::strlen (terminator);
                for (auto* q = p; (size_t) (end - q) >= length; ++q)
                {
                    if (std::memcmp (q, terminator, length) == 0)
                    {
                        p = q + length;
                        return true;
                    }
                }
                return false;
            }

            bool name (const char*& start, size_t& length)
            {
                if (! more() || ! isNameStart (*p))
                    return false;
                start = p;
                while (more() && isNameChar (*p))
                    ++p;
                length = (size_t) (p - start);
                return true;
            }

            // From the "<!--" or "<?" on. A comment may hold anything but its
            // end; an instruction starts with its target's name.
            bool commentOrInstruction()
            {
                if (startsWith ("<!--"))
                {
                    p += 4;
                    return skipPast ("-->");
                }
                p += 2;
                const char* target = nullptr;
                size_t length = 0;
                if (! name (target, length))
                    return false;
                if (startsWith ("?>"))
                {
                    p += 2;
                    return true;
                }
                return more() && isBlank (*p) && skipPast ("?>");
            }

            // Blanks, comments and instructions, before and after the
            // document element.
            bool miscellany()
            {
                for (;;)
                {
                    skipBlanks();
                    if (! (startsWith ("<!--") || startsWith ("<?")))
                        return true;
                    if (! commentOrInstruction())
                        return false;
                }
            }

            // From the '&' on: one of the five predefined entities or a
            // character reference to a character that UTF-8 can hold, ended
            // by ';'. (Any other entity the reader would expand to its own
            // name and read as markup.)
            bool reference()
            {
                ++p;
                for (auto* entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                {
                    if (startsWith (entity))
                    {
                        p += std::strlen (entity);
                        return true;
                    }
                }
                if (! at ('#'))
                    return false;
                ++p;

                const bool hex = at ('x');
                if (hex)
                    ++p;
                juce::uint64 value = 0;
                int digits = 0;
                for (; more() && *p != ';'; ++p, ++digits)
                {
                    const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p)
                                           : (*p >= '0' && *p <= '9' ? *p - '0' : -1);
                    // The reader reads at most 8 hex or 12 decimal digits.
                    if (digit < 0 || digits == (hex ? 8 : 12))
                        return false;
                    value = value * (hex ? 16u : 10u) + (juce::uint64) digit;
                }
                if (! at (';') || digits == 0)
                    return false;
                ++p;
                return value != 0 && value <= 0x10ffff && ! (value >= 0xd800 && value <= 0xdfff);
            }

            // A quoted value: no '<', and every '&' a reference.
            bool attributeValue()
            {
                const auto quote = *p++;
                while (more() && *p != quote)
                {
                    if (*p == '<' || ! isTextChar (*p))
                        return false;
                    if (*p == '&')
                    {
                        if (! reference())
                            return false;
                    }
                    else
                    {
                        ++p;
                    }
                }
                if (! more())
                    return false;
                ++p;
                return true;
            }

            // After the '<' of a start tag; reads on to the end of the element.
            bool element()
            {
                if (depth == maxNestingDepth)
                    return false;
                auto& tag = openTags[(size_t) depth++];
                if (! name (tag.start, tag.length))
                    return false;

                for (;;)
                {
                    const auto blank = more() && isBlank (*p);
                    skipBlanks();
                    if (startsWith ("/>"))
                    {
                        p += 2;
                        --depth;
                        return true;
                    }
                    if (at ('>'))
                    {
                        ++p;
                        return content();
                    }

                    const char* attribute = nullptr;
                    size_t length = 0;
                    if (! blank || ! name (attribute, length))
                        return false;
                    skipBlanks();
                    if (! at ('='))
                        return false;
                    ++p;
                    skipBlanks();
                    if (! (at ('"') || at ('\'')) || ! attributeValue())
                        return false;
                }
            }

            // After an element's start tag, up to and with its end tag.
            bool content()
            {
                while (more())
                {
                    if (*p == '&')
                    {
                        if (! reference())
                            return false;
                        continue;
                    }
                    if (*p != '<')
                    {
                        if (! isTextChar (*p))
                            return false;
                        ++p;
                        continue;
                    }

                    if (startsWith ("<!--") || startsWith ("<?"))
                    {
                        if (! commentOrInstruction())
                            return false;
                    }
                    else if (startsWith ("<![CDATA["))
                    {
                        p += 9;
                        if (! skipPast ("]]>"))
                            return false;
                    }
                    else if (startsWith ("</"))
                    {
                        p += 2;
                        return endTag();
                    }
                    else
                    {
                        ++p;
                        if (! element())
                            return false;
                    }
                }
                return false;   // the element is never closed
            }

            // After the "</": the name of the innermost open element.
            bool endTag()
            {
                const auto& tag = openTags[(size_t) --depth];
                const char* start = nullptr;
                size_t length = 0;
                if (! name (start, length) || length != tag.length || std::memcmp (start, tag.start, length) != 0)
                    return false;
                skipBlanks();
                if (! at ('>'))
                    return false;
                ++p;
                return true;
            }

            struct OpenTag
            {
                const char* start = nullptr;
                size_t length = 0;
            };

            const char* p;
            const char* end;
            int depth = 0;
            OpenTag openTags[maxNestingDepth];
        };
    }

    bool isAcceptedXml (const char* text, size_t size)
    {
        return text != nullptr && StrictReader (text, size).document();
    }

    bool isValidUtf8 (const void* data, size_t size)
    {
        const auto* bytes = static_cast<const juce::uint8*> (data);
        for (size_t i = 0; i < size;)
        {
            const auto lead = bytes[i];
            if (lead < 0x80)
            {
                ++i;
                continue;
            }

            size_t extra = 0;
            juce::uint32 codePoint = 0, minimum = 0;
            if (lead >= 0xc2 && lead <= 0xdf)      { extra = 1; codePoint = lead & 0x1fu; minimum = 0x80; }
            else if (lead >= 0xe0 && lead <= 0xef) { extra = 2; codePoint = lead & 0x0fu; minimum = 0x800; }
            else if (lead >= 0xf0 && lead <= 0xf4) { extra = 3; codePoint = lead & 0x07u; minimum = 0x10000; }
            else
                return false;

            if (size - i <= extra)
                return false;
            for (size_t k = 1; k <= extra; ++k)
            {
                const auto next = bytes[i + k];
                if ((next & 0xc0) != 0x80)
                    return false;
                codePoint = (codePoint << 6) | (next & 0x3fu);
            }
            if (codePoint < minimum || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
                return false;
            i += extra + 1;
        }
        return true;
    }

    std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
            return {};

        const auto stringLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
        if (stringLength <= 0)
            return {};

        const auto textBytes = (size_t) juce::jmin (sizeInBytes - 8, stringLength);
        const auto* text = static_cast<const char*> (juce::addBytesToPointer (data, 8));
        if (! isValidUtf8 (text, textBytes) || ! isAcceptedXml (text, textBytes))
            return {};

        return juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);
    }

    std::unique_ptr<juce::XmlElement> fromFile (const juce::File& file, juce::int64 maxBytes)
    {
        if (! file.existsAsFile() || file.getSize() > maxBytes)
            return {};

        juce::MemoryBlock bytes;
        if (! file.loadFileAsData (bytes) || (juce::int64) bytes.getSize() > maxBytes)
            return {};

        // UTF-16 text (with its byte-order mark) is converted by the framework
        // itself; everything else must be UTF-8. The conversion drops either
        // byte-order mark.
        const auto* start = static_cast<const juce::uint8*> (bytes.getData());
        const auto size = bytes.getSize();
        const bool utf16 = size >= 2 && ((start[0] == 0xff && start[1] == 0xfe) || (start[0] == 0xfe && start[1] == 0xff));
        if (! utf16 && ! isValidUtf8 (start, size))
            return {};

        const auto text = juce::String::createStringFromData (bytes.getData(), (int) size);
        if (! isAcceptedXml (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return {};
        return juce::parseXML (text);
    }
}
