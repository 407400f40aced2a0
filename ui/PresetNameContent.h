#pragma once

#include "ui/TextInputContent.h"

namespace KelDialog
{
    // The single-line name question of the preset save: a compact text input
    // with the field centred between message and buttons.
    class PresetNameContent : public TextInputContent
    {
    public:
        PresetNameContent (const juce::String& title, const juce::String& message, const juce::String& initialText);

        void resized() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetNameContent)
    };
}
