#pragma once

#include <juce_core/juce_core.h>

#include <iterator>

// Slot and preset trees as a project file or a hand-edited preset may carry
// them: a row of another tag carrying a parameter's id, a nested row, a
// duplicate row before or after the parameter's own, or the parameter's own
// row, each with a value that gives no number or with a number. Shared by the
// host-level and the in-process tests, which put them on every path.
namespace CraftedTrees
{
    // The ten parameters a slot carries: a value other than the default for
    // each, another number, and the default.
    struct SlotParameter { const char* id; const char* base; const char* number; const char* byDefault; };
    inline constexpr SlotParameter slotParameters[] = {
        { "inputGain", "-6.0", "4.0", "0.0" }, { "outputGain", "3.0", "-2.0", "0.0" }, { "trafoOn", "0.0", "1.0", "1.0" },
        { "outLowCutFreq", "80.0", "120.0", "0.0" }, { "outHighCutFreq", "12000.0", "8000.0", "20001.0" },
        { "globalMix", "70.0", "40.0", "100.0" }, { "clipMode", "2.0", "0.0", "1.0" }, { "toneTilt", "65.0", "30.0", "50.0" },
        { "tubeMix", "20.0", "50.0", "0.0" }, { "tapeMix", "30.0", "60.0", "0.0" },
    };

    enum class Shape { foreignTag, nested, duplicateBefore, duplicateAfter, onlyRow };
    inline constexpr Shape shapes[] = { Shape::foreignTag, Shape::nested, Shape::duplicateBefore,
                                        Shape::duplicateAfter, Shape::onlyRow };

    inline const char* name (Shape s)
    {
        switch (s)
        {
            case Shape::foreignTag:      return "foreign tag";
            case Shape::nested:          return "nested row";
            case Shape::duplicateBefore: return "duplicate before";
            case Shape::duplicateAfter:  return "duplicate after";
            case Shape::onlyRow:         return "the row itself";
        }
        return "";
    }

    // Four values that give no number, then (null) the parameter's number.
    inline constexpr const char* values[] = { "nan", "inf", "warm", "", nullptr };

    inline juce::String text (const SlotParameter& p, const char* value)
    {
        return value != nullptr ? juce::String (value) : juce::String (p.number);
    }

    // One row per slot parameter in the plug-in's own form, each at its base
    // value, `id` at `value` when given.
    inline juce::XmlElement plainSlot (const juce::String& id = {}, const juce::String& value = {})
    {
        juce::XmlElement slot ("QORParamsV3_RESET");
        slot.setAttribute ("filterOffSentinelsVersion", 1);
        for (const auto& p : slotParameters)
        {
            auto* row = slot.createNewChildElement ("PARAM");
            row->setAttribute ("id", p.id);
            row->setAttribute ("value", id == p.id ? value : juce::String (p.base));
        }
        return slot;
    }

    inline juce::XmlElement craftedSlot (Shape shape, const SlotParameter& p, const juce::String& value)
    {
        auto slot = plainSlot();
        const auto row = [&] (const char* tag)
        {
            auto* r = new juce::XmlElement (tag);
            r->setAttribute ("id", p.id);
            r->setAttribute ("value", value);
            return r;
        };
        auto* own = slot.getChildByAttribute ("id", p.id);
        int ownIndex = 0;
        while (slot.getChildElement (ownIndex) != own)
            ++ownIndex;
        switch (shape)
        {
            case Shape::foreignTag:      slot.addChildElement (row ("X")); break;
            case Shape::nested:          slot.createNewChildElement ("X")->addChildElement (row ("PARAM")); break;
            case Shape::duplicateBefore: slot.insertChildElement (row ("PARAM"), ownIndex); break;
            case Shape::duplicateAfter:  slot.addChildElement (row ("PARAM")); break;
            case Shape::onlyRow:         own->setAttribute ("value", value); break;
        }
        return slot;
    }

    // A slot of the plug-in's own form, as text, with `count` further
    // attributes of distinct names on its root, or on an element of another
    // tag when `onForeignElement`. Written as text: the framework's
    // XmlElement::setAttribute looks every name up among those already there.
    inline juce::String slotWithManyAttributes (int count, bool onForeignElement)
    {
        juce::MemoryOutputStream text;
        text << "<QORParamsV3_RESET filterOffSentinelsVersion=\"1\"";
        if (onForeignElement)
            text << "><X";
        for (int i = 0; i < count; ++i)
            text << " a" << juce::String::toHexString (i) << "=\"1\"";
        text << (onForeignElement ? "/>" : ">");
        for (const auto& p : slotParameters)
            text << "<PARAM id=\"" << p.id << "\" value=\"" << p.base << "\"/>";
        text << "</QORParamsV3_RESET>";
        return text.toString();
    }

    // The one rule: only "PARAM" rows directly below the root count, the last
    // one that gives a number wins, and a parameter without one keeps the
    // value it has (the tests start every case from the base values); in a
    // host restore it takes its default instead, so that a restore depends on
    // the restored state alone.
    enum class Unnamed { keepsItsValue, takesItsDefault };

    inline juce::String expectedValue (Shape shape, const SlotParameter& p, const char* value,
                                       Unnamed unnamed = Unnamed::keepsItsValue)
    {
        if (value == nullptr && (shape == Shape::duplicateAfter || shape == Shape::onlyRow))
            return p.number;
        if (value != nullptr && shape == Shape::onlyRow && unnamed == Unnamed::takesItsDefault)
            return p.byDefault;
        return p.base;
    }

    // True when a saved slot or preset holds exactly one "PARAM" row per
    // parameter of `ids` and nothing else, each value a plain number.
    template <typename Ids>
    bool holdsOneNumberPerParameter (const juce::XmlElement& tree, const Ids& ids, juce::String& problem)
    {
        if (tree.getNumChildElements() != (int) std::size (ids))
            problem << tree.getNumChildElements() << " rows; ";
        for (const auto& id : ids)
        {
            auto* row = tree.getChildByAttribute ("id", id);
            if (row == nullptr || ! row->hasTagName ("PARAM"))
            {
                problem << "no row " << id << "; ";
                continue;
            }
            const auto v = row->getStringAttribute ("value");
            if (! (v.containsOnly ("0123456789.-e") && v.containsAnyOf ("0123456789")))
                problem << id << "=\"" << v << "\"; ";
        }
        return problem.isEmpty();
    }
}
