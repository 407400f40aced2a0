#pragma once

#include "ui/BarButton.h"
#include "ui/KelModalContent.h"

namespace KelDialog
{
    // A question with a confirm button and, unless the cancel text is empty,
    // a cancel button. The owner wires the buttons to its result callback.
    class ConfirmContent : public KelModalContent
    {
    public:
        ConfirmContent (const juce::String& title, const juce::String& message,
                        const juce::String& confirmText, const juce::String& cancelText);
        ~ConfirmContent() override;

        void resized() override;

        juce::Label headerLabel, titleLabel, messageLabel;
        BarButton confirmButton, cancelButton;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmContent)
    };
}
