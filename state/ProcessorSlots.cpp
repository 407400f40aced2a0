#include "engine/MorrowvaleQORAudioProcessor.h"

#include "state/ParameterRows.h"
#include "state/PresetManager.h"
#include "state/SlotTree.h"

juce::String MorrowvaleQORAudioProcessor::getSlotPresetName (int slot) const
{
    const juce::ScopedLock lock (slotNamesLock);
    return slotPresetName[slotIndex (slot)];
}

void MorrowvaleQORAudioProcessor::setSlotPresetName (int slot, const juce::String& name)
{
    const auto index = slotIndex (slot);
    {
        const juce::ScopedLock lock (slotNamesLock);
        slotPresetName[index] = name;
    }
    // A slot given a name names that preset from now on: what another one
    // named or lost no longer counts, until its baseline is taken from it.
    slotComparedParameters[index].store (allTrackedParameters);
    slotPresetGone[index].store (false);
}

void MorrowvaleQORAudioProcessor::captureLiveStateInto (juce::MemoryBlock& blob)
{
    auto copy = valueTreeState.copyState();
    SlotTree::stripBypass (copy);
    SlotTree::stateToBinary (copy, blob);
}

bool MorrowvaleQORAudioProcessor::isParameterStateBlob (const juce::MemoryBlock& blob) const
{
    const auto tree = SlotTree::treeFromBinary (blob);
    return tree.isValid() && tree.getType() == valueTreeState.state.getType();
}

bool MorrowvaleQORAudioProcessor::loadBlobKeepingBypass (const juce::MemoryBlock& blob)
{
    auto tree = SlotTree::treeFromBinary (blob);
    // A tree of another type would become the live state's type and cut every
    // parameter off from its state; refuse it.
    if (! tree.isValid() || tree.getType() != valueTreeState.state.getType())
        return false;

    SlotTree::applyFilterSentinelMigration (tree);
    ParameterRows rows (tree, valueTreeState);
    rows.holdLiveValue (ParamIds::bypassOn);
    valueTreeState.replaceState (rows.reduced (ParameterRows::Unnamed::keepsItsValue));
    requestUiUpdate();
    return true;
}

MorrowvaleQORAudioProcessor::SlotBlob MorrowvaleQORAudioProcessor::slotBlobPointer (size_t index) const
{
    const juce::SpinLock::ScopedLockType lock (slotBlobLock);
    return slotBlob[index];
}

void MorrowvaleQORAudioProcessor::replaceSlotBlob (size_t index, juce::MemoryBlock&& blob)
{
    auto next = std::make_shared<const juce::MemoryBlock> (std::move (blob));
    {
        const juce::SpinLock::ScopedLockType lock (slotBlobLock);
        slotBlob[index].swap (next);
    }
    // The old blob is released here, outside the lock.
}

bool MorrowvaleQORAudioProcessor::getSlotBlob (int slot, juce::MemoryBlock& out)
{
    // Under the operation lock: a switch in progress on another thread can
    // never hand out the live state as the slot it is leaving or entering.
    const juce::ScopedLock operation (slotOperationLock);
    const auto index = slotIndex (slot);
    if ((int) index == activeSlot())
        captureLiveStateInto (out);
    else
        out = *slotBlobPointer (index);
    return ! out.isEmpty() && isParameterStateBlob (out);
}

void MorrowvaleQORAudioProcessor::getSlotBaseline (int slot, std::vector<float>& out) const
{
    const auto& baseline = slotBaseline[slotIndex (slot)];
    out.resize (baseline.size());
    for (size_t i = 0; i < baseline.size(); ++i)
        out[i] = baseline[i].load();
}

bool MorrowvaleQORAudioProcessor::storeBlobInSlot (int slot, const juce::MemoryBlock& blob)
{
    const juce::ScopedLock operation (slotOperationLock);
    const auto index = slotIndex (slot);
    if (! isParameterStateBlob (blob))
        return false;

    const auto tree = SlotTree::reducedSlot (SlotTree::treeFromBinary (blob), valueTreeState);
    juce::MemoryBlock clean;
    if (! SlotTree::stateToBinary (tree, clean))
        return false;

    replaceSlotBlob (index, juce::MemoryBlock (clean));

    if ((int) index != activeSlot())
        return true;
    return loadBlobKeepingBypass (clean);
}

bool MorrowvaleQORAudioProcessor::presetReferenceExists (const juce::String& reference) const
{
    return presetManager != nullptr && presetManager->findNamedPresetFile (reference).existsAsFile();
}

juce::String MorrowvaleQORAudioProcessor::checkedSlotName (const juce::String& name, bool& replaced) const
{
    // A name longer than any reference is never looked up, however it is
    // padded: it is text a project or another window hands over.
    const auto fallback = [this, &replaced]
    {
        replaced = true;
        return presetReferenceExists (defaultPresetReference()) ? defaultPresetReference() : juce::String ("Default");
    };
    replaced = false;
    if (name.length() > maxSlotNameLength)
        return fallback();

    // A name found only by a looser reading (another letter case, say) takes
    // the spelling of the file it finds: it loads, is deleted and is compared
    // with that file alone. Never a name that loads nothing while its mark
    // compares with a look-alike.
    const auto given = name.trim().isEmpty() ? defaultPresetReference() : name;
    bool renamed = false;
    const auto named = presetManager != nullptr ? presetManager->slotNameFor (given, &renamed) : juce::String();
    if (named.isEmpty())
        return fallback();
    replaced = renamed;
    return named;
}

