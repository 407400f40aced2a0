#pragma once

#include "ui/BarButton.h"

#include <functional>

namespace KelDialog
{
    // The A/B state menu shown in a callout: a header row and the copy,
    // paste and reset rows. A row click runs the row's action and then
    // onClose, unless the action deleted the menu.
    class KelStateMenu : public juce::Component
    {
    public:
        KelStateMenu (const juce::String& headerText, bool canPaste,
                      std::function<void()> onHeader, std::function<void()> onCopy,
                      std::function<void()> onPaste, std::function<void()> onReset,
                      std::function<void()> onClose);
        ~KelStateMenu() override;

        void resized() override;

        BarButton headerButton, copyButton, pasteButton, resetButton;
        std::function<void()> onClose;

    private:
        void styleRow (BarButton&, std::function<void()> action, bool roundTop, bool roundBottom);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KelStateMenu)
    };
}
