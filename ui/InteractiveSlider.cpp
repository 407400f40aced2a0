/*
 * Draws a knob's value over it, reworks mouse drags so that precision or mode can change midway,
 * and lets a value be typed in place. The mouse handlers keep their own record of the drag and
 * hand the base slider adjusted positions. One timer serves the overlay in two phases, the hold
 * and then the fade, told apart by overlayFading. Return in the typing field goes through
 * commitInlineEdit; the closing field then reaches finishInlineEdit, which restores the starting
 * value unless editCommitted is set. Where listeners may delete the knob, a safe pointer is
 * checked before going on.
 */
#include "ui/InteractiveSlider.h"

#include "ui/Fonts.h"

#include <charconv>
#include <cmath>
#include <string>

namespace
{
    // Cuts to two decimals towards zero. The value came through binary
    // floating point (a typed 29 % is 28.999999999999996 hundredths), so a
    // hair's breadth is allowed before the cut: what was typed stays as typed.
    double cutToHundredths (double value)
    {
        const double hundredths = value * 100.0;
        // The tolerance grows with the number, as rounding error does, and copysign points it away
        // from zero so negative values behave alike. 1.239 becomes 123.9, is cut to 123 and
        // returns 1.23.
        const double tolerance = 1.0e-9 * std::max (1.0, std::abs (hundredths));
        return std::trunc (hundredths + std::copysign (tolerance, hundredths)) / 100.0;
    }

    // 2.5 gives "2" and 3.5 gives "4". The integer cast also loses the sign of a negative zero, so
    // -0.3 reads "0".
    juce::String wholeNumberText (double value)
    {
        // nearbyint in the default rounding mode: halves go to the even neighbour.
        return juce::String ((juce::int64) std::nearbyint (value));
    }
}

//==============================================================================
InteractiveSlider::InlineEditLabel::InlineConfirmTextEditor::InlineConfirmTextEditor()
    : juce::TextEditor (juce::String())
{
}

bool InteractiveSlider::InlineEditLabel::InlineConfirmTextEditor::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::returnKey && onReturn != nullptr)
    {
        // The callback usually deletes this editor: run a copy of it and
        // touch nothing of this object afterwards.
        const auto callback = onReturn;
        callback();
        return true;
    }

    return juce::TextEditor::keyPressed (key);
}

InteractiveSlider::InlineEditLabel::InlineEditLabel (juce::Colour textColour, const juce::Font& editorFont)
    : juce::Label (juce::String(), juce::String()),
      inlineTextColour (textColour),
      inlineFont (editorFont)
{
}

InteractiveSlider::InlineEditLabel::InlineConfirmTextEditor* InteractiveSlider::InlineEditLabel::getInlineEditor() const
{
    // Null while no editor is open.
    return dynamic_cast<InlineConfirmTextEditor*> (getCurrentTextEditor());
}

juce::TextEditor* InteractiveSlider::InlineEditLabel::createEditorComponent()
{
    // The label takes ownership of the returned editor.
    auto* field = new InlineConfirmTextEditor();
    field->setOpaque (false);

    // With the highlight transparent too, selected text looks like the rest, and only the text and
    // the caret show over the knob.
    for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                     juce::TextEditor::focusedOutlineColourId, juce::TextEditor::highlightColourId })
        field->setColour (id, juce::Colours::transparentBlack);

    for (auto id : { (int) juce::TextEditor::textColourId, (int) juce::TextEditor::highlightedTextColourId,
                     (int) juce::CaretComponent::caretColourId })
        field->setColour (id, inlineTextColour);

    field->setJustification (juce::Justification::centred);
    field->setFont (inlineFont);
    field->setReturnKeyStartsNewLine (false);
    field->setSelectAllWhenFocused (false);
    field->setScrollbarsShown (false);
    field->setBorder (juce::BorderSize<int> (0));
    field->setCaretVisible (true);
    return field;
}

