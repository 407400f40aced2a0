/*
 * Drives an InteractiveSlider's in-place text field and checks which value the knob holds
 * afterwards. A test opens a KnobWindow through the macro, waits for focus, opens the field with
 * openEditor(), then sends keys or clicks and reads the knob. Closing happens in two stages:
 * editing ends first, while the label stays a child of the knob until a posted call runs. The
 * tests therefore check the value and the editing state first and pump messages through
 * labelsGone() last. Some tests destroy the knob on purpose, so code that runs after a callback
 * has to allow for a null knob.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/InteractiveSlider.h"

#include <memory>

// The knob's inline value entry on a real, focused window: double click,
// typed keys, Return, Escape and clicks delivered through the window's peer
// as the windowing system delivers them.
namespace
{
    class KnobWindow
    {
    public:
        KnobWindow()
        {
            knob = std::make_unique<InteractiveSlider>();
            knob->setSliderStyle (juce::Slider::RotaryVerticalDrag);
            // An interval of 0 turns snapping off, so a typed value can be compared exactly.
            knob->setRange (0.0, 1.0, 0.0);
            // With this set, typing 29 is expected to give 0.29. The knobs rebuilt inside later
            // tests do not set it.
            knob->getProperties().set ("percentDisplay", true);
            knob->setValue (0.5, juce::dontSendNotification);
            knob->setBounds (10, 10, 80, 80);
            elsewhere.setBounds (110, 10, 80, 80);
            // Without this, a click here would not take the keyboard focus away from the open
            // field.
            elsewhere.setWantsKeyboardFocus (true);

            window.setSize (200, 100);
            window.addAndMakeVisible (*knob);
            window.addAndMakeVisible (elsewhere);
            window.addToDesktop (juce::ComponentPeer::windowHasDropShadow);
            window.setTopLeftPosition (100, 100);
            window.setVisible (true);
            window.toFront (true);
        }

        ~KnobWindow() { knob.reset(); }

        // Focus arrives asynchronously, so messages must be pumped. The other helpers rely on this
        // having returned true: peer() dereferences the window's peer unchecked, and keys go to
        // the focused component.
        bool ready()
        {
            return QorUiTest::pumpUntil ([this] { return window.getPeer() != nullptr && window.getPeer()->isFocused(); });
        }

        juce::ComponentPeer& peer() { return *window.getPeer(); }

        void click (juce::Point<int> positionInWindow)
        {
            const auto pos = positionInWindow.toFloat();
            peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, juce::ModifierKeys::leftButtonModifier,
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::Time::currentTimeMillis());
            peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, juce::ModifierKeys(),
                                     juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                     juce::Time::currentTimeMillis());
        }

        // Double-clicks the knob and waits until its field has the keyboard
        // focus; null when it never has.
        InteractiveSlider::InlineEditLabel::InlineConfirmTextEditor* openEditor()
        {
            // Bounds are relative to the window, which is also the peer's component, so (10, 10,
            // 80, 80) gives (50, 50) with no conversion.
            const auto centre = knob->getBounds().getCentre();
            // Two clicks at one point in quick succession are what the framework counts as a
            // double click.
            click (centre);
            click (centre);
            const auto focused = QorUiTest::pumpUntil ([this]
            {
                auto* label = knob->getInlineLabel();
                return label != nullptr && label->getInlineEditor() != nullptr && label->getInlineEditor()->hasKeyboardFocus (false);
            });
            // Fetched again because pumping may have replaced or removed the label since the last
            // check.
            auto* label = knob->getInlineLabel();
            return focused && label != nullptr ? label->getInlineEditor() : nullptr;
        }

        void type (const juce::String& text)
        {
            for (auto c : text)
                peer().handleKeyPress (juce::KeyPress ((int) c, juce::ModifierKeys(), c));
        }

        void press (int keyCode) { peer().handleKeyPress (juce::KeyPress (keyCode)); }

        // No label left on the knob once the posted deletion has run.
        bool labelsGone()
        {
            // Counts children instead of asking getInlineLabel(), which already returns null while
            // the old label is still attached.
            return QorUiTest::pumpUntil ([this] { return knob == nullptr || knob->getNumChildComponents() == 0; });
        }

        juce::Component window;
        std::unique_ptr<InteractiveSlider> knob;
        juce::Component elsewhere;
    };
}

// Declares w in the test's own scope, so the body cannot be wrapped in a block. The display is
// checked before a window is built, and the caller's semicolon ends the last statement.
#define OPEN_WINDOW_OR_SKIP(w)                                   \
    if (! QorUiTest::haveDisplay())                              \
        QOR_SKIP_WINDOW_TEST ("needs a display (scripts/with-xvfb.sh)"); \
    KnobWindow w;                                                \
    if (! w.ready())                                             \
        QOR_SKIP_WINDOW_TEST ("the test window did not get the focus")

TEST (KnobInlineEdit, TypedValueCommitsOnReturn)
{
    OPEN_WINDOW_OR_SKIP (w);
    int changes = 0;
    w.knob->onValueChange = [&] { ++changes; };

    auto* field = w.openEditor();
    ASSERT_NE (field, nullptr);
    EXPECT_TRUE (w.knob->isInlineEditing());

    // A second double click while the field is open changes nothing.
    auto* label = w.knob->getInlineLabel();
    w.knob->mouseDoubleClick (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                w.knob.get(), w.knob.get(), {}, {}, {}, 2, false));
    EXPECT_EQ (w.knob->getInlineLabel(), label);

    w.type ("29");
    EXPECT_EQ (field->getText(), "29");
    w.press (juce::KeyPress::returnKey);

    // In a double, 0.29 * 100 is 28.999999999999996, so cutting that to a whole percent would give
    // 28.
    EXPECT_EQ (w.knob->getValue(), 0.29);  // exactly as typed, not cut to 0.28
    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (w.knob->isInlineEditing());
    EXPECT_EQ (w.knob->getInlineLabel(), nullptr);
    // Overlay and timer are read before labelsGone() pumps messages, since a timer step could
    // change them.
    EXPECT_EQ (w.knob->getOverlayAlpha(), 1.0f);
    EXPECT_EQ (w.knob->getTimerInterval(), InteractiveSlider::holdMs);
    EXPECT_TRUE (w.labelsGone());
}

TEST (KnobInlineEdit, EscapeAndClickingElsewhereRestoreTheStartValue)
{
    OPEN_WINDOW_OR_SKIP (w);

    for (bool byClick : { false, true })
    {
        SCOPED_TRACE (byClick ? "click elsewhere" : "Escape");
        w.knob->setValue (0.5, juce::dontSendNotification);
        ASSERT_NE (w.openEditor(), nullptr);

        // Three different values tell the outcomes apart: 0.5 is the start value, 0.8 the host's,
        // and a commit of the typed 10 would give neither.
        w.knob->setValue (0.8, juce::sendNotificationSync);  // the host moves the parameter meanwhile
        w.type ("10");

        if (byClick)
            w.click (w.elsewhere.getBounds().getCentre());
        else
            w.press (juce::KeyPress::escapeKey);

        EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return ! w.knob->isInlineEditing(); }));
        EXPECT_EQ (w.knob->getValue(), 0.5);
        EXPECT_TRUE (w.labelsGone());
    }
}

TEST (KnobInlineEdit, EmptyOrUnreadableReturnCommitsNothingAndRestoresNothing)
{
    OPEN_WINDOW_OR_SKIP (w);

    // The empty string sends no key at all, so Return reaches an untouched field.
    for (auto* typed : { "", "  ", "abc" })
    {
        SCOPED_TRACE (typed);
        w.knob->setValue (0.5, juce::dontSendNotification);
        ASSERT_NE (w.openEditor(), nullptr);
        w.knob->setValue (0.8, juce::dontSendNotification);

        w.type (typed);
        w.press (juce::KeyPress::returnKey);
        EXPECT_FALSE (w.knob->isInlineEditing());
        // Still 0.8, so Return with nothing usable does not go back to the 0.5 held at opening, as
        // Escape would.
        EXPECT_EQ (w.knob->getValue(), 0.8);
        EXPECT_TRUE (w.labelsGone());
    }
}

TEST (KnobInlineEdit, ReturnInTheFieldItselfCommits)
{
    OPEN_WINDOW_OR_SKIP (w);
    auto* field = w.openEditor();
    ASSERT_NE (field, nullptr);

    // Set without a change message and confirmed on the field directly, bypassing the peer. The
    // expected 0.45 shows that what follows the comma is dropped.
    field->setText ("45,6", false);
    EXPECT_TRUE (field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_EQ (w.knob->getValue(), 0.45);
    EXPECT_TRUE (w.labelsGone());
}

TEST (KnobInlineEdit, ACallbackMayDeleteTheKnob)
{
    OPEN_WINDOW_OR_SKIP (w);

    // From the commit (Return) and from the restore (Escape).
    for (int key : { (int) juce::KeyPress::returnKey, (int) juce::KeyPress::escapeKey })
    {
        SCOPED_TRACE (key);
        // The first pass ends with the knob deleted, so the second needs a new one in the same
        // window.
        if (w.knob == nullptr)
        {
            w.knob = std::make_unique<InteractiveSlider>();
            w.knob->setRange (0.0, 1.0, 0.0);
            w.knob->setBounds (10, 10, 80, 80);
            w.window.addAndMakeVisible (*w.knob);
        }
        w.knob->setValue (0.5, juce::dontSendNotification);
        ASSERT_NE (w.openEditor(), nullptr);
        // Moves the value off 0.5 so that Escape's restore is a real change and fires the callback
        // too. It must come before the callback is installed.
        w.knob->setValue (0.7, juce::dontSendNotification);

        w.knob->onValueChange = [&w] { w.knob.reset(); };
        w.type ("0.25");
        w.press (key);

        EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return w.knob == nullptr; }));
        QorUiTest::pump (50);  // the posted deletion finds no knob
    }
}

TEST (KnobInlineEdit, AKnobDeletedBeforeItsLabelGoesTakesTheLabelWithIt)
{
    OPEN_WINDOW_OR_SKIP (w);
    ASSERT_NE (w.openEditor(), nullptr);
    w.type ("30");
    w.press (juce::KeyPress::returnKey);
    // Must run before any pumping, or the posted deletion could already have removed the label.
    ASSERT_EQ (w.knob->getNumChildComponents(), 1);  // the label waits for its posted deletion

    juce::Component::SafePointer<juce::Component> label (w.knob->getChildComponent (0));
    w.knob.reset();
    // Checked before pumping, so only the knob's own destruction can have cleared the pointer.
    EXPECT_EQ (label.getComponent(), nullptr);  // freed with the knob, not leaked
    QorUiTest::pump (50);                        // and the posted call touches nothing

    // An open field goes with its knob too.
    w.knob = std::make_unique<InteractiveSlider>();
    w.knob->setRange (0.0, 1.0, 0.0);
    w.knob->setBounds (10, 10, 80, 80);
    w.window.addAndMakeVisible (*w.knob);
    ASSERT_NE (w.openEditor(), nullptr);
    w.type ("3");
    // Here no Return or Escape came first, so the knob goes while its field is still being edited.
    w.knob.reset();
    QorUiTest::pump (50);
}
