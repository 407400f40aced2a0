#pragma once

#include "ui/KelDialogLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace KelDialog
{
    // Base of every embedded dialog panel: a glossy rounded panel that owns
    // the look-and-feel its host, its labels and its text field draw with.
    class KelModalContent : public juce::Component
    {
    public:
        KelModalContent();
        ~KelModalContent() override;

        void paint (juce::Graphics&) override;

        // Whether a plain Return that reaches the host confirms the dialog.
        virtual bool confirmsOnReturn() const { return true; }

        KelDialogLookAndFeel dialogLookAndFeel;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelModalContent)
    };
}
