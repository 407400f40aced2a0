#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MorrowvaleQORAudioProcessor;

// The plug-in window: a fixed 752 x 384 editor.
class MorrowvaleQORAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MorrowvaleQORAudioProcessorEditor (MorrowvaleQORAudioProcessor&);
    ~MorrowvaleQORAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    MorrowvaleQORAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorrowvaleQORAudioProcessorEditor)
};
