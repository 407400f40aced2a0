/*
 * Builds four menu rows and gives each a click handler. A click runs the row's action, then
 * onClose if the menu still exists. Either call may delete the menu, so the handler works from
 * stack copies and a pointer that turns null on deletion.
 */
#include "ui/KelStateMenu.h"

#include "ui/Fonts.h"

namespace KelDialog
{
    namespace
    {
        constexpr int rowHeight = 32;
    }

    KelStateMenu::KelStateMenu (const juce::String& headerText, bool canPaste,
                                std::function<void()> onHeader, std::function<void()> onCopy,
                                std::function<void()> onPaste, std::function<void()> onReset,
                                std::function<void()> closeCallback)
        : headerButton (headerText, montserratMediumFontNoFallback (18.0f)),
          copyButton ("Copy state", montserratMediumFontNoFallback (18.0f)),
          pasteButton ("Paste state", montserratMediumFontNoFallback (18.0f)),
          resetButton ("Reset to default", montserratMediumFontNoFallback (18.0f)),
          onClose (std::move (closeCallback))
    {
        setOpaque (false);

        // Only the outer corners are rounded, at the top of the header and the bottom of reset, so
        // the rows form one shape.
        styleRow (headerButton, std::move (onHeader), true, false);
        styleRow (copyButton, std::move (onCopy), false, false);
        styleRow (pasteButton, std::move (onPaste), false, false);
        styleRow (resetButton, std::move (onReset), false, true);

        pasteButton.setEnabled (canPaste);
    }

    KelStateMenu::~KelStateMenu() = default;

    void KelStateMenu::styleRow (BarButton& button, std::function<void()> action, bool roundTop, bool roundBottom)
    {
        addAndMakeVisible (button);
        button.forceLightText = true;
        button.drawOutline = false;
        button.textJustification = juce::Justification::centredLeft;
        button.textInset = 16;
        button.accentStyle = true;
        button.cornerSize = 12.0f;
        button.setRoundedCorners (roundTop, roundTop, roundBottom, roundBottom);

        // The action may close the callout and so delete this menu with the
        // button and this very function: everything needed afterwards is
        // copied onto the stack first.
        button.onClick = [menu = juce::Component::SafePointer<KelStateMenu> (this), action = std::move (action)]
        {
            const auto self = menu;
            const auto run = action;

            // An empty action is skipped, and the click still closes the menu.
            if (run)
                run();

            if (self == nullptr)
                return;

            // Copied as well, since closing may delete the menu, and onClose with it, while the
            // call is still running.
            if (const auto close = self->onClose)
                close();
        };
    }

    void KelStateMenu::resized()
    {
        auto area = getLocalBounds();

        // Rows are cut from the top down, so a low menu squeezes the last ones: at height 110 the
        // first three get 32 and reset gets 14.
        for (auto* row : { &headerButton, &copyButton, &pasteButton, &resetButton })
            row->setBounds (area.removeFromTop (juce::jmin (rowHeight, area.getHeight())));
    }
}
