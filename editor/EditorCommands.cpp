#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "editor/HostKeyForwarder.h"
#include "engine/MorrowvaleQORAudioProcessor.h"

#include <optional>

//==============================================================================
// Button clicks, commands and keyboard shortcuts. All on the message thread.

void MorrowvaleQORAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    if (button == nullptr)
        return;

    // Every bar button but the display flashes, also the toggles whose
    // action comes from their own click handler or their attachment. Not
    // before the window is shown: the attachments set their buttons (with a
    // click notification) while the window is being built.
    if (button != &presetDisplay && isVisible())
        if (auto* bar = dynamic_cast<BarButton*> (button))
            flashButton (*bar, 0.4f);

    auto openPage = [this] (const char* address)
    {
        if (openWebPage)
            openWebPage (address);
    };

    if (button == &slotAButton)
        switchToSlot (0);
    else if (button == &slotBButton)
        switchToSlot (1);
    else if (button == &prevPresetButton)
        stepPreset (-1);
    else if (button == &nextPresetButton)
        stepPreset (+1);
    else if (button == &presetDisplay)
        togglePresetMenu();
    else if (button == &manualButton)
        openPage (WebPages::manual);
    else if (button == &websiteButton)
        openPage (WebPages::website);
    else if (button == &shortcutsButton)
    {
        audioProcessor.uiShortcutsEnabled.store (! audioProcessor.uiShortcutsEnabled.load());
        updateShortcutsButton();
    }
    else if (button == &clipModeButton)
        cycleClipMode();
    else if (button == &analogStageButton)
    {
        audioProcessor.analogStageOn.store (! audioProcessor.analogStageOn.load());
        updateAdvancedButtons();
    }
    else if (button == &fastSaturatorButton)
    {
        audioProcessor.fastSaturator.store (! audioProcessor.fastSaturator.load());
        updateAdvancedButtons();
    }
}

// OFF -> SAFE -> AGGRO -> OFF, one host gesture per click so an automation
// write records a single step.
void MorrowvaleQORAudioProcessorEditor::cycleClipMode()
{
    const auto next = (clipModeIndex (ParamIds::clipMode) + 1) % 3;
    if (auto* parameter = audioProcessor.valueTreeState.getParameter (ParamIds::clipMode))
    {
        const auto normalised = parameter->convertTo0to1 ((float) juce::jlimit (0, 2, next));
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }
    updateClipModeButton();
}

void MorrowvaleQORAudioProcessorEditor::toggleParameter (const char* parameterID)
{
    if (auto* parameter = audioProcessor.valueTreeState.getParameter (parameterID))
    {
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        parameter->endChangeGesture();
    }
}

void MorrowvaleQORAudioProcessorEditor::copySlotToOther()
{
    const auto from = audioProcessor.isStateA.load() ? 0 : 1;
    const auto to = 1 - from;
    if (audioProcessor.copySlot (from, to))
    {
        syncSlotFromProcessor (to);
        flashStateCopy (to);
    }
}

// Commands run synchronously from the key handling, or later when posted;
// one that arrives after the window began closing finds half-dismantled
// controls and does nothing.
void MorrowvaleQORAudioProcessorEditor::handleCommandMessage (int commandId)
{
    if (isClosing)
        return;

    switch (static_cast<EditorCommand> (commandId))
    {
        case EditorCommand::toggleSidePanel:
            // A synchronous click: the button flashes and runs its own click
            // action, exactly as under the mouse.
            sidePanelButton.setToggleState (! sidePanelButton.getToggleState(), juce::sendNotificationSync);
            raiseOverlays();
            break;
        case EditorCommand::switchSlot:
            switchToSlot (audioProcessor.isStateA.load() ? 1 : 0);
            break;
        case EditorCommand::toggleBypass:
            toggleParameter (ParamIds::bypassOn);
            break;
        case EditorCommand::copySlotToOther:
            copySlotToOther();
            break;
        case EditorCommand::toggleTrafo:
            toggleParameter (ParamIds::trafoOn);
            break;
        case EditorCommand::togglePresetMenu:
            togglePresetMenu();
            break;
        case EditorCommand::nextPreset:
            buttonClicked (&nextPresetButton);
            break;
        case EditorCommand::previousPreset:
            buttonClicked (&prevPresetButton);
            break;
        default:
            break;
    }
}

