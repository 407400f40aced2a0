#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KelDialog
{
    // The text field of the dialogs. Return (when it does not start a new
    // line) runs onReturn; Escape goes on to the dialog, which cancels.
    class KelDialogTextEditor : public juce::TextEditor
    {
    public:
        using juce::TextEditor::TextEditor;

        bool keyPressed (const juce::KeyPress&) override;
        void returnPressed() override;

        std::function<void()> onReturn;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelDialogTextEditor)
    };
}
