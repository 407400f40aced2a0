#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The knob of the plug-in window: the framework's slider without a text box.
// Its value shows as text over the knob while it is pressed and fades out
// after release; Shift gives a finer drag; a double click opens a small text
// field over the knob to type a value (Return commits, anything else
// cancels). Value and text convert by the component properties
// "integerDisplay" and "percentDisplay" and a tolerant number parser.
class InteractiveSlider : public juce::Slider,
                          public juce::Timer
{
public:
    // The text field of an inline edit. Its editor handles Return itself.
    class InlineEditLabel : public juce::Label
    {
    public:
        // Return runs onReturn from the field's own key handling. The
        // framework's path (returnPressed from inside TextEditor::keyPressed)
        // would leave that frame on the stack while the callback deletes
        // the editor.
        class InlineConfirmTextEditor : public juce::TextEditor
        {
        public:
            InlineConfirmTextEditor();

            bool keyPressed (const juce::KeyPress&) override;

            std::function<void()> onReturn;
        };

        InlineEditLabel (juce::Colour textColour, const juce::Font& font);

        InlineConfirmTextEditor* getInlineEditor() const;

        juce::Colour inlineTextColour;
        juce::Font inlineFont;

    protected:
        juce::TextEditor* createEditorComponent() override;

        // The field closes when the keyboard goes to something else in its
        // own window, not when it leaves the window for a while: a host may
        // take the keyboard to its own window around every click and give
        // it back (Ardour does), and the framework then hands it back to
        // the field.
        void textEditorFocusLost (juce::TextEditor&) override;
    };

    InteractiveSlider();
    ~InteractiveSlider() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void modifierKeysChanged (const juce::ModifierKeys&) override;
    void timerCallback() override;
    void paint (juce::Graphics&) override;

    juce::String getTextFromValue (double value) override;
    double getValueFromText (const juce::String& text) override;

    // A number as a user types it: optional leading sign, digits, one '.' or
    // one ',' as the decimal point; nothing else (no exponent, no grouping).
    // Independent of the C library's locale.
    static std::optional<double> parseUserNumber (const juce::String& text);

    juce::Font valueFontForKnobType() const;
    // The text the value overlay draws for the current value.
    juce::String getOverlayText();
    void restartValueOverlay();
    // Takes an open field away unanswered (the window closing): the value
    // stays as it was, and the overlay is hidden, as on a new knob.
    void removeInlineEditor();

    void setValueFontHeight (float height) { valueFontHeight = height; }
    float getValueFontHeight() const noexcept { return valueFontHeight; }

    static constexpr int holdMs = 1500;
    static constexpr int fadeMs = 500;
    static constexpr int fadeTickMs = 33;
    static constexpr int normalDragPixels = 500;
    static constexpr int fineDragPixels = 4000;
    // While one of these is held the framework drags by mouse speed instead
    // of distance (its default keys, set explicitly: it cannot be asked).
    static constexpr auto velocitySwapModifiers = juce::ModifierKeys::ctrlAltCommandModifiers;

    float getOverlayAlpha() const noexcept { return overlayAlpha; }
    bool isOverlayFading() const noexcept { return overlayFading; }
    bool isInlineEditing() const noexcept { return inlineEditing; }
    InlineEditLabel* getInlineLabel() const noexcept { return inlineLabel.getComponent(); }

protected:
    // The clock of the overlay fade: the millisecond counter, which only
    // moves forwards (apart from its wrap, which the signed difference
    // absorbs), unlike the wall clock.
    virtual juce::uint32 millisecondCounter() const;

private:
    void openInlineEditor();
    void commitInlineEdit();
    void finishInlineEdit();
    void deleteRetiredLabel (InlineEditLabel*);
    void hideValueOverlay();
    bool percentScaleApplies() const;

    // Fine dragging: the framework measures an absolute drag from the
    // mouse-down point with the sensitivity in force, and a drag by speed
    // from the last position it was handed; switching sensitivity or mode
    // mid-drag would make the knob jump. The drag is re-anchored at the last
    // position instead, and the framework is handed positions that carry on
    // from there in whichever mode it measures.
    bool measuresFromMouseDown() const;
    bool dragsByDistance (juce::ModifierKeys) const;
    double mouseTravel (juce::Point<float> from, juce::Point<float> to) const;
    double proportionAt (juce::Point<float> position) const;
    juce::Point<float> frameworkDragPosition (juce::Point<float> position) const;

    juce::Component::SafePointer<InlineEditLabel> inlineLabel;
    bool overlayFading = false;
    juce::uint32 fadeStartMs = 0;
    float overlayAlpha = 0.0f;
    bool inlineEditing = false;
    float valueFontHeight = 18.0f;
    double editStartValue = 0.0;
    bool editCommitted = false;

    // Every label this knob made and has not deleted yet: the open one and
    // those waiting for their posted deletion. A knob deleted before that
    // call runs frees them with itself.
    std::vector<std::unique_ptr<InlineEditLabel>> labels;

    juce::Point<float> dragDownPosition, dragAnchorPosition, lastDragPosition, lastHandedPosition;
    double dragDownProportion = 0.0, dragAnchorProportion = 0.0;
    int dragPixels = normalDragPixels;
    bool dragByDistance = true, dragReanchored = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InteractiveSlider)
};
