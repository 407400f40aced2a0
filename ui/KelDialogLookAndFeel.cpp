/*
 * Draws a dialog text field's rounded background, and its outline only while the field or a child
 * inside it has the keyboard focus.
 */
#include "ui/KelDialogLookAndFeel.h"

namespace
{
    constexpr float fieldCornerSize = 12.0f;
}

void KelDialogLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (editor.findColour (juce::TextEditor::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, fieldCornerSize);
}

void KelDialogLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (! editor.hasKeyboardFocus (true))
        return;

    juce::Path outline;
    // Inset by half a pixel, the 2-pixel stroke spans -0.5 to 1.5, so 1.5 pixels of it lie inside
    // the field.
    outline.addRoundedRectangle (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f, fieldCornerSize);

    g.setColour (juce::Colours::white);
    g.strokePath (outline, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