float MorrowvaleQORAudioProcessor::checkedBaselineValue (float value)
{
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
}

void MorrowvaleQORAudioProcessor::setSlotMeta (int slot, const juce::String& name, bool dirty, bool hasBaseline,
                                               const std::vector<float>& values)
{
    const juce::ScopedLock operation (slotOperationLock);
    const auto index = slotIndex (slot);
    bool replaced = false;
    const auto checkedName = checkedSlotName (name, replaced);

    {
        // Judgements on other threads wait until the baseline is whole.
        const DirtyTrackingHold hold (*this);
        setSlotPresetName ((int) index, checkedName);
        slotDirty[index].store (dirty);
        slotHasBaseline[index].store (hasBaseline);
        for (size_t i = 0; i < slotBaseline[index].size(); ++i)
            slotBaseline[index][i].store (checkedBaselineValue (i < values.size() ? values[i] : 0.0f));

        // The slot names a preset from now on, so it is compared with one: a
        // slot handed over without a baseline (reset and never made active in
        // an older version) is compared with the preset it names, and so is
        // one whose preset is gone or spelled otherwise now: the baseline it
        // brings is that preset's, not the one's it names now. A baseline
        // handed over counts where that preset names a parameter.
        if (! hasBaseline || replaced)
            takeBaselineFromNamedPreset ((int) index);
        else
            slotComparedParameters[index].store (presetEffect (checkedName).compared());
    }
    judgeSlot ((int) index);
    requestUiUpdate();
}

bool MorrowvaleQORAudioProcessor::copySlot (int from, int to)
{
    const juce::ScopedLock operation (slotOperationLock);
    const auto source = (int) slotIndex (from);
    const auto target = (int) slotIndex (to);
    if (source == target)
        return true;

    juce::MemoryBlock blob;
    if (! getSlotBlob (source, blob))
        return false;

    std::vector<float> values;
    getSlotBaseline (source, values);
    if (! storeBlobInSlot (target, blob))
        return false;

    setSlotMeta (target, getSlotPresetName (source), slotDirty[(size_t) source].load(),
                 slotHasBaseline[(size_t) source].load(), values);
    return true;
}

bool MorrowvaleQORAudioProcessor::resetSlotToDefault (int slot)
{
    const juce::ScopedLock operation (slotOperationLock);
    const auto index = slotIndex (slot);

    auto tree = valueTreeState.copyState();
    for (auto param : tree)
    {
        if (auto* p = valueTreeState.getParameter (param["id"].toString()))
        {
            const auto& range = p->getNormalisableRange();
            const auto d = juce::jlimit (0.0f, 1.0f, p->getDefaultValue());
            param.setProperty ("value", range.snapToLegalValue (range.convertFrom0to1 (d)), nullptr);
        }
    }
    SlotTree::stripBypass (tree);

    juce::MemoryBlock blob;
    if (! SlotTree::stateToBinary (tree, blob) || ! storeBlobInSlot ((int) index, blob))
        return false;

    // Active or not, the slot now names the default preset and is compared
    // with it.
    {
        const DirtyTrackingHold hold (*this);
        setSlotPresetName ((int) index, defaultPresetReference());
        takeBaselineFromNamedPreset ((int) index);
        slotDirty[index].store (false);
    }
    judgeSlot ((int) index);
    requestUiUpdate();
    return true;
}

void MorrowvaleQORAudioProcessor::switchToSlotA() { switchToSlot (0); }
void MorrowvaleQORAudioProcessor::switchToSlotB() { switchToSlot (1); }

void MorrowvaleQORAudioProcessor::switchToSlot (int target)
{
    const juce::ScopedLock operation (slotOperationLock);
    if (activeSlot() == target)
        return;

    // The live state is captured and encoded outside the spin lock; the
    // operation lock keeps every other whole-slot operation out meanwhile.
    juce::MemoryBlock leaving;
    captureLiveStateInto (leaving);
    replaceSlotBlob ((size_t) (1 - target), std::move (leaving));
    const auto incoming = slotBlobPointer ((size_t) target);

    // While the target's settings load, isStateA still names the slot being
    // left: keep the parameter listeners from judging that slot's dirty flag
    // against settings that are no longer its own.
    {
        const DirtyTrackingHold hold (*this);
        if (! incoming->isEmpty())
            loadBlobKeepingBypass (*incoming);
        isStateA.store (target == 0);
        ensureBaseline (target);
        updateDirtyFlag (target);
    }
    requestUiUpdate();
}

void MorrowvaleQORAudioProcessor::fillEmptyInactiveSlotOnce()
{
    const juce::ScopedLock operation (slotOperationLock);
    if (stateRestored.load())
        return;

    const auto inactive = (size_t) (1 - activeSlot());
    if (slotBlobPointer (inactive)->isEmpty())
    {
        juce::MemoryBlock live;
        captureLiveStateInto (live);
        replaceSlotBlob (inactive, std::move (live));
        // It keeps the preset it names, and with it its baseline: the
        // settings it now holds are judged against that.
        judgeSlot ((int) inactive);
    }
    stateRestored.store (true);
}
