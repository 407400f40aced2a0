#pragma once

#include "ui/KelGlobalLNF.h"

// Look of the embedded dialogs: text fields with rounded backgrounds and a
// white rounded outline while they hold the keyboard focus.
class KelDialogLookAndFeel : public KelGlobalLNF
{
public:
    KelDialogLookAndFeel() = default;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (KelDialogLookAndFeel)
};
