#include "state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>

namespace SafeXml
{
    namespace
    {
        constexpr juce::uint32 binaryXmlMagic = 0x21324356;

        // Walks XML text the way juce::XmlDocument reads it, only to measure
        // how deeply its elements nest. The reader does not stop at most
        // errors: it closes the element it was reading and reads on in the
        // parent. Where the walk cannot be sure how the reader goes on, it
        // counts deeper: it leaves such an element open, never skips text the
        // reader reads, and refuses characters whose reading depends on the
        // locale (non-ASCII or control characters inside a tag), which no
        // state or preset has there.
        class NestingWalk
        {
        public:
            NestingWalk (const char* text, size_t size) : p (text), end (text + size) {}

            bool withinLimit()
            {
                while (more())
                {
                    if (*p == '&')
                    {
                        if (! skipEntity())
                            return true;
                        continue;
                    }
                    if (*p != '<')
                    {
                        ++p;
                        continue;
                    }
                    if (startsWith ("<!--") || startsWith ("<?") || startsWith ("<![CDATA["))
                    {
                        if (! skipMarkup())
                            return true;   // unterminated: the reader stops there
                        continue;
                    }
                    if (startsWith ("<!DOCTYPE"))
                        return false;      // its entities could expand into nested elements
                    if (startsWith ("</"))
                    {
                        depth = juce::jmax (0, depth - 1);
                        if (! skipPast (">", 2))
                            return true;   // no '>' left: the reader unwinds to the top
                        continue;
                    }

                    ++p;
                    if (++depth > maxNestingDepth)
                        return false;
                    const auto tag = readTag();
                    if (tag == Tag::refused)
                        return false;
                    if (tag == Tag::endOfInput)
                        return true;
                }
                return true;
            }

        private:
            enum class Tag { open, closed, readOnAsContent, refused, endOfInput };

            bool more() const { return p < end && *p != 0; }

            bool startsWith (const char* text, bool ignoreCase = false) const
            {
                const auto length = std::strlen (text);
                if ((size_t) (end - p) < length)
                    return false;
                for (size_t i = 0; i < length; ++i)
                {
                    const auto a = ignoreCase ? juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) p[i]) : (juce::juce_wchar) p[i];
                    if (a != (juce::juce_wchar) text[i])
                        return false;
                }
                return true;
            }

            // Moves past the first `terminator` found `offset` bytes on or later.
            bool skipPast (const char* terminator, size_t offset)
            {
                const auto length = std::strlen (terminator);
                for (auto* q = p + juce::jmin ((size_t) (end - p), offset); q + length <= end && *q != 0; ++q)
                {
                    if (std::memcmp (q, terminator, length) == 0)
                    {
                        p = q + length;
                        return true;
                    }
                }
                p = end;
                return false;
            }

            // A comment, processing instruction or character data section.
            bool skipMarkup()
            {
                if (startsWith ("<!--"))       return skipPast ("-->", 4);
                if (startsWith ("<?"))         return skipPast ("?>", 2);
                return skipPast ("]]>", 9);
            }

            // One character: the text is valid UTF-8, and the reader counts
            // characters, not bytes.
            void nextCharacter()
            {
                if (! more())
                    return;
                ++p;
                while (p < end && ((unsigned char) *p & 0xc0) == 0x80)
                    ++p;
            }

            // An entity from its '&', as far as the reader takes it; false
            // where the reader stops reading altogether.
            bool skipEntity()
            {
                ++p;
                for (auto* name : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                {
                    if (startsWith (name, true))
                    {
                        p += std::strlen (name);
                        return true;
                    }
                }
                if (more() && *p == '#')
                {
                    ++p;
                    if (more() && (*p == 'x' || *p == 'X'))
                    {
                        ++p;
                        for (int digits = 0; more() && *p != ';'; ++p)
                            if (juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p) < 0 || ++digits > 8)
                                break;
                        nextCharacter();
                        return true;
                    }
                    if (more() && *p >= '0' && *p <= '9')
                    {
                        for (int characters = 0;; nextCharacter())
                        {
                            if (! more())
                                return false;
                            if (*p == ';' || ++characters > 12)
                                break;
                        }
                        nextCharacter();
                    }
                    return true;
                }
                return skipPast (";", 0);
            }

