/*
 * Opens and closes the editor's information, side and advanced panels and refreshes its state
 * buttons from the processor. The side and advanced toggles change visibility, settle whether the
 * side panel may be drawn, then call raiseOverlays, because bringing a panel to the front disturbs
 * the stacking order. The update methods read a parameter or atomic, pick a ButtonColourSet and
 * pass it to setBarButtonColours; none of them writes a value back to the processor.
 */
#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "engine/MorrowvaleQORAudioProcessor.h"

namespace
{
    constexpr int panelFadeMs = 150;
    // Longer than panelFadeMs, so the click-away layer outlasts the closing fade by 70 ms.
    constexpr int clickAwayLingerMs = 220;

    // Eight hex digits, alpha first: "FFEC5A37" is opaque with red EC, green 5A and blue 37.
    juce::Colour argb (const char* hex) { return juce::Colour::fromString (hex); }

    // Indexed by clipModeIndex, whose clamp to 0..2 must match the three entries.
    const juce::String clipModeNames[] { "OFF", "SAFE", "AGGRO" };
}

//==============================================================================
// Panels. The information and side panels fade through this window's own
// animator, which dies with the window; the advanced panel shows at once.

void MorrowvaleQORAudioProcessorEditor::fadePanelIn (juce::Component& panel)
{
    panel.setAlpha (0.0f);
    panel.setVisible (true);
    panel.toFront (false);
    animator.animateComponent (&panel, panel.getBounds(), 1.0f, panelFadeMs, false, 1.0, 1.0);
}

void MorrowvaleQORAudioProcessorEditor::fadePanelOut (juce::Component& panel)
{
    // The fade runs on a proxy picture of the panel, so the real one can be hidden at once and
    // isVisible already tells the next toggle that it is closed.
    if (panel.isShowing())
        animator.animateComponent (&panel, panel.getBounds(), 0.0f, panelFadeMs, true, 1.0, 1.0);
    panel.setVisible (false);
}

void MorrowvaleQORAudioProcessorEditor::toggleInfoPanel()
{
    if (infoPanel.isVisible())
    {
        fadePanelOut (infoPanel);
        juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
        juce::Timer::callAfterDelay (clickAwayLingerMs, [safeThis]
        {
            // The panel may have been reopened during the delay; its click-away layer must then
            // stay.
            if (auto* editor = safeThis.getComponent())
                if (! editor->infoPanel.isVisible())
                    editor->infoPanelClickAway.setVisible (false);
        });
    }
    else
    {
        infoPanelClickAway.setVisible (true);
        fadePanelIn (infoPanel);
    }
    raiseOverlays();
}

void MorrowvaleQORAudioProcessorEditor::toggleSidePanel()
{
    // Reads the button's toggle state without flipping it, so the button must have changed state
    // before this call.
    const auto on = sidePanelButton.getToggleState();
    sidePanelButton.setButtonText (on ? "-" : "+");
    if (advancedPanelShown)
    {
        // Under the advanced panel: no fade to watch, only the state changes.
        animator.cancelAnimation (&sidePanel, false);
        sidePanel.setVisible (on);
    }
    else if (on)
    {
        fadePanelIn (sidePanel);
    }
    else
    {
        fadePanelOut (sidePanel);
    }
    showSidePanelUnlessCovered();
    raiseOverlays();
}

void MorrowvaleQORAudioProcessorEditor::toggleAdvancedPanel()
{
    advancedPanelShown = ! advancedPanelShown;
    advancedPanel.setAlpha (1.0f);
    advancedPanel.setVisible (advancedPanelShown);
    if (advancedPanelShown)
        advancedPanel.toFront (false);
    showSidePanelUnlessCovered();
    raiseOverlays();
}

