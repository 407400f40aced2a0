#include "engine/CutFilterRanges.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/ParameterRows.h"
#include "state/PresetManager.h"
#include "state/PresetPaths.h"
#include "state/SlotTree.h"

#include <algorithm>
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

    // Every instance of the plug-in in this process (the tracks of one host
    // share it), so that a preset saved in one re-judges the slots of all
    // that name it.
    struct Instances
    {
        juce::CriticalSection lock;
        std::vector<MorrowvaleQORAudioProcessor*> all;
    };

    Instances& instances()
    {
        static Instances shared;
        return shared;
    }

    bool sameFile (const juce::File& a, const juce::File& b)
    {
        if (a == juce::File() || b == juce::File())
            return false;
        if (a == b)
            return true;
        const auto real = PresetPaths::realLocation (a);
        return real != juce::File() && real == PresetPaths::realLocation (b);
    }
}

void MorrowvaleQORAudioProcessor::registerInstance (MorrowvaleQORAudioProcessor& processor)
{
    auto& shared = instances();
    const juce::ScopedLock lock (shared.lock);
    shared.all.push_back (&processor);
}

void MorrowvaleQORAudioProcessor::unregisterInstance (MorrowvaleQORAudioProcessor& processor)
{
    auto& shared = instances();
    const juce::ScopedLock lock (shared.lock);
    shared.all.erase (std::remove (shared.all.begin(), shared.all.end(), &processor), shared.all.end());
}

// Under the list's lock, so no instance goes while it is being told; an
// instance takes only its own locks meanwhile, never the list's.
void MorrowvaleQORAudioProcessor::presetFileWritten (const juce::File& file)
{
    auto& shared = instances();
    const juce::ScopedLock lock (shared.lock);
    for (auto* processor : shared.all)
        processor->rejudgeSlotsNaming (file);
}

// The slots naming the file are found while it is still there to be found
// (a name is matched with a file by what the file system finds for it),
// and marked once it has gone. `remove` takes no lock of an instance.
bool MorrowvaleQORAudioProcessor::removePresetFileAndMarkSlots (const juce::File& file, const std::function<bool()>& remove)
{
    auto& shared = instances();
    const juce::ScopedLock lock (shared.lock);

    std::vector<std::pair<MorrowvaleQORAudioProcessor*, std::array<bool, 2>>> naming;
    for (auto* processor : shared.all)
        naming.emplace_back (processor, processor->slotsNaming (file));

    if (remove == nullptr || ! remove())
        return false;

    for (auto& [processor, slots] : naming)
    {
        const juce::ScopedLock operation (processor->slotOperationLock);
        for (size_t slot = 0; slot < slots.size(); ++slot)
        {
            if (slots[slot])
            {
                processor->slotPresetGone[slot].store (true);
                processor->updateDirtyFlag ((int) slot);
            }
        }
    }
    return true;
}

std::array<bool, 2> MorrowvaleQORAudioProcessor::slotsNaming (const juce::File& file) const
{
    std::array<bool, 2> naming { false, false };
    if (presetManager != nullptr)
        for (size_t slot = 0; slot < naming.size(); ++slot)
            naming[slot] = sameFile (presetManager->findNamedPresetFile (getSlotPresetName ((int) slot)), file);
    return naming;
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
    bool dirty = slotPresetGone[index].load();
    if (! dirty && ! slotHasBaseline[index].load())
    {
        slotDirty[index].store (false);
        return;
    }

    for (size_t i = 0; i < trackedParameters.size() && ! dirty; ++i)
        if (auto* parameter = trackedParameters[i]; parameter != nullptr && counts (index, i))
            dirty = ! readsAsBaseline (index, i, parameter->getValue());

    if (slotDirty[index].exchange (dirty) != dirty)
        requestUiUpdate();
}

bool MorrowvaleQORAudioProcessor::readsAsBaseline (size_t slot, size_t tracked, float normalised) const
{
    const auto& id = trackedParameterIds[tracked];
    return valuesEqualAsText (id, snapForCompare (id, normalised), snapForCompare (id, slotBaseline[slot][tracked].load()));
}

// A parameter the slot's preset does not name is whatever loading that
// preset left it at, so no value of it differs from the preset.
bool MorrowvaleQORAudioProcessor::counts (size_t slot, size_t tracked) const
{
    return ((slotComparedParameters[slot].load() >> tracked) & 1u) != 0;
}

juce::uint32 MorrowvaleQORAudioProcessor::PresetEffect::compared() const
{
    if (! read || ! namesAny)
        return allTrackedParameters;
    juce::uint32 named = 0;
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i].has_value())
            named |= 1u << i;
    return named;
}

void MorrowvaleQORAudioProcessor::judgeSlot (int slot)
{
    const auto index = slotIndex (slot);
    if ((int) index == activeSlot() || ! slotHasBaseline[index].load() || slotPresetGone[index].load())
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
            dirty = dirty || (counts (index, i) && ! readsAsBaseline (index, i, *values[i]));
        }
    }

    if (named && slotDirty[index].exchange (dirty) != dirty)
        requestUiUpdate();
}

