#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "engine/MorrowvaleQORAudioProcessor.h"

//==============================================================================
// Button clicks, commands and keyboard shortcuts.

void MorrowvaleQORAudioProcessorEditor::buttonClicked (juce::Button*) {}
