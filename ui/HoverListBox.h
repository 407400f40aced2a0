#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace KelDialog
{
    // A list box that knows which row is under the mouse, so its model can
    // paint a hover background.
    class HoverListBox : public juce::ListBox
    {
    public:
        HoverListBox (const juce::String& componentName, juce::ListBoxModel* model);
        ~HoverListBox() override;

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void resized() override;

        // Works out the row under the event and repaints the rows that change.
        void updateHoveredRow (const juce::MouseEvent&);

        int hoveredRow = -1;
        std::function<void()> onMouseExit;
        bool mouseListenerRegistered = false;

    private:
        // Hears the rows' mouse events. A listener of its own rather than the
        // list box itself: registered as a deep listener, the list box would
        // also get every wheel event the rows pass up to it anyway, and one
        // notch would scroll twice.
        struct RowMouseTracker final : juce::MouseListener
        {
            explicit RowMouseTracker (HoverListBox& o) : owner (o) {}
            void mouseMove (const juce::MouseEvent& e) override { owner.mouseMove (e); }
            void mouseDrag (const juce::MouseEvent& e) override { owner.mouseDrag (e); }
            void mouseExit (const juce::MouseEvent& e) override { owner.mouseExit (e); }
            HoverListBox& owner;
        };

        void registerRowListener();

        RowMouseTracker rowTracker { *this };
        juce::Component::SafePointer<juce::Component> listenedComponent;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverListBox)
    };
}
