/*
 * Builds a modal question from header labels, a message, an editable field and two buttons, and
 * lays them out. The constructor styles the children, fills and adds them, then sets the size,
 * which triggers the first layout. One flag decides both the field's line mode and whether Return
 * calls onSubmit. That callback carries no text; the entry stays in textEditor.
 */
#include "ui/TextInputContent.h"

#include "ui/Fonts.h"
#include "ui/KelColours.h"
#include "ui/KelDialogStyle.h"

namespace KelDialog
{
    TextInputContent::TextInputContent (const juce::String& title, const juce::String& message,
                                        const juce::String& initialText, bool shouldConfirmOnReturn)
        : confirmButton ("confirm", montserratMediumFontNoFallback (16.0f)),
          cancelButton ("cancel", montserratMediumFontNoFallback (16.0f)),
          confirmOnReturn (shouldConfirmOnReturn)
    {
        Style::styleDialogButton (confirmButton, "CONFIRM");
        Style::styleDialogButton (cancelButton, "CANCEL");

        Style::styleHeaderLabel (headerLabel);
        Style::styleTitleLabel (titleLabel, title);
        Style::styleMessageLabel (messageLabel, message);

        textEditor.setMultiLine (! confirmOnReturn, true);
        textEditor.setReturnKeyStartsNewLine (! confirmOnReturn);
        // Font and text colour apply to text inserted afterwards, so both must be set before
        // setText below.
        textEditor.setFont (montserratMediumFontNoFallback (16.0f));
        textEditor.setColour (juce::TextEditor::backgroundColourId, KelColours::parse (KelColours::darkGrey));
        textEditor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
        textEditor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        textEditor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
        // The cast selects the 0 to 255 alpha overload instead of the float one: 0x42 is 66 of
        // 255, about 26% opaque.
        textEditor.setColour (juce::TextEditor::highlightColourId, KelColours::parse (KelColours::pinkTint).withAlpha ((juce::uint8) 0x42));
        textEditor.setColour (juce::TextEditor::highlightedTextColourId, juce::Colours::white);
        textEditor.setColour (juce::CaretComponent::caretColourId, KelColours::parse (KelColours::pinkTint));
        textEditor.setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        textEditor.setColour (juce::ScrollBar::trackColourId, juce::Colour::fromString ("FF383838"));
        textEditor.setJustification (juce::Justification::centred);
        textEditor.setPopupMenuEnabled (true);
        // Without a change message: the framework delivers it later through the
        // field's text value and then puts that value (the initial text) back,
        // wiping whatever was typed in between.
        textEditor.setText (initialText, false);

        if (confirmOnReturn)
        {
            // Runs from the field's own copy of this function, and copies
            // onSubmit first: submitting may delete this content.
            textEditor.onReturn = [this]
            {
                // Looked up at each press, so onSubmit may be assigned after construction; while
                // it is empty, Return does nothing.
                if (const auto submit = onSubmit)
                    submit();
            };
        }

        for (auto* c : std::initializer_list<juce::Component*> { &headerLabel, &titleLabel, &messageLabel, &textEditor, &confirmButton, &cancelButton })
            addAndMakeVisible (c);

        // Kept last because it calls resized() at once, which positions the children.
        setSize (640, 384);
    }

    TextInputContent::~TextInputContent() = default;

    void TextInputContent::resized()
    {
        // Clamping keeps sizes from going negative in a tiny window.
        const int w = getWidth(), h = getHeight();
        const int rowW = juce::jmax (w - 24, 0);
        const int top = juce::jmin (h, 48);
        Style::layoutHeaderRow (headerLabel, titleLabel, { 12, 6, rowW, juce::jmax (top - 12, 0) });

        const int m = juce::jmin (h - top, 40);
        messageLabel.setBounds (12, top + 6, rowW, juce::jmax (m - 12, 0));

        // At 640 by 384, top is 48 and m is 40, so the field starts at y 94 and is min(296, 224) -
        // 12 = 212 high, ending at 306 and leaving 78 pixels beneath it. At a height of 172 or
        // less it collapses to zero.
        textEditor.setBounds (24, top + m + 6, juce::jmax (w - 48, 0), juce::jmax (juce::jmin (h - top - m, h - 160) - 12, 0));

        Style::layoutButtons (confirmButton, cancelButton, w, h);
    }
}
