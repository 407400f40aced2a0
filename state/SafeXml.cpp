#include "state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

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
        // An attribute value whose references would each cost the framework's
        // reader a copy of the value read so far (it appends them one at a
        // time) is handed over empty and set afterwards; below this many
        // bytes copied, a value is cheaper to hand over as it is.
        constexpr juce::uint64 largestReferenceCost = 1 << 16;

        // The document as the framework's reader is given it: every start
        // tag written again with its attribute values decoded, so that the
        // reader meets a reference only for '&' and the quote; the names it
        // will look up; and the values it is not given.
        struct Rewrite
        {
            std::string text;
            std::vector<std::string_view> names;

            struct Value
            {
                size_t element;      // in document order, from 0
                int index;           // of the attribute in the element as read
                std::string_view name;
                std::string value;   // UTF-8
            };
            std::vector<Value> lateValues;
            size_t elements = 0;
        };

        class StrictReader
        {
        public:
            StrictReader (const char* text, size_t size, Rewrite* rewriteInto = nullptr)
                : p (text), end (text + size), copiedUpTo (text), rewrite (rewriteInto)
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
                if (! (element() && miscellany() && p == end))
                    return false;
                if (rewrite != nullptr)
                    rewrite->text.append (copiedUpTo, end);
                return true;
            }

        private:
            struct OpenTag
            {
                const char* start = nullptr;
                size_t length = 0;
            };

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
                const auto* tagStart = p - 1;
                auto& tag = openTags[(size_t) depth++];
                if (! name (tag.start, tag.length))
                    return false;
                attributes.clear();

                for (;;)
                {
                    const auto blank = more() && isBlank (*p);
                    skipBlanks();
                    if (startsWith ("/>"))
                    {
                        p += 2;
                        --depth;
                        rewriteStartTag (tagStart, tag, true);
                        return true;
                    }
                    if (at ('>'))
                    {
                        ++p;
                        rewriteStartTag (tagStart, tag, false);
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
                    if (! (at ('"') || at ('\'')))
                        return false;
                    const auto* valueStart = p + 1;
                    if (! attributeValue())
                        return false;
                    const std::string_view value (valueStart, (size_t) (p - 1 - valueStart));
                    if (std::string_view (attribute, length).substr (0, 7) == "base64:"
                        && ! base64CountFits (value.find ('&') == std::string_view::npos ? std::string (value) : decoded (value)))
                        return false;
                    if (rewrite != nullptr)
                        attributes.push_back ({ { attribute, length }, { valueStart, (size_t) (p - 1 - valueStart) }, valueStart[-1] });
                }
            }

            // The framework's value trees read a "base64:" attribute into a
            // memory block of the byte count written before its '.', made
            // before a character of it is read: a count its text cannot carry
            // (negative, or gigabytes) would throw out of a restore or take
            // the machine's memory. The plug-in never writes such attributes.
            static bool base64CountFits (std::string_view value)
            {
                const auto dot = value.find ('.');
                if (dot == std::string_view::npos)
                    return true;   // not read as a memory block at all
                const auto count = value.substr (0, dot);
                if (count.size() > 10 || count.find_first_not_of ("0123456789") != std::string_view::npos)
                    return false;
                juce::uint64 bytes = 0;
                for (const auto digit : count)
                    bytes = bytes * 10 + (juce::uint64) (digit - '0');
                // Six bits to a character.
                return bytes <= ((juce::uint64) (value.size() - dot - 1) * 6 + 7) / 8;
            }

            // The character a validated reference stands for, appended as UTF-8.
            static void appendReference (std::string_view& raw, std::string& out)
            {
                raw.remove_prefix (1);
                for (auto [entity, character] : { std::pair { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' } })
                {
                    if (raw.substr (0, std::strlen (entity)) == entity)
                    {
                        raw.remove_prefix (std::strlen (entity));
                        out.push_back (character);
                        return;
                    }
                }
                raw.remove_prefix (1);   // '#'
                const bool hex = raw.front() == 'x';
                if (hex)
                    raw.remove_prefix (1);
                juce::uint32 value = 0;
                for (; raw.front() != ';'; raw.remove_prefix (1))
                    value = value * (hex ? 16u : 10u) + (juce::uint32) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) raw.front());
                raw.remove_prefix (1);

                char bytes[4];
                const auto count = juce::CharPointer_UTF8::getBytesRequiredFor ((juce::juce_wchar) value);
                juce::CharPointer_UTF8 (bytes).write ((juce::juce_wchar) value);
                out.append (bytes, count);
            }

            static std::string decoded (std::string_view raw)
            {
                std::string out;
                out.reserve (raw.size());
                while (! raw.empty())
                {
                    if (raw.front() == '&')
                    {
                        appendReference (raw, out);
                        continue;
                    }
                    const auto run = std::min (raw.find ('&'), raw.size());
                    out.append (raw.data(), run);
                    raw.remove_prefix (run);
                }
                return out;
            }

            // The start tag as the framework's reader gets it. Each value is
            // decoded and written with references only where the reader needs
            // one ('&' and the quote, the rarer of the two quotes chosen);
            // a value that would still cost the reader too much is written
            // empty and set once the reader is done. Such values go first in
            // their element, so that setting them costs no walk along its
            // attributes; an attribute repeating an earlier name (which no
            // lookup ever finds) is left out of such an element, and one the
            // framework's value trees read under the same name ("base64:"
            // and the name) goes first with it, in its order.
            void rewriteStartTag (const char* tagStart, const OpenTag& tag, bool empty)
            {
                if (rewrite == nullptr)
                    return;
                auto& out = rewrite->text;
                out.append (copiedUpTo, tagStart);
                copiedUpTo = p;
                const auto element = rewrite->elements++;
                rewrite->names.emplace_back (tag.start, tag.length);

                // The value decoded, or (asWritten) as it was written.
                struct Written { std::string_view name; std::string value; std::string_view asWritten; char quote; bool late; };
                std::vector<Written> written;
                written.reserve (attributes.size());
                bool anyLate = false;
                for (const auto& a : attributes)
                {
                    rewrite->names.push_back (a.name);
                    if (a.name.substr (0, 7) == "base64:" && a.name.size() > 7)
                        rewrite->names.push_back (a.name.substr (7));

                    // Without a reference the value goes over as written.
                    if (a.value.find ('&') == std::string_view::npos)
                    {
                        written.push_back ({ a.name, {}, a.value, a.quote, false });
                        continue;
                    }

                    auto value = decoded (a.value);
                    const auto amps = (juce::uint64) std::count (value.begin(), value.end(), '&');
                    const auto doubles = (juce::uint64) std::count (value.begin(), value.end(), '"');
                    const auto singles = (juce::uint64) std::count (value.begin(), value.end(), '\'');
                    const auto quote = doubles <= singles ? '"' : '\'';
                    const auto references = amps + std::min (doubles, singles);
                    const auto late = references * (juce::uint64) (value.size() + 1) > largestReferenceCost;
                    anyLate = anyLate || late;
                    written.push_back ({ a.name, std::move (value), {}, quote, late });
                }

                std::vector<const Written*> order;
                order.reserve (written.size());
                if (anyLate)
                {
                    const auto key = [] (std::string_view name) { return name.substr (0, 7) == "base64:" ? name.substr (7) : name; };
                    std::unordered_set<std::string_view> seen, lateKeys;
                    std::vector<const Written*> kept;
                    for (const auto& w : written)
                        if (seen.insert (w.name).second)
                            kept.push_back (&w);
                    for (const auto* w : kept)
                        if (w->late)
                            lateKeys.insert (key (w->name));
                    for (const auto* w : kept)
                        if (lateKeys.count (key (w->name)) > 0)
                            order.push_back (w);
                    for (const auto* w : kept)
                        if (lateKeys.count (key (w->name)) == 0)
                            order.push_back (w);
                }
                else
                {
                    for (const auto& w : written)
                        order.push_back (&w);
                }

                out.push_back ('<');
                out.append (tag.start, tag.length);
                for (size_t i = 0; i < order.size(); ++i)
                {
                    const auto& w = *order[i];
                    out.push_back (' ');
                    out.append (w.name);
                    out.push_back ('=');
                    out.push_back (w.quote);
                    if (w.late)
                    {
                        rewrite->lateValues.push_back ({ element, (int) i, w.name, w.value });
                    }
                    else if (w.value.empty())
                    {
                        out.append (w.asWritten);
                    }
                    else
                    {
                        const char specials[] = { '&', w.quote, 0 };
                        for (std::string_view rest (w.value); ! rest.empty();)
                        {
                            const auto run = std::min (rest.find_first_of (specials), rest.size());
                            out.append (rest.data(), run);
                            rest.remove_prefix (run);
                            if (rest.empty())
                                break;
                            out.append (rest.front() == '&' ? "&amp;" : (w.quote == '"' ? "&quot;" : "&apos;"));
                            rest.remove_prefix (1);
                        }
                    }
                    out.push_back (w.quote);
                }
                out.append (empty ? "/>" : ">");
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

            const char* p;
            const char* end;
            const char* copiedUpTo;
            Rewrite* rewrite;
            int depth = 0;
            OpenTag openTags[maxNestingDepth];

            struct Attribute
            {
                std::string_view name, value;   // the value as written, between its quotes
                char quote;
            };
            std::vector<Attribute> attributes;   // of the start tag being read
        };

        // The framework keeps every element and attribute name in one sorted
        // table for the whole process, and inserts a name it has not seen
        // where it sorts, moving every name after it: thousands of new names
        // in falling order cost the square of their count. Entered here in
        // rising order first, each goes in after the ones before it and the
        // reader finds them all. Names left behind by earlier documents are
        // cleared out first, so that they cannot lie in the way.
        std::vector<juce::String> enterNames (std::vector<std::string_view>& names)
        {
            std::sort (names.begin(), names.end());
            names.erase (std::unique (names.begin(), names.end()), names.end());

            constexpr size_t fewNames = 256;
            auto& pool = juce::StringPool::getGlobalPool();
            if (names.size() > fewNames)
                pool.garbageCollect();

            std::vector<juce::String> held;
            held.reserve (names.size());
            for (const auto& name : names)
                held.push_back (pool.getPooledString (juce::String::CharPointerType (name.data()),
                                                      juce::String::CharPointerType (name.data() + name.size())));
            return held;
        }

        // Sets the values the reader was given empty, walking the elements
        // in document order.
        void setLateValues (juce::XmlElement& root, const std::vector<Rewrite::Value>& values)
        {
            size_t next = 0, ordinal = 0;
            std::vector<juce::XmlElement*> pending { &root };
            while (! pending.empty() && next < values.size())
            {
                auto* element = pending.back();
                pending.pop_back();
                for (; next < values.size() && values[next].element == ordinal; ++next)
                {
                    const auto& v = values[next];
                    // The framework hands attribute values out only as const
                    // references to its own, non-const strings.
                    if (element->getAttributeName (v.index) == juce::String (v.name.data(), v.name.size()))
                        const_cast<juce::String&> (element->getAttributeValue (v.index)) = juce::String::fromUTF8 (v.value.data(), (int) v.value.size());
                }
                ++ordinal;

                const auto firstChild = pending.size();
                for (auto* child = element->getFirstChildElement(); child != nullptr; child = child->getNextElement())
                    if (! child->isTextElement())
                        pending.push_back (child);
                std::reverse (pending.begin() + (std::ptrdiff_t) firstChild, pending.end());
            }
        }

        // Reads an accepted document in time linear in its size.
        std::unique_ptr<juce::XmlElement> read (const char* text, size_t size)
        {
            Rewrite rewrite;
            rewrite.text.reserve (size);
            if (text == nullptr || ! StrictReader (text, size, &rewrite).document())
                return {};

            const auto names = enterNames (rewrite.names);
            auto xml = juce::parseXML (juce::String::fromUTF8 (rewrite.text.data(), (int) rewrite.text.size()));
            if (xml != nullptr && ! rewrite.lateValues.empty())
                setLateValues (*xml, rewrite.lateValues);
            return xml;
        }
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
        if (! isValidUtf8 (text, textBytes))
            return {};

        return read (text, textBytes);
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
        return read (text.toRawUTF8(), text.getNumBytesAsUTF8());
    }
}
