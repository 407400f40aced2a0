/*
 * Checks a selective reading of a document against the framework's full parse of the same bytes.
 * binaryOf wraps XML text in the binary layout both parsers take, and compare runs both and
 * collects readable differences. From there the path splits on the reading's lookups: plain
 * elements are compared by the first child of each tag, the rest as ValueTrees after both sides
 * went through the same child filter. A refusal ends the comparison early and is reported apart
 * from the differences, so a caller has to look at both.
 */
#pragma once

#include "state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <string>
#include <vector>

// Whether a document read for a reading (SafeXml) answers every lookup of
// that reading as the framework's own reading of the whole document does:
// the root's tag, the attributes (or properties) looked up, the children
// found by their tags with theirs, and the children's text. A reading may
// refuse a document the framework reads, never read one the framework
// cannot.
namespace XmlReadings
{
    // The length field counts the closing zero byte as well: a text of 5 bytes stores 6 and gives
    // a block of 4 + 4 + 5 + 1 = 14 bytes. The size has to fit an int with room for that extra
    // one.
    inline juce::MemoryBlock binaryOf (const void* text, size_t size)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) size + 1);
        out.write (text, size);
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    // Passes the string's own size, so a zero byte inside the text is kept instead of ending it.
    inline juce::MemoryBlock binaryOf (const std::string& text) { return binaryOf (text.data(), text.size()); }

    struct Comparison
    {
        bool refused = false;         // the reading refused the document
        // Empty means agreement only when refused is false; a refused document leaves this empty
        // too, because nothing was compared.
        juce::StringArray differences;
    };

    namespace Detail
    {
        // Names the kind along with the value, so that text "1" and number 1 can be told apart in
        // a message. Whatever is neither void, text nor binary is labelled a number, a bool
        // included.
        inline juce::String shown (const juce::var& v)
        {
            if (auto* block = v.getBinaryData())
                return "binary " + block->toBase64Encoding();
            return (v.isVoid() ? "none" : v.isString() ? "text" : "number") + juce::String (" \"") + v.toString().substring (0, 80) + "\"";
        }

        inline void compareProperties (const juce::ValueTree& expected, const juce::ValueTree& read,
                                       const std::vector<juce::String>& names, const juce::String& where, juce::StringArray& out)
        {
            for (const auto& name : names)
            {
                const juce::Identifier id (name);
                // A missing property reads as a void value, so presence is compared separately
                // from the value. The comparison is strict about type: text "1" does not equal
                // number 1.
                if (expected.hasProperty (id) != read.hasProperty (id) || ! expected[id].equalsWithSameType (read[id]))
                    out.add (where + " " + name + ": " + shown (read[id]) + " instead of " + shown (expected[id]));
            }
        }

        inline void compareAttributes (const juce::XmlElement& expected, const juce::XmlElement& read,
                                       const std::vector<juce::String>& names, const juce::String& where, juce::StringArray& out)
        {
            // A missing attribute reads as an empty string, so without the hasAttribute check a
            // lost empty attribute would go unnoticed.
            for (const auto& name : names)
                if (expected.hasAttribute (name) != read.hasAttribute (name) || expected.getStringAttribute (name) != read.getStringAttribute (name))
                    out.add (where + " " + name + ": \"" + read.getStringAttribute (name).substring (0, 80) + "\" instead of \""
                             + expected.getStringAttribute (name).substring (0, 80) + "\"");
        }

        // Returns the first entry with this tag, or null for a child the reading does not look up.
        // The pointer goes into reading.children and is valid only as long as that vector is
        // unchanged.
        inline const SafeXml::Reading::Child* lookedUp (const SafeXml::Reading& reading, const juce::Identifier& type)
        {
            for (const auto& c : reading.children)
                if (type.toString() == c.tag)
                    return &c;
            return nullptr;
        }

        // The children a tree's reading keeps, in order: of each key the
        // last, or every one without a key function.
        inline std::vector<juce::ValueTree> keptChildren (const juce::ValueTree& tree, const SafeXml::Reading& reading)
        {
            std::vector<juce::ValueTree> children;
            // Maps each key to the index of its latest child. With keys 3, 5, 3 the third child
            // blanks slot 0 and is stored at index 2, so the result holds the second and third
            // child.
            std::map<int, size_t> lastOfKey;
            for (const auto& child : tree)
            {
                if (lookedUp (reading, child.getType()) == nullptr)
                    continue;
                if (! reading.childKey)
                {
                    children.push_back (child);
                    continue;
                }
                // The key function gets the values in the order of the entry's attributes, with a
                // void value for a property the child lacks. The lookup cannot be null here, as
                // other types were skipped above.
                std::vector<juce::var> properties;
                for (const auto& name : lookedUp (reading, child.getType())->attributes)
                    properties.push_back (child[juce::Identifier (name)]);
                // A negative key drops the child altogether; it does not displace an earlier one
                // either.
                if (const auto key = reading.childKey (properties); key >= 0)
                {
                    if (const auto last = lastOfKey.find (key); last != lastOfKey.end())
                        children[last->second] = juce::ValueTree();   // gives way to this one
                    lastOfKey[key] = children.size();
                    children.push_back (child);
                }
            }
            // Blanked slots are removed only now, because erasing inside the loop would shift the
            // indices held in lastOfKey.
            children.erase (std::remove_if (children.begin(), children.end(), [] (const juce::ValueTree& t) { return ! t.isValid(); }), children.end());
            return children;
        }
    }

    inline Comparison compare (const SafeXml::Reading& reading, const juce::MemoryBlock& binary)
    {
        Comparison result;
        const auto read = SafeXml::fromBinary (binary.getData(), (int) binary.getSize(), reading);
        if (read == nullptr)
        {
            result.refused = true;
            return result;
        }
        auto& out = result.differences;
        const auto expected = juce::AudioProcessor::getXmlFromBinary (binary.getData(), (int) binary.getSize());
        // The framework is asked only after the reading succeeded, so a null here means the
        // reading accepted too much, which counts as a difference and not as a refusal.
        if (expected == nullptr)
        {
            out.add ("read a document the framework does not read");
            return result;
        }
        if (read->getTagName() != expected->getTagName())
            out.add ("root " + read->getTagName() + " instead of " + expected->getTagName());

        if (reading.lookups == SafeXml::Reading::Lookups::elements)
        {
            Detail::compareAttributes (*expected, *read, reading.rootAttributes, "root", out);
            for (const auto& child : reading.children)
            {
                // getChildByName gives the first child of that tag, so later duplicates are not
                // compared in this mode.
                const auto* e = expected->getChildByName (child.tag);
                const auto* r = read->getChildByName (child.tag);
                if ((e == nullptr) != (r == nullptr))
                {
                    out.add (child.tag + (r == nullptr ? " missing" : " found where there is none"));
                    continue;
                }
                if (e == nullptr)
                    continue;
                Detail::compareAttributes (*e, *r, child.attributes, child.tag, out);
                // Line breaks are written out as \r and \n, since a difference in line endings
                // alone would be invisible in the message.
                if (child.text && e->getAllSubText() != r->getAllSubText())
                    out.add (child.tag + " text \"" + r->getAllSubText().substring (0, 80).replace ("\r", "\\r").replace ("\n", "\\n")
                             + "\" instead of \"" + e->getAllSubText().substring (0, 80).replace ("\r", "\\r").replace ("\n", "\\n") + "\"");
            }
            return result;
        }

        const auto expectedTree = juce::ValueTree::fromXml (*expected);
        const auto readTree = juce::ValueTree::fromXml (*read);
        Detail::compareProperties (expectedTree, readTree, reading.rootAttributes, "root", out);
        // Both trees pass through the same filter, so a child that the reading dropped early,
        // because its key came again later, is no difference.
        const auto expectedChildren = Detail::keptChildren (expectedTree, reading);
        const auto readChildren = Detail::keptChildren (readTree, reading);
        // The loop below pairs children by position and indexes both vectors with one counter, so
        // it needs equal sizes.
        if (expectedChildren.size() != readChildren.size())
        {
            out.add (juce::String ((int) readChildren.size()) + " children counted instead of " + juce::String ((int) expectedChildren.size()));
            return result;
        }
        for (size_t i = 0; i < expectedChildren.size(); ++i)
        {
            const auto& e = expectedChildren[i];
            const auto& r = readChildren[i];
            // Children of different types are reported once by type; comparing their properties
            // would only add noise.
            if (e.getType() != r.getType())
                out.add ("child " + juce::String ((int) i) + " " + r.getType().toString() + " instead of " + e.getType().toString());
            else if (const auto* child = Detail::lookedUp (reading, e.getType()))
                Detail::compareProperties (e, r, child->attributes, "child " + juce::String ((int) i), out);
        }
        return result;
    }
}