void InteractiveSlider::InlineEditLabel::textEditorFocusLost (juce::TextEditor& field)
{
    // The keyboard went to another window (the host's, or another of the
    // plug-in's windows in the same process): it comes back to the field
    // when this window next has it.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // Skipping the base call keeps the field open, since the base would end the edit here.
    if (focused == nullptr || focused->getTopLevelComponent() != getTopLevelComponent())
        return;

    juce::Label::textEditorFocusLost (field);
}

//==============================================================================
InteractiveSlider::InteractiveSlider()
{
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // dragsByDistance tests the same modifier constant; if the two differed, the knob would
    // re-anchor for a mode the framework is not in.
    setVelocityModeParameters (1.0, 1, 0.0, true, velocitySwapModifiers);
}

InteractiveSlider::~InteractiveSlider()
{
    stopTimer();
    // This clears onEditorHide first, so closing the field cannot reach finishInlineEdit and
    // notify listeners from a knob being destroyed.
    removeInlineEditor();
    inlineLabel = nullptr;

    // Retired labels that still wait for their posted deletion are children too. They are freed
    // here, and the posted call then finds null pointers.
    for (auto& label : labels)
        removeChildComponent (label.get());
    labels.clear();
}

juce::uint32 InteractiveSlider::millisecondCounter() const
{
    return juce::Time::getMillisecondCounter();
}

//==============================================================================
void InteractiveSlider::mouseDown (const juce::MouseEvent& e)
{
    // The pixel count is the travel for the whole range: 100 px move the knob by 20 % normally and
    // by 2.5 % with Shift.
    dragPixels = e.mods.isShiftDown() ? fineDragPixels : normalDragPixels;
    setMouseDragSensitivity (dragPixels);

    // The framework measures the drag from here, from the value it has now.
    dragDownPosition = dragAnchorPosition = lastDragPosition = lastHandedPosition = e.position;
    // Kept as a proportion of the travel rather than a value, so that adding pixels / dragPixels
    // is right on a skewed range as well.
    dragDownProportion = dragAnchorProportion = valueToProportionOfLength (getValue());
    dragByDistance = dragsByDistance (e.mods);
    dragReanchored = false;

    const SafePointer<InteractiveSlider> self (this);
    juce::Slider::mouseDown (e);
    if (self == nullptr)
        return;

    // A press ends a hold or fade left from the last release and shows the value at full strength.
    stopTimer();
    overlayFading = false;
    overlayAlpha = 1.0f;
    repaint();
}

void InteractiveSlider::mouseDrag (const juce::MouseEvent& e)
{
    const int pixels = e.mods.isShiftDown() ? fineDragPixels : normalDragPixels;
    const bool byDistance = dragsByDistance (e.mods);

    // Pressed at 0.5 and dragged up 100 px, the knob is at 0.7. If Shift goes down now, 0.7
    // becomes the new anchor, and 40 px more add 40 / 4000, giving 0.71. Without the new anchor,
    // all the travel would be measured again at 4000 px and the knob would jump back.
    if (pixels != dragPixels || byDistance != dragByDistance)
    {
        // Carry on from the value reached so far. A drag by speed leaves no
        // distance to measure it from: the knob's value is where it got to.
        dragAnchorProportion = dragByDistance ? proportionAt (lastDragPosition)
                                              : valueToProportionOfLength (getValue());
        // Replaced only after the anchor proportion is worked out, because proportionAt reads the
        // old anchor and the old pixel count.
        dragAnchorPosition = lastDragPosition;
        dragPixels = pixels;
        dragByDistance = byDistance;
        dragReanchored = true;
    }

    setMouseDragSensitivity (pixels);

    auto handed = e.position;
    // Until the first switch the real position is passed on. After it, a drag by distance gets a
    // computed position, while a drag by speed gets the last handed position plus the real
    // movement, so the speed stays true and the offset causes no leap.
    if (dragReanchored && measuresFromMouseDown())
        handed = byDistance ? frameworkDragPosition (e.position)
                            : lastHandedPosition + (e.position - lastDragPosition);

    lastDragPosition = e.position;
    lastHandedPosition = handed;
    juce::Slider::mouseDrag (handed == e.position ? e : e.withNewPosition (handed));
}