// The panels are translucent: the side panel's knobs and texts would show as
// ghosts through the advanced panel lying on the same rectangle. While the
// advanced panel covers it, the side panel stays open but is not drawn.
void MorrowvaleQORAudioProcessorEditor::showSidePanelUnlessCovered()
{
    if (! sidePanel.isVisible())
        return;
    if (advancedPanelShown)
    {
        // The fade has to end first, or its next step would raise the alpha again.
        animator.cancelAnimation (&sidePanel, true);
        sidePanel.setAlpha (0.0f);
    }
    else if (! animator.isAnimating (&sidePanel))
    {
        // Reached when the advanced panel has closed; a fade-in still running is left to reach
        // full alpha by itself.
        sidePanel.setAlpha (1.0f);
    }
}

//==============================================================================
// Button states.

ButtonColourSet MorrowvaleQORAudioProcessorEditor::linkButtonColours (bool on)
{
    if (on)
        return { argb ("FFD368AC"), juce::Colours::white, argb ("FFDC91C2") };
    return { argb ("FF2D2D2D"), juce::Colours::white, argb ("FF4C4C4C") };
}

ButtonColourSet MorrowvaleQORAudioProcessorEditor::toggleButtonColours (bool on)
{
    if (on)
        return { argb ("FFEC5A37"), juce::Colours::white, argb ("FFF07B5F") };
    return { argb ("FF2D2D2D"), juce::Colours::white, argb ("FF4C4C4C") };
}

// Index 1 shares the lit toggle look, 2 swaps it to orange text on white, and anything else looks
// off.
ButtonColourSet MorrowvaleQORAudioProcessorEditor::clipModeColours (int index)
{
    if (index == 1)
        return toggleButtonColours (true);
    if (index == 2)
        return { juce::Colours::white, argb ("FFEC5A37"), argb ("FFF49C87") };
    return toggleButtonColours (false);
}

void MorrowvaleQORAudioProcessorEditor::setBarButtonColours (BarButton& button, const ButtonColourSet& set)
{
    button.setCustomColours (set.fill, set.text);
    // Stored as a signed int with the same 32 bits, so opaque colours become negative numbers; a
    // reader must cast back to unsigned.
    button.getProperties().set ("hoverARGB", (int) set.hover.getARGB());
    button.repaint();
}

int MorrowvaleQORAudioProcessorEditor::clipModeIndex (const juce::String& parameterID) const
{
    auto* parameter = audioProcessor.valueTreeState.getParameter (parameterID);
    if (parameter == nullptr)
        return 0;

    // The host-side value is normalised, so it is converted to the parameter's own range first:
    // with a range of 0 to 2, 0.5 becomes 1, "SAFE". A missing parameter counts as 0, "OFF".
    return juce::jlimit (0, 2, juce::roundToInt (parameter->convertFrom0to1 (parameter->getValue())));
}

void MorrowvaleQORAudioProcessorEditor::updateShortcutsButton()
{
    const auto on = audioProcessor.uiShortcutsEnabled.load();
    shortcutsButton.setToggleState (on, juce::dontSendNotification);
    setBarButtonColours (shortcutsButton, linkButtonColours (on));
}

void MorrowvaleQORAudioProcessorEditor::updateAdvancedButtons()
{
    auto* trafo = audioProcessor.valueTreeState.getParameter (ParamIds::trafoOn);
    const auto trafoOn = trafo != nullptr && trafo->getValue() > 0.5f;
    setBarButtonColours (trafoButton, toggleButtonColours (trafoOn));

    const auto analogOn = audioProcessor.analogStageOn.load();
    analogStageButton.setButtonText (analogOn ? "V3 ON" : "V3 OFF");
    setBarButtonColours (analogStageButton, toggleButtonColours (analogOn));

    // Set without notification, so a refresh is not taken for the user turning the knob.
    analogAmountKnob.setValue (audioProcessor.analogAmount.load(), juce::dontSendNotification);

    const auto fast = audioProcessor.fastSaturator.load();
    fastSaturatorButton.setButtonText (fast ? "TANH27 ON" : "TANH27");
    setBarButtonColours (fastSaturatorButton, toggleButtonColours (fast));
}

void MorrowvaleQORAudioProcessorEditor::updateClipModeButton()
{
    const auto index = clipModeIndex (ParamIds::clipMode);
    clipModeButton.setButtonText (clipModeNames[index]);
    setBarButtonColours (clipModeButton, clipModeColours (index));
}
