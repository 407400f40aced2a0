#pragma once

#include <juce_core/juce_core.h>

// XML from bytes the plug-in does not control (host state, preset files).
// JUCE's string classes assume well-formed UTF-8 and read past the end of
// malformed text, so every byte sequence is checked before it becomes text.
// Reading costs time in proportion to the size of the text, whatever it
// holds: the framework's reader would spend the square of their count on
// character references in one attribute value and on names it has not seen
// before, so it is handed the text in a form that spares it both.
namespace SafeXml
{
    // Deeper than any state or preset this plug-in writes or reads (they nest
    // two levels), shallow enough for the smallest thread stack a host gives.
    constexpr int maxNestingDepth = 32;

    // True when the text is one document in the plain XML that states and
    // presets are written in, nested at most maxNestingDepth deep: elements
    // closed in order, quoted attribute values without '<', the five
    // predefined entities and ';'-terminated character references,
    // comments, character data sections and processing instructions (the
    // declaration among them). Anything else (a document type, other
    // entities, a reference or markup cut off) is refused before the
    // framework's reader sees it: that reader recurses once per level and
    // reads unknown entities and some damaged markup as further elements.
    // The text ends at its first zero byte, as it does for the reader.
    bool isAcceptedXml (const char* text, size_t size);

    // Strict UTF-8: every continuation byte in place, no overlong forms, no
    // surrogates, nothing above U+10FFFF. (The framework's own check lets
    // malformed continuation bytes through.)
    bool isValidUtf8 (const void* data, size_t size);

    // The framework's binary XML form (AudioProcessor::copyXmlToBinary);
    // null when the bytes are not that form or the text is not valid UTF-8.
    std::unique_ptr<juce::XmlElement> fromBinary (const void* data, int sizeInBytes);

    // The document element of an XML file of at most maxBytes; null when the
    // file cannot be read, is larger, is not valid UTF-8 or does not parse.
    std::unique_ptr<juce::XmlElement> fromFile (const juce::File& file, juce::int64 maxBytes = 4 << 20);
}