void InteractiveSlider::mouseUp (const juce::MouseEvent& e)
{
    // The end of a drag notifies listeners, which may delete the knob.
    const SafePointer<InteractiveSlider> self (this);
    juce::Slider::mouseUp (e);
    if (self == nullptr)
        return;

    stopTimer();
    overlayFading = false;
    // The first tick comes after the hold; timerCallback then changes to the shorter fade
    // interval.
    startTimer (holdMs);
}

void InteractiveSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    // The base handler is not called, so a double click does not reset the knob to a default
    // value.
    if (inlineEditing || ! isEnabled())
        return;

    openInlineEditor();
}

void InteractiveSlider::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    // Letting go of Ctrl, Alt or Cmd mid-drag, the framework would put back
    // the pointer a drag by speed hid and restart its own measure there,
    // under the re-anchored drag this knob hands it. The pointer comes back
    // on release instead.
    if (isMouseButtonDown() && measuresFromMouseDown())
        return;

    juce::Slider::modifierKeysChanged (mods);
}

//==============================================================================
bool InteractiveSlider::measuresFromMouseDown() const
{
    const auto style = getSliderStyle();
    // Other styles receive the real mouse positions, even after a switch.
    return style == RotaryHorizontalDrag || style == RotaryVerticalDrag || style == RotaryHorizontalVerticalDrag;
}

bool InteractiveSlider::dragsByDistance (juce::ModifierKeys mods) const
{
    // The framework's rule: the swap keys turn a drag by distance into one
    // by speed, and the other way round when speed is the default.
    return getVelocityBasedMode() == (getVelocityModeIsSwappable() && mods.testFlags (velocitySwapModifiers));
}

// Right and up count as positive; y grows downwards, hence from.y - to.y. From (100, 200) to (110,
// 170) is 10 horizontally, 30 vertically and 40 in the combined style.
double InteractiveSlider::mouseTravel (juce::Point<float> from, juce::Point<float> to) const
{
    const auto style = getSliderStyle();
    if (style == RotaryHorizontalDrag)
        return (double) (to.x - from.x);
    if (style == RotaryVerticalDrag)
        return (double) (from.y - to.y);
    return (double) ((to.x - from.x) + (from.y - to.y));
}

double InteractiveSlider::proportionAt (juce::Point<float> position) const
{
    const double proportion = dragAnchorProportion + mouseTravel (dragAnchorPosition, position) / dragPixels;
    // An endless knob wraps, 1.2 to 0.2 and -0.1 to 0.9. A knob with stops is clamped, so
    // overshoot past the end is not carried into the new anchor.
    if (! getRotaryParameters().stopAtEnd)
        return proportion - std::floor (proportion);
    return juce::jlimit (0.0, 1.0, proportion);
}

// Pressed at 0.5, re-anchored at 0.7 with 4000 px and moved 40 px on, the travel is 0.2 * 4000 +
// 40 = 840, and the framework gets 0.5 + 840 / 4000 = 0.71.
juce::Point<float> InteractiveSlider::frameworkDragPosition (juce::Point<float> position) const
{
    // The framework computes downProportion + travel / pixels from the
    // mouse-down point; give it the travel that lands on the re-anchored
    // proportion.
    const auto travel = (float) ((dragAnchorProportion - dragDownProportion) * dragPixels
                                 + mouseTravel (dragAnchorPosition, position));

    if (getSliderStyle() == RotaryVerticalDrag)
        return { position.x, dragDownPosition.y - travel };

    if (getSliderStyle() == RotaryHorizontalDrag)
        return { dragDownPosition.x + travel, position.y };

    // The combined style adds both axes, so the whole travel goes on x, and y stays at the press
    // point to add nothing.
    return { dragDownPosition.x + travel, dragDownPosition.y };
}

