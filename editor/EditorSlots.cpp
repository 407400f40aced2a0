#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "editor/StateClipboard.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/PresetReference.h"
#include "ui/KelStateMenu.h"
#include "ui/WindowCallout.h"

//==============================================================================
// A/B slot mirrors.

// The processor keeps every slot's baseline and flag; the window only takes
// them over, whatever it held before. A baseline is never taken from what
// is live here: for the slot that is not active, that is the other slot's.
void MorrowvaleQORAudioProcessorEditor::refreshSlotState (int slot)
{
    if (slot < 0 || slot > 1)
        return;

    auto& mirror = slotMirror[(size_t) slot];
    if (mirror.name.trim().isEmpty())
    {
        if (! presetListBuilt)
            rebuildPresetList();
        mirror.name = findDefaultPresetEntry (presetEntries).trim();
        if (mirror.name.isEmpty())
            mirror.name = PresetReference::defaultReference();
        audioProcessor.setSlotPresetName (slot, mirror.name);
    }

    audioProcessor.ensureBaseline (slot);
    takeSlotFlags ((size_t) slot, true);
    updatePresetDisplay();
}

void MorrowvaleQORAudioProcessorEditor::syncSlotFromProcessor (int slot)
{
    const auto index = (size_t) juce::jlimit (0, 1, slot);
    slotMirror[index].name = audioProcessor.getSlotPresetName ((int) index);
    takeSlotFlags (index, true);
    updatePresetDisplay();
}

void MorrowvaleQORAudioProcessorEditor::takeSlotFlags (size_t slot, bool withDirty)
{
    auto& mirror = slotMirror[slot];
    if (withDirty)
        mirror.dirty.store (audioProcessor.slotDirty[slot].load());
    mirror.hasBaseline.store (audioProcessor.slotHasBaseline[slot].load());
    for (size_t i = 0; i < mirror.baselines.size(); ++i)
        mirror.baselines[i] = audioProcessor.slotBaseline[slot][i].load();
}

//==============================================================================
// The A/B switch: the processor's switch, then the highlights and the
// mirrors of the slot that is now active. Clicking the active slot's button
// switches nothing but still refreshes the highlights and the display.

void MorrowvaleQORAudioProcessorEditor::switchToSlot (int slot)
{
    // A dialog's answer acts on the slot it was asked about: no switch while
    // one is open, whichever key or click asks for it.
    if (isDialogOpen())
        return;
    applySlotSwitch (slot);
}

void MorrowvaleQORAudioProcessorEditor::applySlotSwitch (int slot)
{
    const auto toA = juce::jlimit (0, 1, slot) == 0;

    // The parameters jump to the other slot's values; those changes are not
    // the user's edits.
    ignoreDirtyChangesFor (60);

    if (toA)
        audioProcessor.switchToSlotA();
    else
        audioProcessor.switchToSlotB();

    slotAButton.setHighlighted (toA);
    slotBButton.setHighlighted (! toA);
    refreshSlotState (audioProcessor.activeSlot());
    updatePresetDisplay();
}

//==============================================================================
// The state menu of a slot button, in a callout over the window.

void MorrowvaleQORAudioProcessorEditor::showStateMenu (int slot, juce::Component& button)
{
    if (isClosing || isDialogOpen())
        return;

    slot = juce::jlimit (0, 1, slot);
    const auto other = 1 - slot;

    // Also a callout that is already hidden but not yet deleted: it must stop
    // reporting to this window before the pointer to it is replaced.
    if (stateMenuCallout != nullptr)
        closeStateMenu();

    if (presetCallout != nullptr)
    {
        closePresetMenu();
        presetCallout = nullptr;
    }

    const juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
    auto menu = std::make_unique<KelDialog::KelStateMenu> (
        slot == 0 ? "Copy A to B" : "Copy B to A", clipboardHoldsSlotState(),
        [safeThis, slot, other]
        {
            if (auto* editor = safeThis.getComponent())
                if (editor->audioProcessor.copySlot (slot, other))
                {
                    editor->syncSlotFromProcessor (other);
                    editor->flashStateCopy (other);
                }
        },
        [safeThis, slot]
        {
            if (auto* editor = safeThis.getComponent())
                if (editor->copySlotToClipboard (slot))
                    editor->flashStateCopy (slot);
        },
        [safeThis, slot]
        {
            if (auto* editor = safeThis.getComponent())
                if (editor->pasteSlotFromClipboard (slot))
                    editor->flashStateCopy (slot);
        },
        [safeThis, slot]
        {
            if (auto* editor = safeThis.getComponent())
                if (editor->audioProcessor.resetSlotToDefault (slot))
                {
                    editor->syncSlotFromProcessor (slot);
                    editor->flashStateCopy (slot);
                }
        },
        [safeThis]
        {
            if (auto* editor = safeThis.getComponent())
                editor->closeStateMenu();
        });
    menu->setSize (160, 128);

    const auto target = getLocalArea (&button, button.getLocalBounds()).translated (0, -12);
    auto& box = KelDialog::launchWindowCallout (std::move (menu), target, *this);
    if (calloutLookAndFeel != nullptr && &box.getLookAndFeel() != calloutLookAndFeel.get())
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    box.addComponentListener (this);

    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().animateComponent (&box, box.getBounds(), 1.0f, 150, false, 1.0, 1.0);
    stateMenuCallout = &box;
    raiseOverlays();
}

