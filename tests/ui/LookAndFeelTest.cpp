/*
 * Checks two JUCE look-and-feels by calling their drawing methods directly on transparent ARGB
 * images and examining the pixels. For knobs, drawKnob renders one picture for a given size, type
 * and angle range, and samePixels and paintedArea then compare two such pictures or measure one,
 * so no stored reference pictures are needed. For text fields, the background and the outline are
 * drawn separately. The outline depends on real keyboard focus, so its focused case needs a
 * desktop window, while the rest draws off screen.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/KelDialogLookAndFeel.h"
#include "ui/KelKnobLookAndFeel.h"

#include <cmath>

namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // The defaults put the knob halfway between -135 and +135 degrees, which is an angle of 0.
    struct Knob
    {
        float pos = 0.5f, start = -0.75f * pi, end = 0.75f * pi;
    };

    // A rotary slider of the given size drawn by a look-and-feel into a
    // transparent image, optionally placed at an offset in a larger one.
    juce::Image drawKnob (juce::LookAndFeel& lnf, int w, int h, const juce::var& knobType, Knob k = {},
                          juce::Point<int> offset = {}, juce::Rectangle<int> canvas = {})
    {
        juce::Slider slider (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        slider.setSize (w, h);
        // A void type leaves the property unset, which is a different case from setting it to an
        // empty string.
        if (! knobType.isVoid())
            slider.getProperties().set ("knob_type", knobType);

        if (canvas.isEmpty())
            canvas = { w, h };

        juce::Image image (juce::Image::ARGB, canvas.getWidth(), canvas.getHeight(), true);
        juce::Graphics g (image);
        // Shifting the origin leaves the arguments of the draw call unchanged, so a picture drawn
        // at an offset differs from the plain one only by that shift.
        g.setOrigin (offset);
        // Position and angles go straight to the look-and-feel; the slider's own value and rotary
        // range are not set to match.
        lnf.drawRotarySlider (g, 0, 0, w, h, k.pos, k.start, k.end, slider);
        return image;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        // Sizes are compared first because the loop below covers only the area of a. There is no
        // tolerance: one differing pixel makes the result false.
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Returns the smallest rectangle holding every pixel with some alpha, or an empty one for a
    // blank image. Pixels at (3, 4) and (7, 4) alone give x 3, y 4, width 5, height 1.
    juce::Rectangle<int> paintedArea (const juce::Image& image)
    {
        juce::Rectangle<int> area;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
        return area;
    }
}

TEST (KnobLookAndFeel, UnknownKnobTypesGetTheFrameworksKnob)
{
    KelKnobLookAndFeel kel;
    juce::LookAndFeel_V4 framework;

    const auto frameworkKnob = drawKnob (framework, 90, 90, {});
    // Guards the comparisons below, which would mean little if the reference picture were blank.
    ASSERT_FALSE (paintedArea (frameworkKnob).isEmpty());

    // Type names must match exactly: another case, a leading space, an empty string, a number or
    // no property at all falls back to the framework's drawing.
    for (const juce::var& type : { juce::var(), juce::var ("Red"), juce::var ("WHITE"), juce::var (""),
                                   juce::var ("purple"), juce::var (" red"), juce::var (3) })
        EXPECT_TRUE (samePixels (drawKnob (kel, 90, 90, type), frameworkKnob)) << type.toString();

    for (const char* type : { "red", "orange", "black", "white" })
    {
        const auto knob = drawKnob (kel, 90, 90, type);
        EXPECT_FALSE (samePixels (knob, frameworkKnob)) << type;
        EXPECT_GT (paintedArea (knob).getWidth(), 60) << type << ": the image fills the slider";
    }
}

TEST (KnobLookAndFeel, ImageTurnsFromStartToEndAngle)
{
    // The same angle reached by different (position, start, end) triples
    // draws the same picture; different angles draw different ones.
    KelKnobLookAndFeel kel;

    for (const char* type : { "red", "white" })
    {
        // The angle is start + pos * (end - start). Here it is 0.25 + 0 * 1.75 = 0.25, and the
        // next two give -1 + 1 * 1.25 and 0 + 0.5 * 0.5, also 0.25. These values are exact in
        // floating point, so the pictures can be compared without tolerance.
        const auto atStart = drawKnob (kel, 64, 64, type, { 0.0f, 0.25f, 2.0f });
        EXPECT_TRUE (samePixels (atStart, drawKnob (kel, 64, 64, type, { 1.0f, -1.0f, 0.25f }))) << type;
        EXPECT_TRUE (samePixels (atStart, drawKnob (kel, 64, 64, type, { 0.5f, 0.0f, 0.5f }))) << type;

        // Position 1 of 0.25..2 and position 0 of 2..5 both give 2 radians.
        const auto atEnd = drawKnob (kel, 64, 64, type, { 1.0f, 0.25f, 2.0f });
        EXPECT_TRUE (samePixels (atEnd, drawKnob (kel, 64, 64, type, { 0.0f, 2.0f, 5.0f }))) << type;
        EXPECT_FALSE (samePixels (atStart, atEnd)) << type;
    }
}

TEST (KnobLookAndFeel, NonSquareSliderShowsTheWholeImageCentred)
{
    // A 160 x 80 slider draws exactly what an 80 x 80 one draws, moved 40 px
    // to the right; an 80 x 160 one the same, moved 40 px down.
    KelKnobLookAndFeel kel;
    // This gives -2 + 0.3 * 4 = -0.8 radians, so centring is checked on a turned image and not on
    // an upright one.
    const Knob k { 0.3f, -2.0f, 2.0f };

    for (const char* type : { "orange", "black" })
    {
        const auto wide = drawKnob (kel, 160, 80, type, k);
        EXPECT_TRUE (samePixels (wide, drawKnob (kel, 80, 80, type, k, { 40, 0 }, { 160, 80 }))) << type;

        const auto tall = drawKnob (kel, 80, 160, type, k);
        EXPECT_TRUE (samePixels (tall, drawKnob (kel, 80, 80, type, k, { 0, 40 }, { 80, 160 }))) << type;

        const auto area = paintedArea (wide);
        // getRight() is one past the last painted column, so 160 - getRight() is the empty margin
        // on the right. It may differ from the left margin by one pixel.
        EXPECT_NEAR (area.getX(), 160 - area.getRight(), 1) << type;
        EXPECT_NEAR (area.getY(), 80 - area.getBottom(), 1) << type;
    }
}

TEST (DialogLookAndFeel, RoundedFieldBackgroundAndNoOutlineWithoutFocus)
{
    KelDialogLookAndFeel lnf;
    juce::TextEditor editor;
    editor.setSize (120, 36);

    // Each call gets a fresh transparent image, so nothing from an earlier drawing shows through.
    const auto draw = [&] (auto operation)
    {
        juce::Image image (juce::Image::ARGB, 120, 36, true);
        juce::Graphics g (image);
        operation (g);
        return image;
    };

    // The editor's own colour when it has one, else the look-and-feel's.
    lnf.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF202428u));
    // The editor must use lnf, or its colour lookup would not reach the background colour set
    // there.
    editor.setLookAndFeel (&lnf);
    // The transparent entry stands for "no colour of its own" and has to come first: once the
    // second pass sets a colour on the editor, it stays set.
    for (auto [own, expected] : { std::pair { juce::Colour(), juce::Colour (0xFF202428u) },
                                  std::pair { juce::Colour (0xFF3A1020u), juce::Colour (0xFF3A1020u) } })
    {
        if (! own.isTransparent())
            editor.setColour (juce::TextEditor::backgroundColourId, own);

        const auto background = draw ([&] (juce::Graphics& g) { lnf.fillTextEditorBackground (g, 120, 36, editor); });
        EXPECT_EQ (background.getPixelAt (60, 18), expected);
        EXPECT_EQ (background.getPixelAt (0, 0).getAlpha(), 0) << "corners are rounded";
        EXPECT_EQ (background.getPixelAt (119, 35).getAlpha(), 0);
        EXPECT_EQ (background.getPixelAt (60, 0), expected) << "straight edges reach the border";
    }

    // The editor was never put on the desktop, so it cannot have the keyboard focus here.
    const auto outline = draw ([&] (juce::Graphics& g) { lnf.drawTextEditorOutline (g, 120, 36, editor); });
    EXPECT_TRUE (paintedArea (outline).isEmpty());
    // Detaches lnf while both objects still exist, since a look-and-feel must not be destroyed
    // while a component uses it.
    editor.setLookAndFeel (nullptr);
}

TEST (DialogLookAndFeel, WhiteRoundedOutlineWhileTheFieldHasFocus)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display for keyboard focus");

    KelDialogLookAndFeel lnf;
    juce::Component window;
    juce::TextEditor editor;
    window.setSize (200, 80);
    editor.setBounds (20, 20, 120, 36);
    window.addAndMakeVisible (editor);
    // Keyboard focus needs a native window, which this call creates for the parent component.
    window.addToDesktop (0);
    window.setVisible (true);
    editor.setLookAndFeel (&lnf);

    const auto drawOutline = [&]
    {
        juce::Image image (juce::Image::ARGB, 120, 36, true);
        juce::Graphics g (image);
        lnf.drawTextEditorOutline (g, 120, 36, editor);
        return image;
    };

    // The grab is repeated on every poll because the window system may activate the window only
    // after some events have been handled.
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { editor.grabKeyboardFocus(); return editor.hasKeyboardFocus (true); }));
    const auto focused = drawOutline();
    // Exact white means that the line covers this row of pixels completely and is opaque.
    EXPECT_EQ (focused.getPixelAt (60, 0), juce::Colours::white) << "top edge";
    EXPECT_EQ (focused.getPixelAt (0, 18), juce::Colours::white) << "left edge";
    EXPECT_EQ (focused.getPixelAt (60, 18).getAlpha(), 0) << "only the outline";
    EXPECT_EQ (focused.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";

    editor.giveAwayKeyboardFocus();
    // The loss of focus is also waited for, so that the second outline is not drawn too early.
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return ! editor.hasKeyboardFocus (true); }));
    EXPECT_TRUE (paintedArea (drawOutline()).isEmpty());

    editor.setLookAndFeel (nullptr);
    window.removeFromDesktop();
}
