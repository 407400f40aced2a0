#include "ui/WindowCallout.h"

namespace KelDialog
{
    namespace
    {
        class WindowCallOutBox final : public juce::CallOutBox
        {
        public:
            using juce::CallOutBox::CallOutBox;

            // Only what lies in the box's own window waits for it.
            bool canModalEventBeSentToComponent (const juce::Component* target) override
            {
                return target != nullptr && target->getTopLevelComponent() != getTopLevelComponent();
            }
        };

        // Owned by the modal manager from the moment the box goes modal, and
        // deleted by it, box and content with it, once the box has closed.
        class OpenCallout final : public juce::ModalComponentManager::Callback
        {
        public:
            OpenCallout (std::unique_ptr<juce::Component> c, juce::Rectangle<int> area, juce::Component& parent)
                : content (std::move (c)), box (*content, area, &parent)
            {
                box.setVisible (true);
                box.enterModalState (true, this);
            }

            void modalStateFinished (int) override {}

            std::unique_ptr<juce::Component> content;
            WindowCallOutBox box;
        };
    }

    juce::CallOutBox& launchWindowCallout (std::unique_ptr<juce::Component> content, juce::Rectangle<int> area,
                                           juce::Component& parent)
    {
        jassert (content != nullptr);
        return (new OpenCallout (std::move (content), area, parent))->box;
    }
}
