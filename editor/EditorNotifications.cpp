#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "engine/MorrowvaleQORAudioProcessor.h"

// Any thread. Only atomics are touched here: the host's audio thread may be
// the caller, so no lock, no allocation, no message posting. The poll timer
// turns the flags into work on the message thread.
void MorrowvaleQORAudioProcessorEditor::parameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == ParamIds::bypassOn)
    {
        // Written before the pending flag, which publishes it.
        bypassTarget.store (newValue > 0.5f);
        bypassPending.store (true);
        return;
    }

    if (parameterID == ParamIds::trafoOn)
        trafoPending.store (true);
    else if (parameterID == ParamIds::clipMode)
        clipModePending.store (true);

    if (isIgnoringDirtyChanges())
        return;

    if (trackedIndex.find (parameterID) == trackedIndex.end())
        return;

    const auto slot = (size_t) audioProcessor.activeSlot();
    auto& mirror = slotMirror[slot];
    if (! mirror.hasBaseline.load())
        return;

    const auto dirty = audioProcessor.slotDirty[slot].load();
    if (mirror.dirty.exchange (dirty) != dirty)
        presetDisplayPending.store (true);
}

bool MorrowvaleQORAudioProcessorEditor::anyFlagPending() const
{
    return bypassPending.load() || trafoPending.load() || clipModePending.load() || presetDisplayPending.load();
}

void MorrowvaleQORAudioProcessorEditor::takePendingFlags()
{
    if (anyFlagPending())
        handleAsyncUpdate();
    if (! isClosing)
        takeFlagsHeldBack();
}

void MorrowvaleQORAudioProcessorEditor::handleAsyncUpdate()
{
    if (isClosing)
        return;

    if (bypassPending.exchange (false))
    {
        const auto target = bypassTarget.load();
        if (target != bypassOverlayShown)
        {
            bypassOverlayShown = target;
            applyBypassOverlay (target);
        }
    }

    if (clipModePending.exchange (false))
        updateClipModeButton();
    if (trafoPending.exchange (false))
        updateAdvancedButtons();
    if (presetDisplayPending.exchange (false))
        updatePresetDisplay();
}

// The veil fades from wherever it is, so a quick on-off-on never jumps.
void MorrowvaleQORAudioProcessorEditor::applyBypassOverlay (bool bypassed)
{
    auto& veil = bypassOverlay;
    if (bypassed)
    {
        veil.holdAtPeak = true;
        veil.fadeInMs = 150;
        veil.fadeOutMs = 0;
        veil.peakAlpha = 0.8f;
        veil.phaseStartAlpha = veil.getAlpha();
        veil.elapsedSeconds = 0.0f;
        veil.fadingOut = 0;
        veil.setVisible (true);
        veil.toFront (false);
        veil.startTimer (16);
    }
    else
    {
        veil.fadeOutMs = 150;
        veil.phaseStartAlpha = veil.getAlpha();
        if (! veil.isVisible() || veil.getAlpha() <= 0.001f)
        {
            veil.stopTimer();
            veil.setAlpha (0.0f);
            veil.setVisible (false);
        }
        else
        {
            veil.holdAtPeak = true;
            veil.elapsedSeconds = 0.0f;
            veil.fadingOut = 1;
            veil.startTimer (16);
        }
    }
    raiseOverlays();
}

// A restore by the host (session recall, undo) replaces both slots' names,
// flags and baselines and may switch the active slot behind the window's
// back: take all of it over again, not only the buttons.
void MorrowvaleQORAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &audioProcessor || isClosing)
        return;

    syncSlotsFromProcessor();
    raiseOverlays();
    updateClipModeButton();
    updateAdvancedButtons();
    updateShortcutsButton();
    repaint();
}

void MorrowvaleQORAudioProcessorEditor::syncSlotsFromProcessor()
{
    const auto slotA = audioProcessor.isStateA.load();
    slotAButton.setHighlighted (slotA);
    slotBButton.setHighlighted (! slotA);

    // Inside the ignore window after a slot switch or preset load the dirty
    // mirrors stay as they are, as they do for single parameter changes;
    // they are taken over once the window has passed.
    const auto takeDirty = ! isIgnoringDirtyChanges();
    for (size_t slot = 0; slot < 2; ++slot)
    {
        slotMirror[slot].name = audioProcessor.getSlotPresetName ((int) slot);
        takeSlotFlags (slot, takeDirty);
    }
    updatePresetDisplay();
}

// What the ignore window held back reaches the display once it has passed:
// the processor's flags, whatever changed in between.
void MorrowvaleQORAudioProcessorEditor::takeFlagsHeldBack()
{
    if (! dirtyHeldBack.load() || isIgnoringDirtyChanges() || ! dirtyHeldBack.exchange (false))
        return;

    for (size_t slot = 0; slot < 2; ++slot)
        slotMirror[slot].dirty.store (audioProcessor.slotDirty[slot].load());
    updatePresetDisplay();
}

void MorrowvaleQORAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    if (isClosing || dynamic_cast<juce::CallOutBox*> (&component) == nullptr)
        return;

    juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
    juce::Timer::callAfterDelay (1, [safeThis]
    {
        if (auto* editor = safeThis.getComponent())
            editor->clearMenuHoverLock();
    });
}

