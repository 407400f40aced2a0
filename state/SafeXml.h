#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// XML from bytes the plug-in does not control (host state, slots, preset
// files). JUCE's string classes assume well-formed UTF-8 and read past the
// end of malformed text, so every byte sequence is checked before it becomes
// text. Only plain XML is accepted: elements closed in order and nested at
// most maxNestingDepth deep, quoted attribute values without '<', the five
// predefined entities and ';'-terminated character references, comments,
// character data sections and processing instructions (the declaration among
// them). Anything else (a document type, other entities, a reference or
// markup cut off) is refused rather than read as a guess at what the
// framework's reader makes of it (it reads unknown entities and some damaged
// markup as further elements).
//
// A document is read for one reader, and only what that reader looks up is
// made into elements: every other element, attribute and text is dropped as
// the document is read. A document of any shape therefore costs time in
// proportion to its size and memory in proportion to what is looked up, and
// each lookup finds what it finds in the framework's own reading of the
// whole document.
namespace SafeXml
{
    // Deeper than any state or preset this plug-in writes or reads (they nest
    // two levels), shallow enough for the smallest thread stack a host gives.
    constexpr int maxNestingDepth = 32;

    // What one reader looks up in a document.
    struct Reading
    {
        enum class Lookups
        {
            // As juce::XmlElement looks up: an attribute by its exact name
            // (the first of that name), a child by its tag ignoring case (the
            // first with that tag, as getChildByName finds it).
            elements,
            // As a juce::ValueTree made of the document (ValueTree::fromXml)
            // looks up: a property by its name, given by the first attribute
            // that gives it (a "base64:" attribute whose text holds a '.'
            // gives the rest of its name), and every child of exactly that
            // type, in order.
            valueTree
        };
        Lookups lookups = Lookups::elements;

        // The root's attributes (or properties) that are looked up.
        std::vector<juce::String> rootAttributes = {};

        // The children of the root that are looked up, and what of them.
        struct Child
        {
            juce::String tag;
            std::vector<juce::String> attributes = {};
            // Its text, that inside its own children included, as
            // XmlElement::getAllSubText gives it (elements lookups only).
            bool text = false;
        };
        std::vector<Child> children = {};

        // For valueTree lookups: the key a child counts under, given the
        // properties it looks up (those of its Child, in that order) as the
        // tree would hold them, void where it has none; -1 when it counts
        // for nothing. Of the children with one key only the last is kept,
        // in its place. Without it every child is kept.
        std::function<int (const std::vector<juce::var>& properties)> childKey = {};

        // For childKey: words (of ASCII letters and digits) one of which the
        // text of a child's first looked-up property must hold as a whole
        // word, with no ASCII letter or digit right before or after it, for
        // the child to count at all. A child without is dropped before its
        // properties are made (most children of a crafted document count
        // for nothing). None: no such test.
        std::vector<juce::String> childKeyWords = {};
    };

    // Strict UTF-8: every continuation byte in place, no overlong forms, no
    // surrogates, nothing above U+10FFFF. (The framework's own check lets
    // malformed continuation bytes through.)
    bool isValidUtf8 (const void* data, size_t size);

    // The framework's binary XML form (AudioProcessor::copyXmlToBinary), read
    // for `reading`; null when the bytes are not that form, the text is not
    // valid UTF-8 or not plain XML. The text ends at its first zero byte, as
    // it does for the framework's reader.
    std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes, const Reading& reading);

    // The document element of an XML file of at most maxBytes, read for
    // `reading`; null when the file is no regular file (behind any links),
    // cannot be read, is larger (it is never read further), is not valid
    // UTF-8 (or UTF-16 with its byte-order mark) or not plain XML.
    std::unique_ptr<juce::XmlElement> fromFile (const juce::File& file, const Reading& reading, juce::int64 maxBytes);
}