            static bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
            static bool isNameChar (char c)
            {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                    || c == '_' || c == '-' || c == ':' || c == '.';
            }
            static bool isLocaleDependent (char c)
            {
                const auto u = (unsigned char) c;
                return u >= 0x80 || (u < 0x20 && ! isBlank (c));
            }

            // Blanks, comments and processing instructions, as the reader
            // skips them inside a tag.
            Tag skipBlanks()
            {
                for (;;)
                {
                    while (p < end && isBlank (*p))
                        ++p;
                    if (! more())
                        return Tag::endOfInput;
                    if (isLocaleDependent (*p))
                        return Tag::refused;
                    if (startsWith ("<!--") || startsWith ("<?"))
                    {
                        if (! skipMarkup())
                            return Tag::endOfInput;
                        continue;
                    }
                    return Tag::open;
                }
            }

            // A quoted value, entities and all, as the reader reads it.
            Tag skipQuoted()
            {
                const auto quote = *p++;
                while (more() && *p != quote)
                {
                    if (*p == '&')
                    {
                        if (! skipEntity())
                            return Tag::endOfInput;
                    }
                    else
                    {
                        ++p;
                    }
                }
                if (! more())
                    return Tag::endOfInput;
                ++p;
                return Tag::open;
            }

            // After the '<' of an element: its name and attributes. An element
            // whose content follows stays open; "/>" closes it; where the reader
            // would end the element early, it stays open here and the walk
            // reads on from the same place as content.
            Tag readTag()
            {
                auto t = skipBlanks();
                if (t != Tag::open)
                    return t;
                if (! isNameChar (*p))
                    return Tag::readOnAsContent;
                while (p < end && isNameChar (*p))
                    ++p;

                for (;;)
                {
                    if ((t = skipBlanks()) != Tag::open)
                        return t;
                    if (startsWith ("/>"))
                    {
                        p += 2;
                        --depth;
                        return Tag::closed;
                    }
                    if (*p == '>')
                    {
                        ++p;
                        return Tag::open;
                    }
                    if (! isNameChar (*p))
                        return Tag::readOnAsContent;
                    while (p < end && isNameChar (*p))
                        ++p;

                    if ((t = skipBlanks()) != Tag::open)
                        return t;
                    if (*p != '=')
                        return Tag::readOnAsContent;
                    ++p;
                    if ((t = skipBlanks()) != Tag::open)
                        return t;
                    if (*p != '"' && *p != '\'')
                        return Tag::readOnAsContent;
                    if ((t = skipQuoted()) != Tag::open)
                        return t;
                }
            }

            const char* p;
            const char* const end;
            int depth = 0;
        };
    }

    bool nestsWithinLimit (const char* text, size_t size)
    {
        return NestingWalk (text, size).withinLimit();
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
        if (! isValidUtf8 (text, textBytes) || ! nestsWithinLimit (text, textBytes))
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
        // itself; everything else must be UTF-8.
        const auto* start = static_cast<const juce::uint8*> (bytes.getData());
        const auto size = bytes.getSize();
        const bool utf16 = size >= 2 && ((start[0] == 0xff && start[1] == 0xfe) || (start[0] == 0xfe && start[1] == 0xff));
        if (! utf16 && ! isValidUtf8 (start, size))
            return {};

        const auto text = juce::String::createStringFromData (bytes.getData(), (int) size);
        if (! nestsWithinLimit (text.toRawUTF8(), text.getNumBytesAsUTF8()))
            return {};
        return juce::parseXML (text);
    }
}