// Keys belong to whatever the user is typing into, and to an open dialog;
// a window that is closing takes none.
bool MorrowvaleQORAudioProcessorEditor::shortcutsBlocked() const
{
    return isClosing || openDialogCount.load() > 0 || isTextEditorFocused();
}

bool MorrowvaleQORAudioProcessorEditor::isTextEditorFocused() const
{
    for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr; c = c->getParentComponent())
        if (dynamic_cast<const juce::TextEditor*> (c) != nullptr)
            return true;
    return false;
}

// The advanced panel's key works even with the shortcuts switched off. A key
// that gets here unused is the host's (its transport, its shortcuts), except
// while the user types into a field or answers a dialog: then every key is
// the field's, also one the field has no use for. Tab still moves between
// fields.
bool MorrowvaleQORAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (passKeyToOpenField (key))
        return true;

    if (shortcutsBlocked())
        return ! key.isKeyCode (juce::KeyPress::tabKey);

    const auto c = key.getTextCharacter();
    if (c == 'g' || c == 'G')
    {
        toggleAdvancedPanel();
        return true;
    }
    return HostKeyForwarder::passOn (*this);
}

// The release of a key handed on goes after it, also while a field or a
// dialog has the keyboard by now.
bool MorrowvaleQORAudioProcessorEditor::keyStateChanged (bool isKeyDown)
{
    if (! isKeyDown)
        HostKeyForwarder::passOnRelease();
    return false;
}

// Keys handed on and still held come up elsewhere once the window has lost
// the keyboard: the host gets their releases now, or it would keep them down.
void MorrowvaleQORAudioProcessorEditor::focusOfChildComponentChanged (FocusChangeType)
{
    if (! hasKeyboardFocus (true))
        HostKeyForwarder::releaseHeldKeys (*this);
    keepKeyboardInOpenDialog();
}

void MorrowvaleQORAudioProcessorEditor::focusGained (FocusChangeType)
{
    keepKeyboardInOpenDialog();
    keepKeyboardInOpenKnobField();
}

juce::TextEditor* MorrowvaleQORAudioProcessorEditor::openKnobField() const
{
    for (auto* knob : { &inputGainKnob, &toneTiltKnob, &outputGainKnob, &tubeMixKnob, &tapeMixKnob,
                        &outLowCutKnob, &globalMixKnob, &outHighCutKnob, &analogAmountKnob, &trafoDriveKnob })
        if (knob->isInlineEditing())
            if (auto* label = knob->getInlineLabel())
                if (auto* field = label->getCurrentTextEditor(); field != nullptr && field->isShowing())
                    return field;
    return nullptr;
}

// The text field that takes the keys while it is open: the open dialog's,
// else a knob's value field.
juce::TextEditor* MorrowvaleQORAudioProcessorEditor::openTextField() const
{
    if (! isDialogOpen())
        return openKnobField();

    auto* host = activeDialogHost.getComponent();
    if (host == nullptr)
        return nullptr;
    std::function<juce::TextEditor* (juce::Component&)> findField = [&findField] (juce::Component& c) -> juce::TextEditor*
    {
        for (auto* child : c.getChildren())
        {
            if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && field->isShowing())
                return field;
            if (auto* found = findField (*child))
                return found;
        }
        return nullptr;
    };
    return findField (*host);
}

// A key that reaches the window itself while a text field is open but does
// not hold the keyboard (it lost it to the window on the way back from the
// host's window, see below) is the field's, and the keyboard goes back to
// it. What the field leaves goes to its dialog (Escape cancels). The window
// uses such a key either way, so it never goes on to the host.
bool MorrowvaleQORAudioProcessorEditor::passKeyToOpenField (const juce::KeyPress& key)
{
    auto* field = openTextField();
    if (isClosing || field == nullptr || field->hasKeyboardFocus (true))
        return false;

    const juce::Component::SafePointer<juce::Component> host (isDialogOpen() ? activeDialogHost.getComponent() : nullptr);
    const juce::Component::SafePointer<juce::TextEditor> safeField (field);
    field->grabKeyboardFocus();
    if (safeField != nullptr && ! safeField->keyPressed (key) && host != nullptr)
        host->keyPressed (key);
    return true;
}