//==============================================================================
void InteractiveSlider::timerCallback()
{
    if (! overlayFading)
    {
        // The hold after release has run out: start the fade.
        overlayFading = true;
        fadeStartMs = millisecondCounter();
        startTimer (fadeTickMs);
        return;
    }

    // The unsigned subtraction survives the counter's wrap: from 4294967290 to 10 is 16 ms. A
    // start that lies ahead of the clock gives a negative number, which counts as 0.
    const auto elapsed = std::max (0, (int) (juce::int32) (millisecondCounter() - fadeStartMs));

    if (elapsed >= fadeMs)
    {
        stopTimer();
        overlayAlpha = 0.0f;
    }
    else
    {
        // 125 ms into the fade leaves an alpha of 0.75.
        overlayAlpha = juce::jlimit (0.0f, 1.0f, 1.0f - (float) elapsed / (float) fadeMs);
    }

    repaint();
}

void InteractiveSlider::hideValueOverlay()
{
    // A hold left running would start a fade, whose first tick would bring the hidden value back
    // at an alpha of about 0.93.
    stopTimer();
    overlayFading = false;
    overlayAlpha = 0.0f;
    repaint();
}

// No hold is started here, so the value stays up until something else ends it, such as the hold
// after the next release.
void InteractiveSlider::restartValueOverlay()
{
    stopTimer();
    overlayFading = false;
    overlayAlpha = 1.0f;
    repaint();
}

juce::Font InteractiveSlider::valueFontForKnobType() const
{
    // Read at each call, so a changed property takes effect at the next paint or the next opened
    // field.
    const auto knobType = getProperties()["knob_type"].toString();

    if (knobType == "black" || knobType == "white")
        return montserratMediumFontNoFallback (valueFontHeight);

    return jostBlackFont (valueFontHeight);
}

void InteractiveSlider::paint (juce::Graphics& g)
{
    juce::Slider::paint (g);

    // While the field is open, it takes the place of the overlay.
    if (overlayAlpha <= 0.0f || inlineEditing)
        return;

    const auto colour = findColour (juce::Slider::textBoxTextColourId);
    // The fade scales the colour's own alpha: 128 at half fade is drawn with 64.
    const int alpha = juce::jmin (255, juce::roundToInt ((float) colour.getAlpha() * overlayAlpha));

    g.setColour (colour.withAlpha ((juce::uint8) alpha));
    g.setFont (valueFontForKnobType());
    g.drawText (getOverlayText(), getLocalBounds(), juce::Justification::centred, false);
}

juce::String InteractiveSlider::getOverlayText()
{
    auto text = getTextFromValue (getValue());
    // getTextFromValue already handles this for its own text, but a custom textFromValueFunction
    // returns before that point.
    if (text == "-0.00")
        text = "0.00";
    return text;
}

//==============================================================================
bool InteractiveSlider::percentScaleApplies() const
{
    if (! (bool) getProperties().getWithDefault ("percentDisplay", false))
        return false;

    const double minimum = getMinimum();
    // Scaling needs a range within 0 to 1, with a hair's breadth for rounding in the maximum. A
    // range of 0 to 100 is shown unscaled even with the property set.
    return minimum >= 0.0 && std::max (getMaximum(), minimum) <= 1.000000001;
}

juce::String InteractiveSlider::getTextFromValue (double value)
{
    // A custom function supplies the complete text: neither scaling nor suffix is added to it.
    if (textFromValueFunction != nullptr)
        return textFromValueFunction (value);

    // On a percent scale 0.125 becomes 12.5, shown as "12" with integerDisplay and as "12.50"
    // without.
    const double scaled = value * (percentScaleApplies() ? 100.0 : 1.0);

    juce::String text;
    if ((bool) getProperties().getWithDefault ("integerDisplay", false))
    {
        text = wholeNumberText (scaled);
    }
    else
    {
        text = juce::String (scaled, 2);
        // -0.001 would read "-0.00". The test comes before the suffix is added, or it would not
        // match.
        if (text == "-0.00")
            text = "0.00";
    }

    return text + getTextValueSuffix();
}

