#include "ui/WindowCallout.h"

namespace KelDialog
{
    namespace
    {
        class WindowCallOutBox final : public juce::CallOutBox
        {
        public:
            WindowCallOutBox (juce::Component& shown, juce::Rectangle<int> area, juce::Component& parent)
                : juce::CallOutBox (shown, area, &parent)
            {
                juce::Desktop::getInstance().addGlobalMouseListener (&clicksElsewhere);
            }

            ~WindowCallOutBox() override
            {
                juce::Desktop::getInstance().removeGlobalMouseListener (&clicksElsewhere);
            }

            // Only what lies in the box's own window waits for it.
            bool canModalEventBeSentToComponent (const juce::Component* target) override
            {
                return target != nullptr && target->getTopLevelComponent() != getTopLevelComponent();
            }

        private:
            // A click in another window still closes the box, as a click
            // anywhere outside it does; the click itself acts where it landed.
            struct ClicksElsewhere final : juce::MouseListener
            {
                explicit ClicksElsewhere (WindowCallOutBox& b) : box (b) {}

                void mouseDown (const juce::MouseEvent& event) override
                {
                    auto* target = event.eventComponent;
                    if (target != nullptr && target->getTopLevelComponent() != box.getTopLevelComponent() && box.isCurrentlyModal (false))
                        box.dismiss();
                }

                WindowCallOutBox& box;
            };

            ClicksElsewhere clicksElsewhere { *this };
        };

        // Owned by the modal manager from the moment the box goes modal, and
        // deleted by it, box and content with it, once the box has closed.
        class OpenCallout final : public juce::ModalComponentManager::Callback
        {
        public:
            OpenCallout (std::unique_ptr<juce::Component> c, juce::Rectangle<int> area, juce::Component& parent)
                : content (std::move (c)), box (*content, area, parent)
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
