/*
 * Turns mouse events into one row index, hoveredRow, and repaints the rows whose state changes.
 * Events over a row go to that row's component first, so rowTracker listens on the viewport's
 * content and passes them to the same handlers.
 */
#include "ui/HoverListBox.h"

namespace KelDialog
{
    HoverListBox::HoverListBox (const juce::String& name, juce::ListBoxModel* listModel)
        : juce::ListBox (name, listModel)
    {
        registerRowListener();
    }

    HoverListBox::~HoverListBox()
    {
        if (auto* c = listenedComponent.getComponent())
            c->removeMouseListener (&rowTracker);
    }

    void HoverListBox::registerRowListener()
    {
        // The constructor and each resize both come here; the flag keeps the tracker from being
        // added twice.
        if (mouseListenerRegistered)
            return;

        if (auto* vp = getViewport())
        {
            if (auto* viewed = vp->getViewedComponent())
            {
                viewed->addMouseListener (&rowTracker, true);
                listenedComponent = viewed;
                mouseListenerRegistered = true;
            }
        }
    }

    void HoverListBox::resized()
    {
        juce::ListBox::resized();
        registerRowListener();
    }

    void HoverListBox::mouseMove (const juce::MouseEvent& e) { updateHoveredRow (e); }
    void HoverListBox::mouseDrag (const juce::MouseEvent& e) { updateHoveredRow (e); }

    void HoverListBox::mouseExit (const juce::MouseEvent&)
    {
        if (hoveredRow != -1)
        {
            const int old = std::exchange (hoveredRow, -1);
            repaintRow (old);
        }

        if (const auto callback = onMouseExit)
            callback();
    }

    void HoverListBox::updateHoveredRow (const juce::MouseEvent& e)
    {
        const auto pos = e.getEventRelativeTo (this).getPosition();
        const auto* vp = getViewport();
        // With a 20 px header, scrolled by 30, y = 50 gives 50 + 30 - 20 = 60: row 2 at 24 px a
        // row.
        const int offset = pos.y + (vp != nullptr ? vp->getViewPositionY() - vp->getY() : 0);
        const int count = getListBoxModel() != nullptr ? getListBoxModel()->getNumRows() : 0;

        int row = -1;
        // The sign is tested before dividing: -5 / 24 truncates to 0 and would pick row 0.
        if (pos.x >= 0 && pos.x < getWidth() && offset >= 0 && getRowHeight() > 0 && offset / getRowHeight() < count)
            row = offset / getRowHeight();

        if (row == hoveredRow)
            return;

        const int old = std::exchange (hoveredRow, row);

        if (old >= 0)
            repaintRow (old);

        if (row >= 0)
            repaintRow (row);
    }
}
