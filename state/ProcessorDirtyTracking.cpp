#include "engine/CutFilterRanges.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/MillisecondCounter.h"
#include "state/ParameterRows.h"
#include "state/PresetManager.h"
#include "state/SlotTree.h"

#include <cmath>
#include <limits>
#include <thread>

// A slot is dirty when one of the ten tracked parameters reads differently
// from its baseline the way a user reads it: through its display text at a
// fixed precision, so changes too small to see do not count.
namespace
{

    double compareStep (const juce::String& id)
    {
        using namespace ParamIds;
        if (id == toneTilt || id == globalMix || id == outLowCutFreq || id == outHighCutFreq)
            return 1.0;
        if (id == tubeMix || id == tapeMix)
            return 0.0001;
        return 0.0;
    }

    juce::String twoDecimals (double x)
    {
        auto text = juce::String (x, 2);
        return text == "-0.00" ? juce::String ("0.00") : text;
    }

    // compareText's two-decimal text as a number. For a float x, x·100 is
    // exact in double (24 + 7 significant bits), and rounding it to the
    // nearest integer, ties to even, is exactly the rounding of the text form
    // (the C library's correctly rounded "%.2f"); "-0.00" and "0.00" give
    // the same key, as the text form makes them equal too.
    juce::int64 twoDecimalsKey (double x)
    {
        return (juce::int64) std::nearbyint (x * 100.0);
    }

    constexpr juce::int64 offKey = std::numeric_limits<juce::int64>::min();
    constexpr juce::int64 notANumberKey = std::numeric_limits<juce::int64>::max();

    constexpr juce::uint32 suppressionMs = 200;
}

void MorrowvaleQORAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // Counted from before the suppression check, so that an operation that
    // raises the suppression can wait for this judgement to end.
    struct Counted
    {
        explicit Counted (std::atomic<int>& c) noexcept : count (c) { count.fetch_add (1); }
        ~Counted() { count.fetch_sub (1); }
        std::atomic<int>& count;
    } const judging (dirtyJudgementsInFlight);

    if (isDirtyTrackingSuppressed())
        return;

    for (const auto& id : trackedParameterIds)
    {
        if (id == parameterID)
        {
            updateDirtyFlag (activeSlot());
            return;
        }
    }
}

void MorrowvaleQORAudioProcessor::parameterValueChanged (int parameterIndex, float newValue)
{
    for (size_t i = 0; i < trackedParameters.size(); ++i)
    {
        if (auto* parameter = trackedParameters[i]; parameter != nullptr && parameter->getParameterIndex() == parameterIndex)
        {
            parameterChanged (trackedParameterIds[i], parameter->convertFrom0to1 (newValue));
            return;
        }
    }
}

void MorrowvaleQORAudioProcessor::updateDirtyFlag (int slot)
{
    const auto index = slotIndex (slot);
    if (! slotHasBaseline[index].load())
    {
        slotDirty[index].store (false);
        return;
    }

    bool dirty = false;
    for (size_t i = 0; i < trackedParameters.size() && ! dirty; ++i)
        if (auto* parameter = trackedParameters[i])
            dirty = ! readsAsBaseline (index, i, parameter->getValue());

    if (slotDirty[index].exchange (dirty) != dirty)
        requestUiUpdate();
}

bool MorrowvaleQORAudioProcessor::readsAsBaseline (size_t slot, size_t tracked, float normalised) const
{
    const auto& id = trackedParameterIds[tracked];
    return valuesEqualAsText (id, snapForCompare (id, normalised), snapForCompare (id, slotBaseline[slot][tracked].load()));
}

void MorrowvaleQORAudioProcessor::judgeSlot (int slot)
{
    const auto index = slotIndex (slot);
    if ((int) index == activeSlot() || ! slotHasBaseline[index].load())
    {
        updateDirtyFlag (slot);
        return;
    }

    const auto values = slotValues (slot);
    bool named = false, dirty = false;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (values[i].has_value())
        {
            named = true;
            dirty = dirty || ! readsAsBaseline (index, i, *values[i]);
        }
    }

    if (named && slotDirty[index].exchange (dirty) != dirty)
        requestUiUpdate();
}

