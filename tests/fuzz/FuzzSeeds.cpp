#include "state/CompiledResources.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/CraftedParameterTrees.h"
#include "tests/support/AdapterPrivateSection.h"

// Writes the seed corpora of the fuzz targets: states, presets, names and
// texts that the plug-in itself produces or a user would type.
namespace
{
    void write (const juce::File& folder, const juce::String& name, const void* data, size_t size)
    {
        folder.createDirectory();
        folder.getChildFile (name).replaceWithData (data, size);
    }

    void writeText (const juce::File& folder, const juce::String& name, const juce::String& text)
    {
        write (folder, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    void write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& block)
    {
        write (folder, name, block.getData(), block.getSize());
    }

    juce::MemoryBlock binaryXml (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::StringArray hostileTexts (const juce::String& root)
    {
        const auto open = "<" + root + ">", close = "</" + root + ">";
        const auto deep = juce::String::repeatedString ("<a>", 40);
        return { open + "&" + deep + ";" + close, open + "&<x><y/></x>;" + close,
                 open + "<a b<![CDATA[" + deep + "]]>" + close, open + "<a b&" + deep + ";" + close, open + "&#x" };
    }

    void hostStates (const juce::File& folder)
    {
        MorrowvaleQORAudioProcessor p;
        p.prepareToPlay (48000.0, 64);
        juce::MemoryBlock state;
        p.getStateInformation (state);
        write (folder, "fresh", state.getData(), state.getSize());

        p.valueTreeState.getParameter ("tubeMix")->setValueNotifyingHost (0.7f);
        p.valueTreeState.getParameter ("outLowCutFreq")->setValueNotifyingHost (0.3f);
        p.captureBaseline (0);
        p.switchToSlotB();
        p.valueTreeState.getParameter ("bypassOn")->setValueNotifyingHost (1.0f);
        p.getStateInformation (state);
        write (folder, "slot-b-bypassed", state.getData(), state.getSize());

        // As the VST3 wrapper saves it, with its private section behind the
        // plug-in's state; and that section nested just past the depth the
        // wrapper's reading accepts.
        using namespace AdapterPrivateSection;
        const auto wrapped = componentState (state, privateTree (1, true));
        write (folder, "adapter-bypassed", wrapped.getData(), wrapped.getSize());
        const auto deepSection = componentState (state, privateTree (257, false, 4));
        write (folder, "adapter-deep", deepSection.getData(), deepSection.getSize());

        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        {
            const auto text = xml->toString();
            write (folder, "as-text.xml", text.toRawUTF8(), text.getNumBytesAsUTF8());
        }

        // Nesting just past the limit the plug-in accepts, in binary form.
        write (folder, "deep", binaryXml ("<QORStateV3_RESET>" + juce::String::repeatedString ("<STATE_A>", 40)));

        // Markup the XML reader once read past its checks: an unknown
        // entity, a name running into '<' or '&', a reference cut off.
        int i = 0;
        for (const auto& text : hostileTexts ("QORStateV3_RESET"))
            write (folder, "hostile" + juce::String (i++), binaryXml (text));
    }

    // Slot texts for the slot fuzzer, each behind the byte that picks the
    // slot and the active one: the plug-in's own slot, and the crafted rows
    // (other tags carrying an id, nested and duplicate rows, values that are
    // no number) on a parameter the engine would fall silent or non-finite on.
    void slotTexts (const juce::File& folder)
    {
        const auto writeSlot = [&folder] (const juce::String& name, juce::uint8 choice, const juce::String& text)
        {
            juce::MemoryOutputStream out;
            out.writeByte ((char) choice);
            out << text;
            write (folder, name, out.getData(), out.getDataSize());
        };

        MorrowvaleQORAudioProcessor p;
        juce::MemoryBlock blob;
        p.getSlotBlob (0, blob);
        if (auto own = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize()))
            writeSlot ("own", 3, own->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));

        using namespace CraftedTrees;
        int i = 0;
        for (const auto& param : slotParameters)
        {
            if (juce::String (param.id) != "globalMix" && juce::String (param.id) != "outHighCutFreq")
                continue;
            for (auto shape : shapes)
            {
                for (const auto* value : values)
                {
                    const auto slot = craftedSlot (shape, param, text (param, value));
                    writeSlot ("crafted" + juce::String (i), (juce::uint8) (i % 8),
                               slot.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
                    ++i;
                }
            }
        }
        writeSlot ("root-attributes", 1, slotWithManyAttributes (3, false));
    }

    void presetFiles (const juce::File& folder)
    {
        for (const juce::String name : CompiledResources::sourceFileNames)
        {
            if (! name.endsWithIgnoreCase (".kel"))
                continue;
            int size = 0;
            const auto resource = name.replaceCharacters (". ", "__");
            if (auto* data = CompiledResources::getNamedResource (resource.toRawUTF8(), size))
                write (folder, resource, data, (size_t) size);
        }
        writeText (folder, "deep.kel", "<QORParamsV3_RESET>" + juce::String::repeatedString ("<a>", 40)
                                           + "<PARAM id=\"tubeMix\" value=\"5\"/>");
        int i = 0;
        for (const auto& text : hostileTexts ("QORParamsV3_RESET"))
            writeText (folder, "hostile" + juce::String (i++) + ".kel", text);
        writeText (folder, "hand-edited.kel", "<?xml version=\"1.0\"?>\n<!-- mine -->\n<QORParamsV3_RESET>\n"
                                              "  <PARAM id='tubeMix' value=\"5\"/><![CDATA[x]]>&amp;&#233;\n</QORParamsV3_RESET>\n");
        // Found by fuzzing after a preset that set a value: a blank value
        // loaded as 0 and saved as blank.
        writeText (folder, "blank-value.kel", "<QORParamsV3_RESET><PARAM id=\"tubeMix\" value=\"\"/></QORParamsV3_RESET>");
        writeText (folder, "tube-ten.kel", "<QORParamsV3_RESET><PARAM id=\"tubeMix\" value=\"10\"/></QORParamsV3_RESET>");
    }

    void presetNames (const juce::File& folder)
    {
        int i = 0;
        for (auto* text : { "My Preset", "  My Preset.KEL  ", "Factory/Default", "factory\\default.kel", "User/Warm",
                            "con", "COM1", "a:b/c\td", "../x", "~/x", "....", "Vox Presence", "Warm.kel.kel.",
                            "Warm.KEL.kel. " })
            writeText (folder, "name" + juce::String (i++), text);
    }

    // Documents for both readers, each behind the byte that takes the rest
    // as the document (0) or as choices among names, values and text pieces
    // (1): the plug-in's own host state and slot as text, rows whose names
    // come twice, as themselves and as "base64:" twins, with values long
    // enough to be read in pieces, and text around elements.
    void xmlReadings (const juce::File& folder)
    {
        const auto writeDocument = [&folder] (const juce::String& name, const juce::String& text)
        {
            writeText (folder, name, juce::String::charToString (0x30) + text);   // '0': even, the text itself
        };

        MorrowvaleQORAudioProcessor p;
        p.prepareToPlay (48000.0, 64);
        juce::MemoryBlock state, slot;
        p.getStateInformation (state);
        const auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
            writeDocument ("state", xml->toString (format));
        p.getSlotBlob (0, slot);
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (slot.getData(), (int) slot.getSize()))
            writeDocument ("slot", xml->toString (format));

        const auto refs = juce::String::repeatedString ("&amp;", 300);
        int i = 0;
        for (const auto& row : { "base64:value=\"x\" base64:value=\"1.AA\" value=\"77" + refs + "\"",
                                 "base64:id=\"x\" base64:id=\"7.dHViZU1peA\" id=\"tubeMix" + juce::String::repeatedString ("&#32;", 300) + "\" value=\"77\"",
                                 "value=\"" + refs + "\" value=\"77\"" })
            writeDocument ("twins" + juce::String (i++),
                           "<QORParamsV3_RESET filterOffSentinelsVersion=\"1\"><PARAM id=\"tubeMix\" " + row + "/></QORParamsV3_RESET>");
        writeDocument ("text", "<QORStateV3_RESET><STATE_A>1.\r<x/>\nA<![CDATA[ ]]> <x/> \r\n&#13;</STATE_A><ui presetA=\"a\"/><UI presetA=\"b\"/></QORStateV3_RESET>");

        // Choices: a parameter state with a row of twins, a host state with
        // text around elements.
        const juce::uint8 parameterState[] = { 1, 1, 1, 5, 4, 0, 1, 0, 1, 1, 3, 0, 0, 2, 10, 3, 16, 1, 5, 4 };
        const juce::uint8 hostState[] = { 1, 0, 2, 6, 0, 1, 3, 1, 1, 0, 6, 0, 2, 18, 3, 14, 19, 4, 20, 15, 0, 3, 0, 1, 8, 4 };
        write (folder, "choices0", parameterState, sizeof (parameterState));
        write (folder, "choices1", hostState, sizeof (hostState));
    }

    void cutFilterTexts (const juce::File& folder)
    {
        int i = 0;
        for (auto* text : { "OFF", " off ", "440.6", "10", "20000", "20001", "5", "abc", "1e5", "-3", "nan", "1000 Hz" })
            writeText (folder, "text" + juce::String (i++), text);
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: qor_fuzz_seeds <corpus root>\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    hostStates (root.getChildFile ("host_state"));
    slotTexts (root.getChildFile ("slot_xml"));
    cutFilterTexts (root.getChildFile ("cut_filter_text"));
    presetFiles (root.getChildFile ("preset_file"));
    presetNames (root.getChildFile ("preset_name"));
    xmlReadings (root.getChildFile ("xml_readings"));
    return 0;
}
