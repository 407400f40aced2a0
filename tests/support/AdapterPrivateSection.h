#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

// JUCE's VST3 wrapper appends a private section of its own to the plug-in's
// component state:
//     [plug-in state] [int64 0] [private data] [int64 size of private data] "JUCEPrivateData"
// The private data is a ValueTree in JUCE's binary form holding the host
// bypass; the wrapper reads it back on every restore (the plug-in names no
// bypass parameter of its own) and hands the plug-in what lies in front.
namespace AdapterPrivateSection
{
    constexpr char marker[] = "JUCEPrivateData";
    constexpr size_t markerSize = sizeof (marker) - 1;
    constexpr size_t wordSize = sizeof (juce::uint64);

    // The component state the wrapper saves: the plug-in's own state with
    // the private section behind it.
    inline juce::MemoryBlock componentState (const juce::MemoryBlock& ownState, const juce::MemoryBlock& privateData)
    {
        juce::MemoryOutputStream out;
        out << ownState;
        out.writeInt64 (0);
        out << privateData;
        out.writeInt64 ((juce::int64) privateData.getSize());
        out << marker;
        return out.getMemoryBlock();
    }

    // `levels` nested arrays around one integer, in the framework's binary
    // form of a value, written inside out.
    inline juce::MemoryBlock nestedArrayValue (int levels)
    {
        juce::MemoryBlock value;
        {
            juce::MemoryOutputStream out (value, false);
            juce::var (1).writeToStream (out);
        }
        constexpr int arrayMarker = 7;
        for (int i = 0; i < levels; ++i)
        {
            juce::MemoryOutputStream body;
            body.writeCompressedInt (1);   // one element
            body << value;
            juce::MemoryOutputStream wrapped;
            wrapped.writeCompressedInt ((int) body.getDataSize() + 1);
            wrapped.writeByte ((char) arrayMarker);
            wrapped << body.getMemoryBlock();
            value = wrapped.getMemoryBlock();
        }
        return value;
    }

    // The wrapper's private tree, holding the bypass, with one chain of
    // children below it so that the whole tree nests `levels` deep (the root
    // is one level); the deepest node may hold a value nested `arrayLevels`
    // arrays deep. Written by hand: the framework's writer recurses as
    // deeply as the tree nests. A tree of one level is what the wrapper writes.
    inline juce::MemoryBlock privateTree (int levels, bool bypass, int arrayLevels = 0)
    {
        juce::MemoryOutputStream out;
        for (int level = 1; level <= levels; ++level)
        {
            const bool root = level == 1, deepest = level == levels;
            out.writeString (root ? marker : "a");
            out.writeCompressedInt ((root ? 1 : 0) + (deepest && arrayLevels > 0 ? 1 : 0));
            if (root)
            {
                out.writeString ("Bypass");
                juce::var (bypass).writeToStream (out);
            }
            if (deepest && arrayLevels > 0)
            {
                out.writeString ("list");
                out << nestedArrayValue (arrayLevels);
            }
            out.writeCompressedInt (deepest ? 0 : 1);
        }
        return out.getMemoryBlock();
    }

    // A component state taken apart as the wrapper's restore does it: the
    // private data is used only when it and the zero word in front of it fit
    // into the bytes present; the plug-in gets everything in front of it, or
    // everything in front of the size field when the section is ignored.
    struct Parts
    {
        size_t ownSize = 0;
        const void* privateData = nullptr;
        size_t privateSize = 0;
    };

    inline Parts split (const void* data, size_t size)
    {
        Parts parts { size };
        const auto* bytes = static_cast<const char*> (data);
        if (size < markerSize + wordSize || std::memcmp (bytes + size - markerSize, marker, markerSize) != 0)
            return parts;

        juce::uint64 privateSize = 0;
        std::memcpy (&privateSize, bytes + size - markerSize - wordSize, wordSize);
        privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);
        parts.ownSize = size - markerSize - wordSize;
        if (parts.ownSize >= wordSize && privateSize <= parts.ownSize - wordSize)
        {
            parts.ownSize -= (size_t) privateSize;
            if (privateSize > 0)
            {
                parts.privateData = bytes + parts.ownSize;
                parts.privateSize = (size_t) privateSize;
            }
            parts.ownSize -= wordSize;
        }
        return parts;
    }
}
