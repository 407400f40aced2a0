#include "engine/MorrowvaleQORAudioProcessor.h"

#include "state/HostStateFormat.h"
#include "state/ParameterRows.h"
#include "state/SafeXml.h"
#include "state/SlotTree.h"
#include "state/StateLimits.h"

#include <optional>

// The host state: both A/B slots with their metadata, the active slot, the
// stored bypass and the shortcut setting, as one binary XML blob.
namespace
{
    juce::String flag (bool value)
    {
        return value ? "1" : "0";
    }
}

void MorrowvaleQORAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const juce::ScopedLock operation (slotOperationLock);

    namespace Format = HostStateFormat;
    juce::XmlElement root (Format::rootTag);
    root.setAttribute (Format::isStateA, flag (isStateA.load()));
    root.setAttribute (Format::uiShortcutsEnabled, flag (uiShortcutsEnabled.load()));
    auto* bypass = rawParameterValues[ParamIds::rawBypassOn];
    root.setAttribute (Format::globalBypassOn, flag (bypass != nullptr && bypass->load() > 0.5f));

    // Captured and encoded outside the spin lock; the operation lock keeps
    // switches and stores out until both slots are written.
    juce::MemoryBlock live;
    captureLiveStateInto (live);
    replaceSlotBlob ((size_t) activeSlot(), std::move (live));
    for (size_t i = 0; i < 2; ++i)
        root.createNewChildElement (Format::slotTags[i])->addTextElement (slotBlobPointer (i)->toBase64Encoding());

    root.setAttribute (Format::pluginVersion, JucePlugin_VersionString);

    auto* ui = root.createNewChildElement (Format::uiTag);
    for (size_t i = 0; i < 2; ++i)
        ui->setAttribute (Format::presetNames[i], getSlotPresetName ((int) i));
    for (size_t i = 0; i < 2; ++i)
        ui->setAttribute (Format::dirtyFlags[i], flag (slotDirty[i].load()));
    for (size_t i = 0; i < 2; ++i)
        ui->setAttribute (Format::baselineFlags[i], flag (slotHasBaseline[i].load()));
    for (size_t i = 0; i < 2; ++i)
        ui->setAttribute (Format::baselines[i], formatBaseline ((int) i));

    copyXmlToBinary (root, destData);
}

void MorrowvaleQORAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A state larger than any this plug-in writes is damaged: it is ignored
    // as a whole, as one that does not decode is.
    if (data == nullptr || sizeInBytes <= 0 || (size_t) sizeInBytes > StateLimits::hostStateBytes)
        return;

    namespace Format = HostStateFormat;
    const auto xml = SafeXml::fromBinary (data, sizeInBytes, Format::reading());
    if (xml == nullptr || ! xml->hasTagName (Format::rootTag))
        return;

    const juce::ScopedLock operation (slotOperationLock);

    // Until the restored active slot is named below, isStateA still names the
    // slot active before: keep automation on other threads from judging that
    // slot's restored dirty flag against settings that are no longer its own.
    // Held from here, as a slot switch holds it, and released once the
    // active slot's flag has been recomputed.
    std::optional<DirtyTrackingHold> hold (std::in_place, *this);

    // Decode each slot into a local block first: a forged byte count never
    // allocates, and a slot whose text does not decode keeps its blob.
    for (size_t i = 0; i < 2; ++i)
    {
        if (auto* child = xml->getChildByName (Format::slotTags[i]))
        {
            juce::MemoryBlock decoded;
            if (SlotTree::decodeBase64Blob (child->getAllSubText(), decoded, StateLimits::slotBytes))
                replaceSlotBlob (i, std::move (decoded));
        }
    }

    uiShortcutsEnabled.store (xml->getIntAttribute (Format::uiShortcutsEnabled, 1) != 0);
    const auto storedBypass = xml->getIntAttribute (Format::globalBypassOn, 0) != 0;

    for (size_t i = 0; i < 2; ++i)
    {
        auto blob = *slotBlobPointer (i);
        normaliseSlotBlob (blob);
        replaceSlotBlob (i, std::move (blob));
    }

    // Names and baselines from a host state pass the same checks as those
    // given to setSlotMeta: the state may come from anywhere.
    bool nameReplaced[2] { false, false };
    if (auto* ui = xml->getChildByName (Format::uiTag))
    {
        for (size_t i = 0; i < 2; ++i)
        {
            const auto saved = ui->getStringAttribute (Format::presetNames[i], defaultPresetReference());
            setSlotPresetName ((int) i, checkedSlotName (saved, nameReplaced[i]));
        }
        for (size_t i = 0; i < 2; ++i)
        {
            slotDirty[i].store (ui->getIntAttribute (Format::dirtyFlags[i], 0) != 0);
            slotHasBaseline[i].store (ui->getIntAttribute (Format::baselineFlags[i], 0) != 0);
        }
        for (size_t i = 0; i < 2; ++i)
            parseBaseline ((int) i, ui->getStringAttribute (Format::baselines[i]));
    }

    isStateA.store (xml->getBoolAttribute (Format::isStateA, true));

    const auto active = slotBlobPointer ((size_t) activeSlot());
    if (! active->isEmpty())
        loadBlobKeepingBypass (*active);

    // A slot saved without a baseline (older versions took none until the
    // window had been opened) is compared with the preset it names, not
    // with what it held when saved, and its saved flag, judged against
    // nothing, gives way; so is a slot whose preset is gone, which names the
    // default preset now. The preset a slot still names may have been saved
    // over or edited since the project was saved: its baseline is what
    // loading that file gives now. Only a slot whose file does not load
    // keeps the saved baseline, and its saved flag unless it is active.
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto baselineFromPreset = ! slotHasBaseline[(size_t) slot].load() || nameReplaced[slot];
        const auto taken = takeBaselineFromNamedPreset (slot, ! baselineFromPreset);
        if (baselineFromPreset || taken || slot == activeSlot())
            judgeSlot (slot);
    }
    hold.reset();

    if (auto* bypass = valueTreeState.getParameter (ParamIds::bypassOn))
    {
        const auto target = storedBypass ? 1.0f : 0.0f;
        if (! juce::exactlyEqual (bypass->getValue(), target))
            bypass->setValueNotifyingHost (target);
    }
    stateRestored.store (true);
}

juce::String MorrowvaleQORAudioProcessor::formatBaseline (int slot) const
{
    juce::StringArray values;
    for (const auto& value : slotBaseline[slotIndex (slot)])
        values.add (juce::String (value.load(), 9));
    return values.joinIntoString (",");
}

void MorrowvaleQORAudioProcessor::parseBaseline (int slot, const juce::String& text)
{
    // The fields between commas, blank ones skipped, each read trimmed; only
    // the first ten that are not blank count, so the text is read no further
    // than them. (Splitting the whole text first cost the square of its
    // blank fields, which a state of any size may hold.)
    auto& baseline = slotBaseline[slotIndex (slot)];
    size_t found = 0;
    for (auto field = text.getCharPointer(); found < baseline.size() && ! field.isEmpty();)
    {
        auto end = field;
        auto blank = true;
        for (; ! end.isEmpty() && *end != ','; ++end)
            blank = blank && end.isWhitespace();
        if (! blank)
            baseline[found++].store (checkedBaselineValue (juce::String (field, end).trim().getFloatValue()));
        field = end;
        if (! field.isEmpty())
            ++field;
    }
    for (; found < baseline.size(); ++found)
        baseline[found].store (checkedBaselineValue (0.0f));
}

void MorrowvaleQORAudioProcessor::normaliseSlotBlob (juce::MemoryBlock& blob)
{
    // A slot of another type can never load: it stays as it came, within
    // the limit it was read under (written out again with its type at both
    // ends, a long type could outgrow it).
    auto tree = SlotTree::treeFromBinary (blob);
    if (! tree.isValid() || tree.getType() != valueTreeState.state.getType())
        return;

    // A parameter the slot gives no value takes its default, as in a fresh
    // instance, never what this instance happened to hold before the
    // restore: a project restores the same into any instance.
    SlotTree::applyFilterSentinelMigration (tree);
    juce::MemoryBlock clean;
    if (SlotTree::stateToBinary (SlotTree::reducedSlot (tree, valueTreeState, ParameterRows::Unnamed::takesItsDefault), clean))
        blob.swapWith (clean);
}
