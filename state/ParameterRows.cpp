#include "state/ParameterRows.h"

#include "engine/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace
{
    const juce::Identifier paramType ("PARAM");
    const juce::Identifier idProperty ("id");
    const juce::Identifier valueProperty ("value");

    bool startsWithANumber (const juce::String& text)
    {
        auto c = text.getCharPointer();
        if (*c == '-' || *c == '+')
            ++c;
        if (*c == '.')
            ++c;
        return juce::CharacterFunctions::isDigit (*c);
    }

    // The number a row's value stands for; one that is not finite as the
    // parameter's 32-bit float gives nothing. The number keeps the precision
    // it was written with, so that a stored slot saves it as it came.
    std::optional<double> numberIn (const juce::var& value)
    {
        double number = 0.0;
        if (value.isString())
        {
            const auto text = value.toString().trim();
            if (! startsWithANumber (text))
                return std::nullopt;
            number = text.getDoubleValue();
        }
        else if (value.isDouble() || value.isInt() || value.isInt64() || value.isBool())
        {
            number = (double) value;
        }
        else
        {
            return std::nullopt;
        }

        if (! std::isfinite ((float) number))
            return std::nullopt;
        return number;
    }
}

const SafeXml::Reading& ParameterRows::documentReading()
{
    // A row counts under the parameter it gives a number, read as the
    // constructor below reads it (its id, then its value, as looked up);
    // a row that gives none counts for nothing.
    static const SafeXml::Reading reading {
        SafeXml::Reading::Lookups::valueTree,
        { sentinelsVersion.toString() },
        { { paramType.toString(), { idProperty.toString(), valueProperty.toString() } } },
        [] (const std::vector<juce::var>& row)
        {
            const auto id = row[0].toString().trim();
            const auto named = std::find_if (ParamIds::hostOrder.begin(), ParamIds::hostOrder.end(), [&id] (const char* p) { return id == p; });
            if (named == ParamIds::hostOrder.end() || ! numberIn (row[1]).has_value())
                return -1;
            return (int) std::distance (ParamIds::hostOrder.begin(), named);
        },
        // An id that names a parameter holds its name as a whole word: what
        // trimming takes off around it is white space, never a letter or a
        // digit (one read as a memory block never names one).
        { ParamIds::hostOrder.begin(), ParamIds::hostOrder.end() }
    };
    return reading;
}

ParameterRows::ParameterRows (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state)
    : parameters (state), root (tree)
{
    for (auto* p : parameters.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            rows.push_back ({ ranged->getParameterID(), ranged, std::nullopt });
    std::sort (rows.begin(), rows.end(), [] (const Row& a, const Row& b) { return a.id.compare (b.id) < 0; });

    for (const auto& child : tree)
    {
        if (! child.hasType (paramType))
            continue;
        const auto id = child[idProperty].toString().trim();
        const auto row = std::find_if (rows.begin(), rows.end(), [&id] (const Row& r) { return r.id == id; });
        if (row == rows.end())
            continue;
        if (const auto number = numberIn (child[valueProperty]))
            row->value = number;
    }
}

bool ParameterRows::namesAny() const noexcept
{
    return std::any_of (rows.begin(), rows.end(), [] (const Row& r) { return r.value.has_value(); });
}

void ParameterRows::holdLiveValue (const juce::String& id)
{
    for (auto& row : rows)
        if (row.id == id)
            row.value = liveValue (row);
}

juce::ValueTree ParameterRows::reduced (Unnamed unnamed) const
{
    // Of the root's properties only the one a parameter state has travels:
    // anything else would go into every later save (and cost a time that
    // grows with the square of its count whenever the tree becomes XML).
    // It travels as the number it stands for, never as the text it came as,
    // which may be as long as the slot that carried it and grow past the
    // slot limit once written out escaped.
    juce::ValueTree tree (root.getType());
    if (root.hasProperty (sentinelsVersion))
        tree.setProperty (sentinelsVersion, versionNumber (root[sentinelsVersion]), nullptr);
    for (const auto& row : rows)
    {
        double value = 0.0;
        if (row.value.has_value())
            value = *row.value;
        else if (unnamed == Unnamed::keepsItsValue)
            value = liveValue (row);
        else
            value = row.parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, row.parameter->getDefaultValue()));

        tree.appendChild (juce::ValueTree (paramType, { { idProperty, row.id }, { valueProperty, inRange (row, value) } }),
                          nullptr);
    }
    return tree;
}

int ParameterRows::versionNumber (const juce::var& version)
{
    // The number a text starts with, as the framework reads an int property;
    // any text reads as some number, and only the property's presence tells
    // whether a tree is current.
    return version.isInt() ? (int) version : version.toString().getIntValue();
}

double ParameterRows::inRange (const Row& row, double value) const
{
    // Held to the range but not snapped: a stored slot keeps the number it
    // carried (the parameter snaps it when it loads), so that the migration
    // of old cut-filter values still sees what an old version wrote.
    const auto& range = row.parameter->getNormalisableRange();
    return juce::jlimit ((double) range.start, (double) range.end, value);
}

float ParameterRows::liveValue (const Row& row) const
{
    if (auto* raw = parameters.getRawParameterValue (row.id))
        return raw->load();
    return row.parameter->convertFrom0to1 (row.parameter->getValue());
}