void MorrowvaleQORAudioProcessor::captureBaseline (int slot)
{
    const auto index = slotIndex (slot);
    suppressDirtyTracking();

    for (size_t i = 0; i < trackedParameters.size(); ++i)
    {
        auto* parameter = trackedParameters[i];
        slotBaseline[index][i].store (parameter != nullptr ? juce::jlimit (0.0f, 1.0f, parameter->getValue()) : 0.0f);
    }
    slotHasBaseline[index].store (true);
    slotDirty[index].store (false);
    suppressUntil.store (0, std::memory_order_release);
}

void MorrowvaleQORAudioProcessor::ensureBaseline (int slot)
{
    const juce::ScopedLock operation (slotOperationLock);
    if (! slotHasBaseline[slotIndex (slot)].load())
        takeBaselineFromNamedPreset (slot);
}

// Read as every parameter tree is read (ParameterRows), so that a baseline
// holds what loading the tree gives: only "PARAM" rows directly below the
// root, the last usable one of an id winning; a value that is not a finite
// number names nothing.
MorrowvaleQORAudioProcessor::TrackedValues MorrowvaleQORAudioProcessor::trackedValuesIn (const juce::ValueTree& tree) const
{
    TrackedValues values;
    ParameterRows (tree, valueTreeState).forEachNamed ([this, &values] (const juce::String& id, double value)
    {
        for (size_t i = 0; i < trackedParameterIds.size(); ++i)
            if (auto* parameter = trackedParameters[i]; parameter != nullptr && id == trackedParameterIds[i])
                values[i] = juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 ((float) value));
    });
    return values;
}

MorrowvaleQORAudioProcessor::TrackedValues MorrowvaleQORAudioProcessor::presetValues (const juce::String& reference) const
{
    if (presetManager == nullptr)
        return {};
    const auto tree = presetManager->readPresetFile (presetManager->findPresetFile (reference));
    return tree.isValid() ? trackedValuesIn (tree) : TrackedValues {};
}

MorrowvaleQORAudioProcessor::TrackedValues MorrowvaleQORAudioProcessor::slotValues (int slot)
{
    const auto index = slotIndex (slot);
    TrackedValues values;
    if ((int) index == activeSlot())
    {
        for (size_t i = 0; i < trackedParameters.size(); ++i)
            if (auto* parameter = trackedParameters[i])
                values[i] = juce::jlimit (0.0f, 1.0f, parameter->getValue());
        return values;
    }

    // As the blob would load: old cut-filter values mean OFF.
    auto tree = SlotTree::treeFromBinary (*slotBlobPointer (index));
    if (! tree.isValid())
        return values;
    SlotTree::applyFilterSentinelMigration (tree);
    return trackedValuesIn (tree);
}

void MorrowvaleQORAudioProcessor::takeBaselineFromNamedPreset (int slot)
{
    const auto index = slotIndex (slot);
    const auto preset = presetValues (getSlotPresetName ((int) index));
    const auto own = slotValues ((int) index);

    for (size_t i = 0; i < trackedParameters.size(); ++i)
    {
        auto* parameter = trackedParameters[i];
        const auto fallback = parameter != nullptr ? parameter->getDefaultValue() : 0.0f;
        slotBaseline[index][i].store (preset[i].value_or (own[i].value_or (fallback)));
    }
    slotHasBaseline[index].store (true);
}

double MorrowvaleQORAudioProcessor::snapToStep (double x, double step)
{
    if (! std::isfinite (x) || ! std::isfinite (step) || step <= 0.0)
        return x;
    return std::round (x / step) * step;
}

float MorrowvaleQORAudioProcessor::snapForCompare (const juce::String& id, float normalised) const
{
    const auto a = juce::jlimit (0.0f, 1.0f, normalised);
    auto* parameter = valueTreeState.getParameter (id);
    if (parameter == nullptr)
        return a;

    const auto step = compareStep (id);
    if (step <= 0.0)
        return a;

    const auto& range = parameter->getNormalisableRange();
    const auto r = (double) range.convertFrom0to1 (a);
    const auto d = juce::jlimit ((double) range.start, (double) range.end, snapToStep (r, step));
    return juce::jlimit (0.0f, 1.0f, range.convertTo0to1 ((float) d));
}

