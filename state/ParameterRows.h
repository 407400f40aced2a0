#pragma once

#include "state/SafeXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>
#include <vector>

// What a parameter-state tree says about each parameter, read by one rule
// wherever a tree reaches the live parameters: a host restore (both slots), a
// slot switch, copy or paste, and a preset load.
//
// - Only "PARAM" children of the root count. A row nested deeper, and an
//   element of any other tag, say nothing, whatever id they carry.
// - The id is read trimmed; a row whose id names no parameter says nothing.
// - The value must be a number that is finite as a 32-bit float: a value
//   text, read trimmed, has to start with one (a sign, then a digit or a point
//   and a digit). A row without such a value ("nan", "inf", "warm", blank or
//   missing) says nothing.
// - Of several rows for one parameter, the last one that gives a number wins.
// - Of the root's properties only "filterOffSentinelsVersion" is kept, as
//   the integer its text stands for.
//
// The reading is linear in the size of the tree, whatever its rows hold.
class ParameterRows
{
public:
    // The root property telling which version of the cut filters' OFF values
    // a tree's rows hold; without it they are read as an old version's.
    static inline const juce::Identifier sentinelsVersion { "filterOffSentinelsVersion" };

    // The integer a "filterOffSentinelsVersion" property stands for.
    static int versionNumber (const juce::var& version);

    // How a parameter-state document (a slot, a preset file) is read: its
    // root with its sentinel version and, of its "PARAM" rows, the last that
    // gives each parameter a number. Nothing else of it is ever looked up.
    static const SafeXml::Reading& documentReading();

    ParameterRows (const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& parameters);

    // True when the tree gives at least one parameter a value.
    bool namesAny() const noexcept;

    // From here on the parameter takes its live value, whatever the tree says.
    void holdLiveValue (const juce::String& id);

    // What a parameter the tree gives no value takes in the reduced tree.
    enum class Unnamed { keepsItsValue, takesItsDefault };

    // The tree in the live state's own form: the type of the tree's root and
    // its "filterOffSentinelsVersion", as an integer, when it has one (no
    // other property), then exactly one "PARAM" per parameter in id order
    // (the framework's), each holding a number within that parameter's range.
    juce::ValueTree reduced (Unnamed unnamed) const;

    // Calls apply (id, value) for each parameter the tree gives a value, in id
    // order, with the value as reduced() holds it.
    template <typename Apply>
    void forEachNamed (Apply&& apply) const
    {
        for (const auto& row : rows)
            if (row.value.has_value())
                apply (row.id, inRange (row, *row.value));
    }

private:
    struct Row
    {
        juce::String id;
        juce::RangedAudioParameter* parameter = nullptr;
        std::optional<double> value;
    };

    double inRange (const Row& row, double value) const;
    float liveValue (const Row& row) const;

    const juce::AudioProcessorValueTreeState& parameters;
    juce::ValueTree root;
    std::vector<Row> rows;   // one per parameter, in id order
};
