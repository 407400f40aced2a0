#include "state/SafeXml.h"

#include "state/PresetPaths.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace SafeXml
{
    namespace
    {
        constexpr juce::uint32 binaryXmlMagic = 0x21324356;
        constexpr std::string_view base64Prefix = "base64:";

        // An element kept from the document, as it will be made: its tag and
        // kept attributes as written (values decoded), and its text.
        struct Kept
        {
            struct Attribute
            {
                size_t name;    // into the names its reader looks up
                bool base64;    // written with the "base64:" prefix
                std::string value;
            };

            std::string_view tag;
            int child = -1;     // into the reading's children; -1 for the root
            size_t place = 0;   // among the kept children, in document order
            std::vector<Attribute> attributes;
            std::string text;
        };

        // The names looked up on one element, as text to compare with the
        // document's and as the framework's identifiers, with and without
        // the "base64:" prefix.
        struct Names
        {
            std::vector<std::string> names;
            std::vector<juce::Identifier> identifiers, base64Identifiers;

            explicit Names (const std::vector<juce::String>& lookedUp)
            {
                for (const auto& n : lookedUp)
                {
                    names.emplace_back (n.toRawUTF8(), n.getNumBytesAsUTF8());
                    identifiers.emplace_back (n);
                    base64Identifiers.emplace_back (juce::String (base64Prefix.data()) + n);
                }
            }

            std::optional<size_t> find (std::string_view name) const
            {
                for (size_t i = 0; i < names.size(); ++i)
                    if (names[i] == name)
                        return i;
                return std::nullopt;
            }
        };

        // A strict reading of the XML subset that states and presets are
        // written in, in one pass. Whatever it accepts has one reading, the
        // framework's reader's among them: every reference stands for one
        // character, so no text is ever read as markup; every name ends
        // where the reader's name ends; every element is closed in order.
        // Whatever falls outside the subset is refused instead of guessing
        // how the framework's reader recovers from it. As it goes, it keeps
        // what its reading looks up, as the framework's reader would have
        // read it, and nothing else.
        class StrictReader
        {
        public:
            StrictReader (const char* text, size_t size, const Reading& r)
                : p (text), end (text + size), reading (r), rootNames (r.rootAttributes)
            {
                // The reader stops at the first zero byte; so does this.
                if (const auto* zero = static_cast<const char*> (std::memchr (text, 0, size)))
                    end = zero;
                for (const auto& looked : reading.children)
                {
                    childNames.emplace_back (looked.attributes);
                    childTags.emplace_back (looked.tag.toRawUTF8(), looked.tag.getNumBytesAsUTF8());
                }
                found.resize (reading.children.size(), false);
                for (const auto& word : reading.childKeyWords)
                    keyWords.emplace_back (word.toRawUTF8(), word.getNumBytesAsUTF8());
            }

            std::unique_ptr<juce::XmlElement> document()
            {
                if (! miscellany())
                    return {};
                if (! (at ('<') && isNameStart (peek (1))))
                    return {};   // no document element, or a document type
                ++p;
                if (! (element() && miscellany() && p == end))
                    return {};
                return made();
            }

        private:
            // What an open element is to the reading: the root, a child of
            // it that is looked up, an element inside such a child whose text
            // is looked up, or nothing that is looked up.
            enum class Role { root, kept, text, dropped };

            struct Level
            {
                const char* tag = nullptr;
                size_t tagLength = 0;
                Role role = Role::dropped;
                int child = -1;   // into reading.children, for a kept child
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

            // What the element whose name was just read is to the reading.
            Level levelFor (const char* tag, size_t length) const
            {
                Level level { tag, length };
                if (depth == 0)
                {
                    level.role = Role::root;
                    return level;
                }
                const auto& parent = levels[(size_t) depth - 1];
                if (parent.role == Role::root)
                {
                    for (size_t i = 0; i < childTags.size(); ++i)
                    {
                        if (childTags[i].size() != length)
                            continue;
                        if (reading.lookups == Reading::Lookups::valueTree)
                        {
                            if (std::memcmp (childTags[i].data(), tag, length) != 0)
                                continue;
                        }
                        else
                        {
                            // Tags are ASCII (names are), so a tag of another
                            // length never matches; the comparison is the
                            // framework's own (its case rules are the locale's).
                            if (found[i] || juce::CharacterFunctions::compareIgnoreCaseUpTo (juce::CharPointer_UTF8 (tag),
                                                                                            juce::CharPointer_UTF8 (childTags[i].c_str()),
                                                                                            (int) length) != 0)
                                continue;
                        }
                        level.role = Role::kept;
                        level.child = (int) i;
                        return level;
                    }
                    return level;
                }
                const auto collects = (parent.role == Role::kept && reading.children[(size_t) parent.child].text) || parent.role == Role::text;
                level.role = collects ? Role::text : Role::dropped;
                return level;
            }

            // After the '<' of a start tag; reads on to the end of the element.
            bool element()
            {
                if (depth == maxNestingDepth)
                    return false;
                const char* tag = nullptr;
                size_t length = 0;
                if (! name (tag, length))
                    return false;
                const auto level = levelFor (tag, length);
                levels[(size_t) depth++] = level;

                Kept* kept = nullptr;
                const Names* names = nullptr;
                if (level.role == Role::root)
                {
                    kept = &root;
                    names = &rootNames;
                    root.tag = { tag, length };
                }
                else if (level.role == Role::kept)
                {
                    if (reading.lookups == Reading::Lookups::elements)
                        found[(size_t) level.child] = true;
                    // Reused as it stands: most children count for nothing.
                    child.tag = { tag, length };
                    child.child = level.child;
                    child.place = children++;
                    child.attributes.clear();
                    child.text.clear();
                    kept = &child;
                    names = &childNames[(size_t) level.child];
                }

                for (;;)
                {
                    const auto blank = more() && isBlank (*p);
                    skipBlanks();
                    if (startsWith ("/>"))
                    {
                        p += 2;
                        --depth;
                        finish (level);
                        return true;
                    }
                    if (at ('>'))
                    {
                        ++p;
                        if (! content (level))
                            return false;
                        finish (level);
                        return true;
                    }

                    const char* attribute = nullptr;
                    size_t attributeLength = 0;
                    if (! blank || ! name (attribute, attributeLength))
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
                    const std::string_view attributeName (attribute, attributeLength);
                    const std::string_view value (valueStart, (size_t) (p - 1 - valueStart));
                    if (attributeName.substr (0, base64Prefix.size()) == base64Prefix && ! base64CountFits (decoded (value)))
                        return false;
                    if (kept != nullptr)
                        keep (*kept, *names, attributeName, value);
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

            // Keeps the attribute when it gives a name the reading looks up,
            // and gives it first. Every later one that gives the same name
            // is never found by a lookup, and every one that gives another
            // name is never looked up.
            void keep (Kept& kept, const Names& names, std::string_view attribute, std::string_view value) const
            {
                if (reading.lookups == Reading::Lookups::valueTree && attribute.substr (0, base64Prefix.size()) == base64Prefix)
                {
                    // Read as a memory block under the rest of its name when
                    // its text holds a '.'; otherwise under its own name.
                    if (const auto rest = names.find (attribute.substr (base64Prefix.size())))
                    {
                        auto text = decoded (value);
                        if (text.find ('.') != std::string::npos)
                        {
                            if (std::none_of (kept.attributes.begin(), kept.attributes.end(), [&] (const Kept::Attribute& a) { return a.name == *rest; }))
                                kept.attributes.push_back ({ *rest, true, std::move (text) });
                            return;
                        }
                    }
                }
                const auto given = names.find (attribute);
                if (given.has_value() && std::none_of (kept.attributes.begin(), kept.attributes.end(), [&] (const Kept::Attribute& a) { return a.name == *given; }))
                    kept.attributes.push_back ({ *given, false, decoded (value) });
            }

            // The element is whole: a kept child takes its place among the
            // root's children, or gives way to a later one of its key.
            void finish (const Level& level)
            {
                if (level.role != Role::kept)
                    return;
                if (reading.lookups == Reading::Lookups::valueTree && reading.childKey)
                {
                    if (! holdsAKeyWord (child))
                        return;
                    const auto key = reading.childKey (propertiesOf (child, childNames[(size_t) level.child]));
                    if (key >= 0)
                        keyed[key] = std::move (child);
                    return;
                }
                keptChildren.push_back (std::move (child));
            }

            static bool isWordChar (char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

            // One pass over the text, word by word. (Searching the text for
            // each key word in turn cost a call for every place a word's
            // first letter stands: a text of nothing but that letter took
            // several times as long as plain text.)
            bool holdsAKeyWord (const Kept& element) const
            {
                if (keyWords.empty())
                    return true;
                const auto first = std::find_if (element.attributes.begin(), element.attributes.end(), [] (const Kept::Attribute& a) { return a.name == 0; });
                if (first == element.attributes.end())
                    return false;
                const std::string_view text (first->value);
                for (size_t i = 0; i < text.size();)
                {
                    if (! isWordChar (text[i]))
                    {
                        ++i;
                        continue;
                    }
                    auto wordEnd = i;
                    while (wordEnd < text.size() && isWordChar (text[wordEnd]))
                        ++wordEnd;
                    const auto word = text.substr (i, wordEnd - i);
                    if (std::find (keyWords.begin(), keyWords.end(), word) != keyWords.end())
                        return true;
                    i = wordEnd;
                }
                return false;
            }

            // A kept child's properties as a value tree made of it holds them
            // (NamedValueSet::setFromXmlAttributes): a "base64:" attribute
            // whose text holds a '.' as a memory block under the rest of its
            // name, every other one as text; in the order they are looked up.
            const std::vector<juce::var>& propertiesOf (const Kept& element, const Names& names)
            {
                properties.assign (names.names.size(), {});
                for (const auto& a : element.attributes)
                {
                    auto text = juce::String::fromUTF8 (a.value.data(), (int) a.value.size());
                    if (a.base64)
                    {
                        juce::MemoryBlock block;
                        block.fromBase64Encoding (text);
                        properties[a.name] = juce::var (block);
                    }
                    else
                    {
                        properties[a.name] = juce::var (std::move (text));
                    }
                }
                return properties;
            }

            // The text of one run of characters and references between two
            // pieces of markup (comments and instructions do not end one), as
            // the framework's reader makes a text element of it: CR LF and a
            // lone CR read as LF (a CR written as a reference stays), and a
            // run of nothing but white space makes no text element at all.
            struct TextRun
            {
                std::string* out = nullptr;
                size_t start = 0;
                bool open = false, used = false;

                void begin()
                {
                    if (! open)
                    {
                        open = true;
                        used = false;
                        start = out->size();
                    }
                }

                void close()
                {
                    if (open && ! used)
                        out->resize (start);
                    open = false;
                }

                void note (juce::juce_wchar c)
                {
                    used = used || ! juce::CharacterFunctions::isWhitespace (c);
                }
            };

            // After an element's start tag, up to and with its end tag.
            bool content (const Level& level)
            {
                const auto collects = level.role == Role::text || (level.role == Role::kept && reading.children[(size_t) level.child].text);
                TextRun run { &child.text };

                while (more())
                {
                    if (*p == '&')
                    {
                        const auto* start = p;
                        if (! reference())
                            return false;
                        if (collects)
                        {
                            run.begin();
                            std::string_view written (start, (size_t) (p - start));
                            const auto before = child.text.size();
                            appendReference (written, child.text);
                            run.note (juce::CharPointer_UTF8 (child.text.data() + before).getAndAdvance());
                        }
                        continue;
                    }
                    if (*p != '<')
                    {
                        if (! isTextChar (*p))
                            return false;
                        if (collects)
                            appendCharacter (run);
                        else
                            ++p;
                        continue;
                    }

                    if (startsWith ("<!--") || startsWith ("<?"))
                    {
                        if (! commentOrInstruction())
                            return false;
                        continue;
                    }

                    run.close();
                    if (startsWith ("<![CDATA["))
                    {
                        p += 9;
                        const auto* start = p;
                        if (! skipPast ("]]>"))
                            return false;
                        // The section's text as it stands, every character.
                        if (collects)
                            child.text.append (start, (size_t) (p - 3 - start));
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

            // One character of a run, from p on.
            void appendCharacter (TextRun& run)
            {
                run.begin();
                auto& out = *run.out;
                if (*p == '\r')
                {
                    if (peek (1) != '\n')
                        out.push_back ('\n');
                    run.note ('\n');
                    ++p;
                    return;
                }
                const auto* start = p;
                juce::CharPointer_UTF8 character (p);
                const auto c = character.getAndAdvance();
                p = character.getAddress();
                out.append (start, (size_t) (p - start));
                run.note (c);
            }

            // After the "</": the name of the innermost open element.
            bool endTag()
            {
                const auto& level = levels[(size_t) --depth];
                const char* start = nullptr;
                size_t length = 0;
                if (! name (start, length) || length != level.tagLength || std::memcmp (start, level.tag, length) != 0)
                    return false;
                skipBlanks();
                if (! at ('>'))
                    return false;
                ++p;
                return true;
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

            static std::unique_ptr<juce::XmlElement> made (const Kept& kept, const Names& names)
            {
                auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (kept.tag.data(), (int) kept.tag.size()));
                for (const auto& a : kept.attributes)
                    element->setAttribute (a.base64 ? names.base64Identifiers[a.name] : names.identifiers[a.name],
                                           juce::String::fromUTF8 (a.value.data(), (int) a.value.size()));
                if (! kept.text.empty())
                    element->addTextElement (juce::String::fromUTF8 (kept.text.data(), (int) kept.text.size()));
                return element;
            }

            // The elements kept, as the framework's reader would have made them.
            std::unique_ptr<juce::XmlElement> made()
            {
                for (auto& [key, element] : keyed)
                    keptChildren.push_back (std::move (element));
                std::sort (keptChildren.begin(), keptChildren.end(), [] (const Kept& a, const Kept& b) { return a.place < b.place; });

                auto xml = made (root, rootNames);
                for (const auto& element : keptChildren)
                    xml->addChildElement (made (element, childNames[(size_t) element.child]).release());
                return xml;
            }

            const char* p;
            const char* end;
            const Reading& reading;
            int depth = 0;
            Level levels[maxNestingDepth];

            Names rootNames;
            std::vector<Names> childNames;
            std::vector<std::string> childTags;
            std::vector<bool> found;   // elements lookups: the children already met
            std::vector<std::string> keyWords;

            Kept root, child;           // the root, and the kept child being read
            size_t children = 0;        // of the root, so far
            std::vector<Kept> keptChildren;
            std::map<int, Kept> keyed;  // the last kept child of each key
            std::vector<juce::var> properties;
        };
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

    std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes, const Reading& reading)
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

        return StrictReader (text, textBytes, reading).document();
    }

    std::unique_ptr<juce::XmlElement> fromFile (const juce::File& file, const Reading& reading, juce::int64 maxBytes)
    {
        // Only a regular file (behind any links) is opened: opening a named
        // pipe waits until something writes to it, and a device never ends.
        // Neither is read further than one byte past the limit, whatever
        // size it reported: some files report none and hold no end of bytes.
        if (! PresetPaths::isRegularFile (file) || file.getSize() > maxBytes)
            return {};

        juce::FileInputStream in (file);
        juce::MemoryBlock bytes;
        if (! in.openedOk() || (juce::int64) in.readIntoMemoryBlock (bytes, (std::ptrdiff_t) maxBytes + 1) > maxBytes)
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
        return StrictReader (text.toRawUTF8(), text.getNumBytesAsUTF8(), reading).document();
    }
}