void MorrowvaleQORAudioProcessorEditor::componentBeingDeleted (juce::Component& component)
{
    if (isClosing)
        return;

    if (&component == presetCallout.getComponent())
        presetCallout = nullptr;
    if (&component == stateMenuCallout.getComponent())
        stateMenuCallout = nullptr;
    clearMenuHoverLock();
}

//==============================================================================
// The window off the screen.

void MorrowvaleQORAudioProcessorEditor::visibilityChanged()
{
    hostWindowView.windowChanged();
    checkStillOnScreen();
}

void MorrowvaleQORAudioProcessorEditor::parentHierarchyChanged()
{
    hostWindowView.windowChanged();
    checkStillOnScreen();
}

void MorrowvaleQORAudioProcessorEditor::checkStillOnScreen()
{
    if (isClosing)
        return;

    switch (hostWindowView.seen())
    {
        case HostWindowView::Seen::shown:
            seenOnScreen = true;
            return;

        case HostWindowView::Seen::minimised:
            // The user comes back to an open dialog with the name typed so
            // far. The menus and the knob fields close: each holds the
            // framework's modal state, which takes the next click of every
            // window of the process to close it.
            closeMenusAndFields();
            return;

        case HostWindowView::Seen::closed:
            break;
    }

    // A window never shown (built for a picture, or not yet attached) has
    // nothing of the user's open to close.
    if (! seenOnScreen)
        return;
    seenOnScreen = false;
    closeEverythingOpen();
}

// The framework keeps one modal state and one keyboard focus for the whole
// process, shared by every window of the plug-in in a host: whatever this
// window keeps open while nobody can see it would go on taking keys meant
// for another window. The knob fields go first, so the focus leaving them
// cannot commit what was typed.
void MorrowvaleQORAudioProcessorEditor::closeEverythingOpen()
{
    closeMenusAndFields();
    cancelOpenDialogs();

    if (hasKeyboardFocus (true))
        giveAwayKeyboardFocus();
}

void MorrowvaleQORAudioProcessorEditor::closeMenusAndFields()
{
    for (auto* knob : { &inputGainKnob, &toneTiltKnob, &outputGainKnob, &tubeMixKnob, &tapeMixKnob,
                        &outLowCutKnob, &globalMixKnob, &outHighCutKnob, &analogAmountKnob, &trafoDriveKnob })
        knob->removeInlineEditor();

    if (presetCallout != nullptr)
        closePresetMenu();
    closeStateMenu();
}

// Gives a menu or dialog the keyboard unless the focus already sits on it or
// inside it: taking it back would pull the caret out of a text field the
// user is typing into (for example a preset name during host automation).
void MorrowvaleQORAudioProcessorEditor::bringToFrontWithFocus (juce::Component& component)
{
    component.toFront (false);
    if (! component.hasKeyboardFocus (true))
        component.grabKeyboardFocus();
}

void MorrowvaleQORAudioProcessorEditor::raiseOverlays()
{
    if (bypassOverlay.isVisible())
        bypassOverlay.toFront (false);
    if (sidePanel.isVisible())
        sidePanel.toFront (false);
    if (advancedPanel.isVisible())
        advancedPanel.toFront (false);

    for (auto* box : { presetCallout.getComponent(), stateMenuCallout.getComponent() })
        if (box != nullptr && box->isShowing())
            bringToFrontWithFocus (*box);

    if (infoPanelClickAway.isVisible())
        infoPanelClickAway.toFront (false);
    if (infoPanel.isVisible())
    {
        infoPanel.toFront (false);
        if (infoPanelClickAway.isVisible())
            infoPanelClickAway.toBehind (&infoPanel);
    }

    if (openDialogCount.load() > 0)
        if (auto* host = activeDialogHost.getComponent())
            bringToFrontWithFocus (*host);
}

void MorrowvaleQORAudioProcessorEditor::flashButton (juce::Component& button, float peakAlpha)
{
    auto& flash = buttonFlashOverlay;
    flash.fillColour = juce::Colours::white;
    flash.repaint();

    if (auto* bar = dynamic_cast<BarButton*> (&button))
    {
        flash.cornerSize = bar->cornerSize;
        flash.roundTopLeft = bar->roundTopLeft;
        flash.roundTopRight = bar->roundTopRight;
        flash.roundBottomLeft = bar->roundBottomLeft;
        flash.roundBottomRight = bar->roundBottomRight;
    }
    else
    {
        flash.cornerSize = 12.0f;
        flash.roundTopLeft = flash.roundTopRight = flash.roundBottomLeft = flash.roundBottomRight = true;
    }

    auto* parent = button.getParentComponent() != nullptr ? button.getParentComponent() : this;
    if (flash.getParentComponent() != parent)
    {
        if (auto* old = flash.getParentComponent())
            old->removeChildComponent (&flash);
        parent->addAndMakeVisible (flash);
    }

    flash.setBounds (button.getBounds());
    flash.toFront (false);

    flash.holdAtPeak = false;
    flash.fadeInMs = 60;
    flash.fadeOutMs = 260;
    flash.peakAlpha = peakAlpha;
    flash.flashesLeft = 1;
    flash.startFlash();

    if (openDialogCount.load() >= 1)
        if (auto* host = activeDialogHost.getComponent())
            bringToFrontWithFocus (*host);
}