void MorrowvaleQORAudioProcessor::captureBaseline (int slot)
{
    const auto index = slotIndex (slot);
    // Read before the hold: judgements wait for no file.
    const auto preset = presetEffect (getSlotPresetName ((int) index));
    const DirtyTrackingHold hold (*this, DirtyTrackingHold::Wait::no);

    for (size_t i = 0; i < trackedParameters.size(); ++i)
    {
        auto* parameter = trackedParameters[i];
        slotBaseline[index][i].store (parameter != nullptr ? juce::jlimit (0.0f, 1.0f, parameter->getValue()) : 0.0f);
    }
    slotComparedParameters[index].store (preset.compared());
    if (preset.read)
        slotPresetGone[index].store (false);
    slotHasBaseline[index].store (true);
    slotDirty[index].store (false);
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

MorrowvaleQORAudioProcessor::PresetEffect MorrowvaleQORAudioProcessor::presetEffect (const juce::String& reference) const
{
    PresetEffect effect;
    if (presetManager == nullptr)
        return effect;
    const auto tree = presetManager->readPresetFile (presetManager->findNamedPresetFile (reference));
    if (! tree.isValid())
        return effect;
    effect.read = true;
    effect.namesAny = ParameterRows (tree, valueTreeState).namesAny();
    effect.values = trackedValuesIn (tree);
    return effect;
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

bool MorrowvaleQORAudioProcessor::takeBaselineFromNamedPreset (int slot, bool keepUnlessRead)
{
    const auto index = slotIndex (slot);
    const auto preset = presetEffect (getSlotPresetName ((int) index));
    if (keepUnlessRead && ! preset.read)
        return false;
    const auto own = slotValues ((int) index);
    // Loading a preset that names no parameter puts every one at its default.
    const auto resetsAll = preset.read && ! preset.namesAny;

    for (size_t i = 0; i < trackedParameters.size(); ++i)
    {
        auto* parameter = trackedParameters[i];
        const auto fallback = parameter != nullptr ? parameter->getDefaultValue() : 0.0f;
        slotBaseline[index][i].store (preset.values[i].value_or (resetsAll ? fallback : own[i].value_or (fallback)));
    }
    slotComparedParameters[index].store (preset.compared());
    // A file of that name is there again (saved anew): the slot is compared with it.
    if (preset.read)
        slotPresetGone[index].store (false);
    slotHasBaseline[index].store (true);
    return preset.read;
}

void MorrowvaleQORAudioProcessor::rejudgeSlotsNaming (const juce::File& file)
{
    const juce::ScopedLock operation (slotOperationLock);
    if (presetManager == nullptr)
        return;

    const auto naming = file != juce::File() ? slotsNaming (file) : std::array<bool, 2> { true, true };
    for (int slot = 0; slot < 2; ++slot)
        if (naming[(size_t) slot])
            rejudgeSlot (slot);
}

void MorrowvaleQORAudioProcessor::rejudgeSlot (int slot)
{
    const juce::ScopedLock operation (slotOperationLock);
    bool taken = false;
    {
        const DirtyTrackingHold hold (*this);
        taken = takeBaselineFromNamedPreset (slot, true);
    }
    if (taken)
        judgeSlot (slot);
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
// poll timer on the message thread picks the flag up while an editor is
// open, so a burst of requests from any threads becomes one change message;
// with no editor there is no one to tell, and an editor reads the slots
// afresh as it opens.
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

// The parameter tree's timer, which copies parameter changes into its state
// tree, runs with the poll, as it always did while a window was open.
void MorrowvaleQORAudioProcessor::editorOpened()
{
    if (openEditors++ == 0)
    {
        startTimer (uiPollIntervalMs);
        valueTreeState.setStateUpdateTimerRunning (true);
    }
}

void MorrowvaleQORAudioProcessor::editorClosed()
{
    if (openEditors > 0 && --openEditors == 0)
    {
        stopTimer();
        valueTreeState.setStateUpdateTimerRunning (false);
    }
}

MorrowvaleQORAudioProcessor::DirtyTrackingHold::DirtyTrackingHold (MorrowvaleQORAudioProcessor& processor, Wait wait)
    : holds (processor.dirtyTrackingHolds)
{
    // A judgement that began just before the hold could otherwise store a
    // flag judged against the slot that was active before, after the
    // operation has rewritten it. Both atomics are sequentially consistent:
    // a judgement either sees the hold or is waited for, and the wait lasts
    // one judgement at most.
    holds.fetch_add (1);
    if (wait == Wait::forJudgementsUnderWay)
        while (processor.dirtyJudgementsInFlight.load() != 0)
            std::this_thread::yield();
}

MorrowvaleQORAudioProcessor::DirtyTrackingHold::~DirtyTrackingHold()
{
    holds.fetch_sub (1);
}

bool MorrowvaleQORAudioProcessor::isDirtyTrackingSuppressed() const
{
    return dirtyTrackingHolds.load() > 0;
}
