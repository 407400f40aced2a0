#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "engine/MorrowvaleQORAudioProcessor.h"

MorrowvaleQORAudioProcessorEditor::MorrowvaleQORAudioProcessorEditor (MorrowvaleQORAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setResizable (false, false);
    setSize (752, 384);
}

MorrowvaleQORAudioProcessorEditor::~MorrowvaleQORAudioProcessorEditor() = default;

void MorrowvaleQORAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1c1c1e));
}
