#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KelDialog
{
    // Covers the editor, dims it and centres a dialog content. It answers
    // Escape with 0 and Return with 1 (when the content allows it, or with
    // Ctrl held). It never deletes the content: its owner does, after the
    // host, so the content always outlives the host.
    class EmbeddedDialogHost : public juce::Component
    {
    public:
        EmbeddedDialogHost (juce::Component* content, std::function<void (int)> onResult);
        ~EmbeddedDialogHost() override;

        void setOnResult (std::function<void (int)> callback);

        // Answers the dialog as its cancel button would (0).
        void cancel() const { deliver (0); }

        void paint (juce::Graphics&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void resized() override;

        juce::Component* getContent() const noexcept { return content.getComponent(); }

    private:
        // Delivers a result from a copy: the callback may delete this host.
        void deliver (int result) const;

        juce::Component::SafePointer<juce::Component> content;
        std::function<void (int)> onResult;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedDialogHost)
    };
}
