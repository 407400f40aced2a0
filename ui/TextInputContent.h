#pragma once

#include "ui/BarButton.h"
#include "ui/KelDialogTextEditor.h"
#include "ui/KelModalContent.h"

#include <functional>

namespace KelDialog
{
    // A question with a text field. With confirmOnReturn the field is a single
    // line and Return in it runs onSubmit (wired by the owner); without, the
    // field takes several lines and only Ctrl+Return confirms.
    class TextInputContent : public KelModalContent
    {
    public:
        TextInputContent (const juce::String& title, const juce::String& message,
                          const juce::String& initialText, bool confirmOnReturn);
        ~TextInputContent() override;

        void resized() override;
        bool confirmsOnReturn() const override { return confirmOnReturn; }

        std::function<void()> onSubmit;
        juce::Label headerLabel, titleLabel, messageLabel;
        KelDialogTextEditor textEditor;
        BarButton confirmButton, cancelButton;
        bool confirmOnReturn;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextInputContent)
    };
}