// Any thread; the work happens on the message thread.
void MorrowvaleQORAudioProcessorEditor::closeStateMenu()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr)
        return;

    if (! messageManager->isThisTheMessageThread())
    {
        if (! isClosing)
        {
            const juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
            juce::MessageManager::callAsync ([safeThis]
            {
                if (auto* editor = safeThis.getComponent())
                    editor->closeStateMenu();
            });
        }
        return;
    }

    if (auto* box = stateMenuCallout.getComponent())
    {
        auto& desktopAnimator = juce::Desktop::getInstance().getAnimator();
        desktopAnimator.cancelAnimation (box, false);
        box->removeComponentListener (this);
        box->setInterceptsMouseClicks (false, false);

        if (isClosing)
        {
            box->setLookAndFeel (nullptr);
            box->dismiss();
        }
        else
        {
            if (box->isShowing())
                desktopAnimator.fadeOut (box, 150);
            box->setVisible (false);

            const juce::Component::SafePointer<juce::CallOutBox> safeBox (box);
            juce::Timer::callAfterDelay (150, [safeBox]
            {
                if (auto* hidden = safeBox.getComponent())
                {
                    hidden->setLookAndFeel (nullptr);
                    hidden->dismiss();
                }
            });
        }
    }
    stateMenuCallout = nullptr;
}

//==============================================================================
// The process-wide state clipboard.

bool MorrowvaleQORAudioProcessorEditor::clipboardHoldsSlotState() const
{
    const auto contents = getStateClipboard().copyContents();
    return ! contents.blob.isEmpty() && audioProcessor.isParameterStateBlob (contents.blob);
}

bool MorrowvaleQORAudioProcessorEditor::copySlotToClipboard (int slot)
{
    slot = juce::jlimit (0, 1, slot);

    // Taken before the clipboard's lock: for the active slot this captures
    // the live state, under the parameter tree's lock.
    juce::MemoryBlock blob;
    if (! audioProcessor.getSlotBlob (slot, blob))
        return false;

    auto& clipboard = getStateClipboard();
    const juce::ScopedLock lock (clipboard.clipboardLock);
    clipboard.blob = std::move (blob);
    const auto name = audioProcessor.getSlotPresetName (slot);
    clipboard.presetName = name.trim().isNotEmpty() ? name : PresetReference::defaultReference();
    clipboard.dirty = audioProcessor.slotDirty[(size_t) slot].load();
    clipboard.hasBaseline = audioProcessor.slotHasBaseline[(size_t) slot].load();
    audioProcessor.getSlotBaseline (slot, clipboard.baseline);
    return true;
}

// Works on a copy: another window may copy into the clipboard meanwhile, and
// what it holds is checked again here, whatever the menu showed.
bool MorrowvaleQORAudioProcessorEditor::pasteSlotFromClipboard (int slot)
{
    slot = juce::jlimit (0, 1, slot);
    const auto contents = getStateClipboard().copyContents();

    if (contents.blob.isEmpty() || ! audioProcessor.isParameterStateBlob (contents.blob))
        return false;
    if (! audioProcessor.storeBlobInSlot (slot, contents.blob))
        return false;

    audioProcessor.setSlotMeta (slot, contents.presetName.isNotEmpty() ? contents.presetName : PresetReference::defaultReference(),
                                contents.dirty, contents.hasBaseline, contents.baseline);
    // The copy may be older than the preset it names, saved over since (copy,
    // tweak, save, paste to compare): the slot is compared with that preset
    // as it is now, as after a save or a restore.
    audioProcessor.rejudgeSlot (slot);
    syncSlotFromProcessor (slot);
    return true;
}

// Two red pulses over the slot button that received a state.
void MorrowvaleQORAudioProcessorEditor::flashStateCopy (int slot)
{
    flashButton (slot == 0 ? static_cast<juce::Component&> (slotAButton) : slotBButton, 0.4f);

    auto& flash = buttonFlashOverlay;
    flash.fillColour = juce::Colour::fromString ("FFb84444");
    flash.flashesLeft = 2;
    flash.repaint();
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