// Undoes getTextFromValue: strips the unit, parses, scales back, rounds or cuts, then clamps to
// the range. Text that holds no number returns the current value, so a mistyped entry leaves the
// knob alone.
double InteractiveSlider::getValueFromText (const juce::String& input)
{
    const double current = getValue();

    auto text = input.trim();
    if (text.isEmpty())
        return current;

    const auto suffix = getTextValueSuffix();
    if (suffix.isNotEmpty() && text.endsWith (suffix))
        text = text.dropLastCharacters (suffix.length()).trim();

    // The sign is dropped without scaling the number; percentScaleApplies alone decides about the
    // division by 100.
    if (text.isNotEmpty() && text.getLastCharacter() == '%')
        text = text.dropLastCharacters (1).trim();

    // Nothing left but the unit: there is no number to take.
    const auto parsed = parseUserNumber (text);
    if (! parsed.has_value())
        return current;

    const double divisor = percentScaleApplies() ? 100.0 : 1.0;
    // On a percent scale with integerDisplay, 12.7 is rounded to 13 before the division and gives
    // 0.13.
    const double value = (bool) getProperties().getWithDefault ("integerDisplay", false)
                       ? std::nearbyint (*parsed) / divisor
                       : cutToHundredths (*parsed / divisor);

    const double minimum = getMinimum();
    // On a range of 0 to 1, a typed 150 % becomes 1.5 and is held at 1. The inner max keeps the
    // upper limit from falling below the lower one.
    return juce::jlimit (minimum, std::max (getMaximum(), minimum), value);
}

