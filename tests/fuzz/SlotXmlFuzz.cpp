#include "state/ParameterRows.h"
#include "state/SafeXml.h"
#include "tests/fuzz/FuzzSupport.h"

// Slot XML as text, wrapped as the plug-in wraps a slot: the framework's
// binary XML form, base64 inside a host state. Byte mutations of a whole host
// state almost never make well-formed slot XML (the slot hides behind base64);
// here the fuzzer works on the slot's own text, so rows, tags, ids and values
// are what it changes. The first byte picks the slot it goes into and the
// active slot. The restore, a switch to each slot, a copy and a paste of the
// same slot must each leave every parameter finite and in range; every saved
// slot that decodes holds one number per parameter and nothing else, its root
// no attribute but the sentinel version; and what is saved restores to the
// same parameters.
namespace
{
    MorrowvaleQORAudioProcessor* processor = nullptr;
    MorrowvaleQORAudioProcessor* second = nullptr;

    juce::MemoryBlock binaryXml (const uint8_t* text, size_t size)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) size + 1);
        out.write (text, size);
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    void checkSavedSlots (const juce::XmlElement& state)
    {
        for (auto* tag : { "STATE_A", "STATE_B" })
        {
            juce::MemoryBlock blob;
            if (auto* child = state.getChildByName (tag))
                blob.fromBase64Encoding (child->getAllSubText());
            // One the plug-in does not read as its own type stays as it came
            // (and never loads); one it does is looked at whole, as the
            // framework's reader reads it.
            const auto read = SafeXml::fromBinary (blob.getData(), (int) blob.getSize(), ParameterRows::documentReading());
            if (read == nullptr || read->getTagName() != "QORParamsV3_RESET")
                continue;
            const auto slot = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            if (slot == nullptr)
                FuzzSupport::fail ("saved slot does not decode", tag);
            for (int i = 0; i < slot->getNumAttributes(); ++i)
                if (slot->getAttributeName (i) != "filterOffSentinelsVersion")
                    FuzzSupport::fail ("saved slot keeps a root attribute", slot->getAttributeName (i));
            if (slot->getNumChildElements() != ParamIds::numTracked)
                FuzzSupport::fail ("saved slot is not one row per parameter", slot->toString().substring (0, 200));
            for (auto* id : ParamIds::tracked)
            {
                auto* row = slot->getChildByAttribute ("id", id);
                const auto value = row != nullptr ? row->getStringAttribute ("value") : juce::String();
                if (row == nullptr || ! row->hasTagName ("PARAM") || ! value.containsOnly ("0123456789.-+e")
                    || ! value.containsAnyOf ("0123456789") || ! std::isfinite (value.getDoubleValue()))
                    FuzzSupport::fail ("saved slot lacks a number", juce::String (tag) + " " + id + "=\"" + value + "\"");
            }
        }
    }
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    FuzzSupport::makeProcessorPair (processor, second);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const auto choice = data[0];
    const auto slot = binaryXml (data + 1, size - 1);
    const auto intoA = (choice & 1) != 0;
    const auto aActive = (choice & 2) != 0;

    juce::XmlElement state ("QORStateV3_RESET");
    state.setAttribute ("isStateA", aActive ? "1" : "0");
    auto* a = state.createNewChildElement ("STATE_A");
    auto* b = state.createNewChildElement ("STATE_B");
    (intoA ? a : b)->addTextElement (slot.toBase64Encoding());
    if ((choice & 4) != 0)
        (intoA ? b : a)->addTextElement (slot.toBase64Encoding());
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);

    processor->setStateInformation (blob.getData(), (int) blob.getSize());
    FuzzSupport::checkParameters (*processor);

    // Each slot through a switch, then a copy of the crafted slot into the
    // other one and a paste of it into the active one.
    aActive ? processor->switchToSlotB() : processor->switchToSlotA();
    FuzzSupport::checkParameters (*processor);
    aActive ? processor->switchToSlotA() : processor->switchToSlotB();
    FuzzSupport::checkParameters (*processor);
    processor->copySlot (intoA ? 0 : 1, intoA ? 1 : 0);
    FuzzSupport::checkParameters (*processor);
    processor->storeBlobInSlot (aActive ? 0 : 1, slot);
    FuzzSupport::checkParameters (*processor);

    const auto saved = FuzzSupport::checkSavedStateRestores (*processor, *second);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()))
        checkSavedSlots (*xml);
    return 0;
}
