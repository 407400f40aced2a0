#include "ui/KelDialogTextEditor.h"

namespace KelDialog
{
    bool KelDialogTextEditor::keyPressed (const juce::KeyPress& key)
    {
        // Return is taken here rather than in returnPressed: the callback may
        // close the dialog and delete this field, and the framework's
        // keyPressed still reads its members after returnPressed comes back.
        // The callback runs from a copy, and nothing here is touched after it.
        if (key == juce::KeyPress::returnKey && ! getReturnKeyStartsNewLine() && ! isReadOnly() && onReturn)
        {
            const auto callback = onReturn;
            callback();
            return true;
        }

        // Escape in the field cancels the dialog, as it does anywhere else in
        // it: the key travels on to the dialog's host.
        if (key.isKeyCode (juce::KeyPress::escapeKey))
            return false;

        return juce::TextEditor::keyPressed (key);
    }

    void KelDialogTextEditor::returnPressed()
    {
        if (onReturn)
        {
            const auto callback = onReturn;
            callback();
            return;
        }

        juce::TextEditor::returnPressed();
    }
}