// The same for a knob's value field. A host may hold the keyboard in its own
// window when the field opens (Ardour moves it there around every click),
// and the framework then gives the field nothing; when the window gets the
// keyboard, the framework hands it to the window itself. A click elsewhere
// in the window closes the field before the window takes the keyboard, so
// the window itself holding it with a field open means the field lost it
// this way.
void MorrowvaleQORAudioProcessorEditor::keepKeyboardInOpenKnobField()
{
    if (isClosing || isDialogOpen() || openKnobField() == nullptr)
        return;

    const juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
    juce::MessageManager::callAsync ([safeThis]
    {
        auto* editor = safeThis.getComponent();
        if (editor == nullptr || editor->isClosing || editor->isDialogOpen()
            || juce::Component::getCurrentlyFocusedComponent() != editor)
            return;
        if (auto* field = editor->openKnobField())
            field->grabKeyboardFocus();
    });
}

// While a dialog is open the keys are its own. When the window gets the
// system's keyboard back, the framework hands it to what had it when it last
// left, even where a click has since put it into the dialog's field: in a
// host that moves the keyboard between its window and ours (Ardour), the
// field would lose every key to the window behind the dialog. The keyboard
// goes back to the dialog's field (or the dialog), once the framework is done.
void MorrowvaleQORAudioProcessorEditor::keepKeyboardInOpenDialog()
{
    if (isClosing || ! isDialogOpen())
        return;

    const auto strayed = [this]
    {
        auto* host = activeDialogHost.getComponent();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        return host != nullptr && focused != nullptr && (focused == this || isParentOf (focused))
               && focused != host && ! host->isParentOf (focused);
    };
    if (! strayed())
        return;

    const juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
    juce::MessageManager::callAsync ([safeThis, strayed]
    {
        auto* editor = safeThis.getComponent();
        if (editor == nullptr || editor->isClosing || ! strayed())
            return;
        auto* host = editor->activeDialogHost.getComponent();
        std::function<juce::TextEditor* (juce::Component&)> findField = [&findField] (juce::Component& c) -> juce::TextEditor*
        {
            for (auto* child : c.getChildren())
            {
                if (auto* field = dynamic_cast<juce::TextEditor*> (child); field != nullptr && field->isShowing())
                    return field;
                if (auto* found = findField (*child))
                    return found;
            }
            return nullptr;
        };
        if (auto* field = findField (*host))
            field->grabKeyboardFocus();
        else
            host->grabKeyboardFocus();
    });
}

bool InfoKeyListener::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    using Command = MorrowvaleQORAudioProcessorEditor::EditorCommand;

    auto* window = dynamic_cast<MorrowvaleQORAudioProcessorEditor*> (editor.getComponent());
    if (window == nullptr || window->shortcutsBlocked() || ! window->audioProcessor.uiShortcutsEnabled.load())
        return false;

    // Letters by their text, whatever modifiers are held.
    std::optional<Command> command;
    switch (juce::CharacterFunctions::toLowerCase (key.getTextCharacter()))
    {
        case 'i': command = Command::toggleSidePanel; break;
        case 'a': command = Command::switchSlot; break;
        case 'b': command = Command::toggleBypass; break;
        case 'c': command = Command::copySlotToOther; break;
        case 'm': command = Command::toggleTrafo; break;
        case 'p': command = Command::togglePresetMenu; break;
        default: break;
    }

    if (! command && key.getModifiers().isShiftDown())
    {
        if (key.getKeyCode() == juce::KeyPress::rightKey)
            command = Command::nextPreset;
        else if (key.getKeyCode() == juce::KeyPress::leftKey)
            command = Command::previousPreset;
    }

    if (! command)
        return false;

    window->handleCommandMessage (static_cast<int> (*command));
    return true;
}