std::optional<double> InteractiveSlider::parseUserNumber (const juce::String& input)
{
    const auto text = input.trim();
    if (text.isEmpty())
        return std::nullopt;

    std::string chars = text.toStdString();
    bool seenDot = false, seenComma = false;

    // This filter keeps out words that from_chars would accept, such as "inf" and "nan". A sign
    // passes only as the first character, so "5-3" and "+-5" are refused.
    for (size_t i = 0; i < chars.size(); ++i)
    {
        const char c = chars[i];

        if (c >= '0' && c <= '9')
            continue;
        if ((c == '+' || c == '-') && i == 0)
            continue;
        if (c == '.' && ! seenDot)
        {
            seenDot = true;
            continue;
        }
        if (c == ',' && ! seenComma)
        {
            seenComma = true;
            continue;
        }
        return std::nullopt;
    }

    // "1,234.5" is refused rather than guessed at, while "2,5" is read as 2.5.
    if (seenDot && seenComma)
        return std::nullopt;

    if (seenComma)
        chars[chars.find (',')] = '.';

    // from_chars reads the "C" form whatever the process locale is; it takes
    // a leading minus but no plus.
    const char* first = chars.data();
    const char* const last = chars.data() + chars.size();
    if (*first == '+')
        ++first;

    double value = 0.0;
    const auto [end, error] = std::from_chars (first, last, value, std::chars_format::fixed);

    // A lone "+" or "." passes the filter but fails here, as does a number too large for a double.
    if (error != std::errc() || end != last || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

//==============================================================================
void InteractiveSlider::removeInlineEditor()
{
    if (auto* label = inlineLabel.getComponent())
    {
        // Cleared first, so nothing below can run finishInlineEdit, which would set the value,
        // notify listeners and start a hold.
        label->onEditorHide = nullptr;
        label->setEditable (false, false, false);
        deleteRetiredLabel (label);
        inlineLabel = nullptr;
    }

    // Shown with no hold to end it, the value would stay on the knob until
    // the next press.
    if (inlineEditing)
    {
        inlineEditing = false;
        hideValueOverlay();
    }
}

void InteractiveSlider::deleteRetiredLabel (InlineEditLabel* label)
{
    removeChildComponent (label);

    for (auto it = labels.begin(); it != labels.end(); ++it)
    {
        if (it->get() == label)
        {
            // Erasing frees the label and invalidates the iterator, hence the immediate return.
            labels.erase (it);
            return;
        }
    }
}

void InteractiveSlider::openInlineEditor()
{
    removeInlineEditor();
    inlineEditing = true;
    overlayAlpha = 0.0f;
    stopTimer();    // a hold started by the click's release has nothing to show
    repaint();

    // finishInlineEdit puts this value back if the edit ends without Return.
    editStartValue = getValue();
    editCommitted = false;

    const auto font = valueFontForKnobType();
    const auto colour = findColour (juce::Slider::textBoxTextColourId);

    // The labels list owns the field; inlineLabel only points to the open one.
    labels.push_back (std::make_unique<InlineEditLabel> (colour, font));
    auto* label = labels.back().get();
    addAndMakeVisible (label);
    inlineLabel = label;

    const int labelHeight = juce::roundToInt (font.getHeight()) + 2;
    // With an 18 px font the label is 20 px high and sits at y = 20 on a 60 px knob. On a knob
    // lower than the label it starts at 0.
    label->setBounds (0, std::max ((getHeight() - labelHeight) / 2, 0), getWidth(), labelHeight);

    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::textColourId, colour);
    label->setJustificationType (juce::Justification::centred);
    label->setFont (font);
    // The field opens empty; Return on an empty field keeps the current value.
    label->setText ({}, juce::dontSendNotification);
    // The last argument makes a loss of focus discard the text, so leaving the field cancels the
    // edit.
    label->setEditable (true, true, true);

    const SafePointer<InlineEditLabel> safeLabel (label);
    label->showEditor();
    // Opening can run other code that closes the field. The label is tested first: had the knob
    // been deleted, its labels would be gone too, and inlineLabel must not be read.
    if (safeLabel == nullptr || inlineLabel != safeLabel)
        return;

    if (auto* editor = label->getInlineEditor())
    {
        editor->grabKeyboardFocus();
        editor->setCaretPosition (0);
        editor->setBorder (juce::BorderSize<int> (0));
        editor->setJustification (juce::Justification::centred);
        const int top = juce::roundToInt (((float) labelHeight - editor->getFont().getHeight()) * 0.5f);
        editor->setIndents (0, std::max (top, 0));
        editor->onReturn = [this] { commitInlineEdit(); };
    }

    // Set last, so a field hidden while it is still being opened does not count as a finished
    // edit.
    label->onEditorHide = [this] { finishInlineEdit(); };
}

void InteractiveSlider::commitInlineEdit()
{
    auto* label = inlineLabel.getComponent();
    if (label == nullptr)
        return;

    const double oldValue = getValue();
    juce::String text;
    if (auto* editor = label->getCurrentTextEditor())
        text = editor->getText().trim();

    const double newValue = getValueFromText (text);

    // A value-change listener may delete this knob.
    const SafePointer<InteractiveSlider> self (this);
    if (! juce::exactlyEqual (newValue, oldValue))
        setValue (newValue, juce::sendNotificationSync);
    if (self == nullptr)
        return;

    // Must be set before the field is hidden: hiding runs finishInlineEdit, which would otherwise
    // restore the old value over the new one.
    editCommitted = true;

    // Looked up again because a listener may have closed the field. True discards the label's
    // text, as the value has already been taken.
    if (auto* stillOpen = inlineLabel.getComponent())
        stillOpen->hideEditor (true);
}

void InteractiveSlider::finishInlineEdit()
{
    const SafePointer<InteractiveSlider> self (this);
    if (! editCommitted)
        setValue (editStartValue, juce::sendNotificationSync);
    if (self == nullptr)
        return;

    // Fetched before inlineLabel is cleared, since the posted deletion below still needs it.
    auto* finished = inlineLabel.getComponent();

    stopTimer();
    inlineLabel = nullptr;
    // Cleared so that paint draws the overlay again; the value then holds and fades as after a
    // mouse release.
    inlineEditing = false;
    overlayFading = false;
    overlayAlpha = 1.0f;
    repaint();
    startTimer (holdMs);

    if (finished == nullptr)
        return;

    // The label is inside its own callback here: it goes later, through the
    // message queue, and only while both it and this knob still exist.
    finished->setInterceptsMouseClicks (false, false);
    juce::MessageManager::callAsync ([slider = SafePointer<InteractiveSlider> (this),
                                      label = SafePointer<InlineEditLabel> (finished)]
    {
        if (slider != nullptr && label != nullptr)
            slider->deleteRetiredLabel (label.getComponent());
    });
}