juce::String MorrowvaleQORAudioProcessor::compareText (const juce::String& id, double x) const
{
    using namespace ParamIds;
    if (id == tubeMix || id == tapeMix)
        return twoDecimals (100.0 * x);
    if (id == toneTilt || id == globalMix)
        return juce::String (juce::roundToInt (x));
    if (id == outLowCutFreq)
        return snapHpfValue ((float) x) <= 0.0f ? juce::String ("OFF") : juce::String (juce::roundToInt (x));
    if (id == outHighCutFreq)
        return snapLpfValue ((float) x) >= 20001.0f ? juce::String ("OFF") : juce::String (juce::roundToInt (x));
    if (id == clipMode || id == trafoOn)
        return juce::String (juce::roundToInt (x));
    return twoDecimals (x);
}

juce::int64 MorrowvaleQORAudioProcessor::compareKey (const juce::String& id, float realValue) const
{
    using namespace ParamIds;
    const auto x = (double) realValue;
    if (! std::isfinite (x))
        return notANumberKey;
    if (id == tubeMix || id == tapeMix)
        return twoDecimalsKey (100.0 * x);   // 100·x is exact too, and so is 100·(100·x)
    if (id == toneTilt || id == globalMix || id == clipMode || id == trafoOn)
        return juce::roundToInt (x);
    if (id == outLowCutFreq)
        return snapHpfValue (realValue) <= 0.0f ? offKey : juce::roundToInt (x);
    if (id == outHighCutFreq)
        return snapLpfValue (realValue) >= 20001.0f ? offKey : juce::roundToInt (x);
    return twoDecimalsKey (x);
}

// Runs on whatever thread moved a parameter, the audio thread among them:
// no strings, no locks, no system calls.
bool MorrowvaleQORAudioProcessor::valuesEqualAsText (const juce::String& id, float a, float b) const
{
    auto* parameter = valueTreeState.getParameter (id);
    if (parameter == nullptr)
        return std::abs (a - b) <= 1.0e-6f;

    const auto& range = parameter->getNormalisableRange();
    return compareKey (id, range.convertFrom0to1 (a)) == compareKey (id, range.convertFrom0to1 (b));
}

// Any thread may ask for the editor to be told, the audio thread among them,
// and there it may only raise a flag: posting a message takes a lock and
// writes to a pipe, and even asking which thread this is takes a lock. The
// poll timer on the message thread picks the flag up, so a burst of requests
// from any threads becomes one change message.
void MorrowvaleQORAudioProcessor::requestUiUpdate()
{
    notifyPending.store (true);
}

void MorrowvaleQORAudioProcessor::handleAsyncUpdate()
{
    if (notifyPending.exchange (false))
        sendChangeMessage();
}

void MorrowvaleQORAudioProcessor::timerCallback()
{
    if (notifyPending.load())
        handleAsyncUpdate();
}

void MorrowvaleQORAudioProcessor::clearDirtySuppression()
{
    suppressUntil.store (0);
}

void MorrowvaleQORAudioProcessor::suppressDirtyTracking()
{
    // Raised, never lowered: a window that already reaches further stays.
    const auto until = MillisecondCounter::deadlineAfter (juce::Time::getMillisecondCounter(), suppressionMs);
    auto current = suppressUntil.load();
    while ((current == 0 || MillisecondCounter::isBefore (current, until))
           && ! suppressUntil.compare_exchange_weak (current, until))
    {
    }
}

void MorrowvaleQORAudioProcessor::holdDirtyTrackingWhileSlotsChange()
{
    // A judgement that began just before the suppression could otherwise
    // store a flag judged against the slot that was active before, after the
    // operation has rewritten it. Both atomics are sequentially consistent:
    // a judgement either sees the suppression or is waited for, and the wait
    // lasts one judgement at most.
    suppressUntil.store (MillisecondCounter::deadlineAfter (juce::Time::getMillisecondCounter(), 60000u));
    while (dirtyJudgementsInFlight.load() != 0)
        std::this_thread::yield();
}

bool MorrowvaleQORAudioProcessor::isDirtyTrackingSuppressed() const
{
    return MillisecondCounter::isPending (juce::Time::getMillisecondCounter(), suppressUntil.load());
}
