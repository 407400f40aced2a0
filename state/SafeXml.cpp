#include "state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace SafeXml
{
    namespace
    {
        constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    }

    bool nestsWithinLimit (const char*, size_t) { return true; }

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
        if (! isValidUtf8 (juce::addBytesToPointer (data, 8), textBytes))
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

        return juce::parseXML (juce::String::createStringFromData (bytes.getData(), (int) size));
    }
}
