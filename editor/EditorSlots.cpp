#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "engine/MorrowvaleQORAudioProcessor.h"

//==============================================================================
// A/B slot mirrors.

void MorrowvaleQORAudioProcessorEditor::refreshSlotState (int slot)
{
    if (slot < 0 || slot > 1)
        return;

    auto& mirror = slotMirror[(size_t) slot];
    if (mirror.hasBaseline.load())
    {
        updatePresetDisplay();
        return;
    }

    if (mirror.name.trim().isEmpty())
    {
        if (! presetListBuilt)
            rebuildPresetList();
        mirror.name = findDefaultPresetEntry (presetEntries).trim();
        if (mirror.name.isEmpty())
            mirror.name = "Factory/Default";
        audioProcessor.setSlotPresetName (slot, mirror.name);
    }

    if (! audioProcessor.slotHasBaseline[(size_t) slot].load())
        audioProcessor.captureBaseline (slot);

    for (size_t i = 0; i < mirror.baselines.size(); ++i)
        mirror.baselines[i] = audioProcessor.slotBaseline[(size_t) slot][i].load();
    mirror.dirty.store (audioProcessor.slotDirty[(size_t) slot].load());
    mirror.hasBaseline.store (audioProcessor.slotHasBaseline[(size_t) slot].load());
    updatePresetDisplay();
}

void MorrowvaleQORAudioProcessorEditor::syncSlotFromProcessor (int slot)
{
    const auto index = (size_t) juce::jlimit (0, 1, slot);
    auto& mirror = slotMirror[index];
    mirror.name = audioProcessor.getSlotPresetName ((int) index);
    mirror.dirty.store (audioProcessor.slotDirty[index].load());
    mirror.hasBaseline.store (audioProcessor.slotHasBaseline[index].load());
    for (size_t i = 0; i < mirror.baselines.size(); ++i)
        mirror.baselines[i] = audioProcessor.slotBaseline[index][i].load();
    updatePresetDisplay();
}

//==============================================================================
// The A/B switch: the processor's switch, then the highlights and the
// mirrors of the slot that is now active.
void MorrowvaleQORAudioProcessorEditor::switchToSlot (int) {}

void MorrowvaleQORAudioProcessorEditor::flashStateCopy (int) {}

void MorrowvaleQORAudioProcessorEditor::showStateMenu (int, juce::Component&) {}

void MorrowvaleQORAudioProcessorEditor::closeStateMenu()
{
    if (auto* box = stateMenuCallout.getComponent())
    {
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        box->dismiss();
    }
    stateMenuCallout = nullptr;
}

//==============================================================================
// Teardown helpers.

void MorrowvaleQORAudioProcessorEditor::cancelOwnDesktopAnimations()
{
    auto& shared = juce::Desktop::getInstance().getAnimator();
    for (auto* box : { presetCallout.getComponent(), stateMenuCallout.getComponent() })
        if (box != nullptr)
            shared.cancelAnimation (box, true);
}

// A callout box that is still fading out after it was dismissed keeps the
// look-and-feel it was given; hand it back to the default one before that
// object goes, wherever the box now lives.
void MorrowvaleQORAudioProcessorEditor::releaseCalloutLookAndFeel()
{
    auto* laf = calloutLookAndFeel.get();
    if (laf == nullptr)
        return;

    auto release = [laf] (juce::Component* c)
    {
        if (c != nullptr && &c->getLookAndFeel() == laf)
            c->setLookAndFeel (nullptr);
    };

    for (auto* child : getChildren())
        release (child);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        release (desktop.getComponent (i));
}
