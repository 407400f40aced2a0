/*
 * Exercises a knob's text conversions, its drag rates and its fading value overlay by calling the
 * knob's own members and handlers. The conversion checks read tables shared by the ordinary tests
 * and by one that repeats them under a comma-decimal locale, so a new row is tested both ways. The
 * drag tests send hand-made mouse events through a helper that remembers the press position and
 * puts it into each later event. The overlay tests replace the knob's clock and call its timer
 * callback themselves, so their timing does not depend on the machine.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/InteractiveSlider.h"

#include <clocale>
#include <cstdlib>
#include <optional>

namespace
{
    // One knob configuration. The tables fill it by position, so a change in the order of the
    // fields changes the meaning of each setup.
    struct KnobSetup
    {
        double minimum, maximum;
        bool integerDisplay, percentDisplay;
        const char* suffix;
    };

    // The interval of 0.0 makes the range continuous, so rounding or cutting seen in a result
    // comes from the text conversion and not from the slider snapping to steps. The two display
    // flags travel as component properties, found by these exact names.
    void configure (InteractiveSlider& knob, const KnobSetup& setup)
    {
        knob.setRange (setup.minimum, setup.maximum, 0.0);
        knob.getProperties().set ("integerDisplay", setup.integerDisplay);
        knob.getProperties().set ("percentDisplay", setup.percentDisplay);
        knob.setTextValueSuffix (setup.suffix);
    }

    constexpr KnobSetup percentWhole { 0.0, 100.0, true, true, "%" };  // a 0..100 knob shown in whole percent
    constexpr KnobSetup percentOfOne { 0.0, 1.0, false, true, "" };    // a 0..1 knob shown as 0..100
    constexpr KnobSetup plain { -20.0, 20.0, false, false, "" };
    constexpr KnobSetup decibels { -20.0, 20.0, false, false, " dB" };

    // Switches LC_NUMERIC to a locale whose decimal point is a comma, as hosts
    // and JUCE's X11 key handling may do, for the life of the object. When no
    // such locale is installed it builds one in the test's home with
    // localedef.
    class CommaLocale
    {
    public:
        CommaLocale()
        {
            // A null locale name queries without changing anything. The answer is copied into a
            // String because a later setlocale call may overwrite the buffer it points to.
            previous = std::setlocale (LC_NUMERIC, nullptr);

            // Building a locale is slow, so it happens only after the installed ones have failed;
            // the second attempt then looks for the new one.
            if (! tryLocales() && buildPrivateLocale())
                tryLocales();
        }

        // The locale belongs to the whole process, so without this the tests that run later would
        // inherit the comma.
        ~CommaLocale() { std::setlocale (LC_NUMERIC, previous.toRawUTF8()); }

        bool active() const { return isActive; }

    private:
        // Leaves the first suitable locale switched on and returns true, or puts the previous one
        // back and returns false.
        bool tryLocales()
        {
            for (auto* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8" })
            {
                // A successful setlocale does not prove that the decimal point is a comma, so
                // strtod has to confirm it: where the point is a dot, reading "0,5" stops at the
                // comma and gives 0.
                if (std::setlocale (LC_NUMERIC, name) != nullptr && juce::exactlyEqual (std::strtod ("0,5", nullptr), 0.5))
                    return isActive = true;
            }
            // A candidate may have been switched on and then failed the strtod check, so the
            // earlier locale has to be set again.
            std::setlocale (LC_NUMERIC, previous.toRawUTF8());
            return false;
        }

        // Compiles a German locale into a directory named like the first candidate in
        // tryLocales(), then points LOCPATH at its parent, where glibc looks for locales. True
        // means that localedef started and the variable was set; whether the locale works is
        // decided by the next tryLocales().
        static bool buildPrivateLocale()
        {
            const auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("locales");
            dir.createDirectory();
            juce::ChildProcess localedef;
            if (! localedef.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8",
                                                       dir.getChildFile ("de_DE.UTF-8").getFullPathName() }))
                return false;
            // The files must be complete before setlocale looks for them, hence the wait of up to
            // a minute.
            localedef.waitForProcessToFinish (60000);
            return ::setenv ("LOCPATH", dir.getFullPathName().toRawUTF8(), 1) == 0;
        }

        juce::String previous;
        bool isActive = false;
    };

    // A typed string and the number it stands for; nullopt marks text that must be refused.
    struct ParseCase
    {
        const char* text;
        std::optional<double> expected;
    };

    // Either a dot or a comma may be the decimal separator, but just one of them once: "0,25" is
    // 0.25, while "1,000.5" has two separators and is refused. Spaces around the number and one
    // leading sign are accepted; exponents, hex, units and non-ASCII digits are not.
    const ParseCase parseTable[] = {
        { "12", 12.0 },          { "  12  ", 12.0 },      { "+7", 7.0 },          { "-0,5", -0.5 },
        { "-0.5", -0.5 },        { "0,25", 0.25 },        { ".5", 0.5 },          { "-.5", -0.5 },
        { "5.", 5.0 },           { "007", 7.0 },          { "1.13", 1.13 },
        { "", std::nullopt },    { "   ", std::nullopt }, { "+", std::nullopt },  { "-", std::nullopt },
        { ".", std::nullopt },   { ",", std::nullopt },   { "1,000.5", std::nullopt },
        { "1.2.3", std::nullopt }, { "1,,2", std::nullopt }, { "5-", std::nullopt }, { "+-5", std::nullopt },
        { "1e3", std::nullopt }, { "1 2", std::nullopt }, { "0x10", std::nullopt }, { "inf", std::nullopt },
        { "nan", std::nullopt }, { "12%", std::nullopt }, { "\xd9\xa1", std::nullopt },  // an Arabic-Indic one
    };

    void expectParseTable()
    {
        for (const auto& c : parseTable)
        {
            const auto parsed = InteractiveSlider::parseUserNumber (juce::String::fromUTF8 (c.text));
            // An ASSERT rather than an EXPECT, because a mismatch must leave this helper before
            // the empty optional is dereferenced below.
            ASSERT_EQ (parsed.has_value(), c.expected.has_value()) << "\"" << c.text << "\"";
            if (c.expected.has_value())
            {
                // Compared exactly, so parsing has to give the same double as the literal in the
                // table.
                EXPECT_EQ (*parsed, *c.expected) << "\"" << c.text << "\"";
            }
        }

        // A number too large for a double is refused, not taken as infinity.
        EXPECT_FALSE (InteractiveSlider::parseUserNumber (juce::String::repeatedString ("9", 400)).has_value());
    }

    // In the rows whose text can't be read, 'expected' equals 'current', as the knob must keep its
    // value. In the other rows the two differ, so a conversion that merely returned the old value
    // would fail. The cut to two decimals applies to the stored value: "45.6" on the 0..1 knob is
    // 0.456 and becomes 0.45. "29" guards the cut against binary error, since 0.29 * 100 falls
    // just below 29 in a double and plain truncation would give 0.28.
    struct TextCase
    {
        KnobSetup setup;
        const char* typed;
        double current;   // the knob's value while the text is read
        double expected;
    };

    // Typed text → value, with the knob at 'current'.
    const TextCase textTable[] = {
        { percentWhole, "50 %", 10.0, 50.0 },  { percentWhole, "50%", 10.0, 50.0 },
        { percentWhole, "49.5", 10.0, 50.0 },  { percentWhole, "48.5", 10.0, 48.0 },  // halves to even
        { percentWhole, "150", 10.0, 100.0 },  { percentWhole, "-3", 10.0, 0.0 },     // clamped
        { percentWhole, "%", 10.0, 10.0 },     { percentWhole, "abc", 10.0, 10.0 },
        { percentOfOne, "45", 0.3, 0.45 },     { percentOfOne, "12.349", 0.3, 0.12 },
        { percentOfOne, "45.6", 0.3, 0.45 },   { percentOfOne, "29", 0.3, 0.29 },
        { percentOfOne, "29 %", 0.3, 0.29 },   { percentOfOne, "57", 0.3, 0.57 },
        { percentOfOne, "45,6", 0.3, 0.45 },   { percentOfOne, "", 0.3, 0.3 },
        { plain, "-0,5", 3.0, -0.5 },          { plain, "+7", 3.0, 7.0 },
        { plain, "1.13", 3.0, 1.13 },          { plain, "-1.13", 3.0, -1.13 },
        { plain, "2.017", 3.0, 2.01 },         { plain, "-2.019", 3.0, -2.01 },  // cut, not rounded
        { plain, "1,000.5", 3.0, 3.0 },        { plain, "1.2.3", 3.0, 3.0 },
        { plain, "5-", 3.0, 3.0 },             { plain, "1e3", 3.0, 3.0 },
        { plain, "25", 3.0, 20.0 },
        { decibels, "-6 dB", 3.0, -6.0 },      { decibels, "4.5", 3.0, 4.5 },
    };

    void expectTextTable()
    {
        for (const auto& c : textTable)
        {
            // A new knob for each row keeps one row's range, flags or value from reaching the
            // next.
            InteractiveSlider knob;
            configure (knob, c.setup);
            // Set after configure(), because the slider limits a value to the range in force at
            // the time.
            knob.setValue (c.current, juce::dontSendNotification);
            EXPECT_EQ (knob.getValueFromText (c.typed), c.expected) << "\"" << c.typed << "\"";
        }
    }

    struct ValueCase
    {
        KnobSetup setup;
        double value;
        const char* expected;
    };

    // Two decimals by default, so 0.456 on the 0..1 percent knob is multiplied by 100 and reads
    // "45.60"; whole-number display rounds halves to even, so 48.5 reads "48%" and 49.5 reads
    // "50%". A value that rounds to zero loses its minus sign, as -0.001 shows.
    const ValueCase valueTable[] = {
        { percentOfOne, 0.456, "45.60" },  { percentOfOne, 0.0, "0.00" },   { percentOfOne, 1.0, "100.00" },
        { percentWhole, 48.5, "48%" },     { percentWhole, 49.5, "50%" },   { percentWhole, 73.2, "73%" },
        { plain, -0.001, "0.00" },         { plain, -7.25, "-7.25" },       { plain, 12.0, "12.00" },
        { decibels, -6.0, "-6.00 dB" },
        // Shown in percent only when the range lies within 0..1.
        { { 0.0, 2.0, false, true, "" }, 0.5, "0.50" },
    };

    void expectValueTable()
    {
        for (const auto& c : valueTable)
        {
            InteractiveSlider knob;
            configure (knob, c.setup);
            // The knob's own value is left alone here: the text has to follow from the argument
            // and the setup.
            EXPECT_EQ (knob.getTextFromValue (c.value), juce::String (c.expected)) << c.value;
        }
    }
}

TEST (KnobText, ParsesTypedNumbersByTheEntryRules)
{
    expectParseTable();
}

TEST (KnobText, TypedTextBecomesAValue)
{
    expectTextTable();
}

TEST (KnobText, ValueBecomesText)
{
    expectValueTable();

    // An attached knob shows its parameter's own text, without the suffix.
    InteractiveSlider knob;
    configure (knob, decibels);
    // One decimal and the word OFF differ from the knob's own two-decimal format, so the expected
    // strings can only come from this function.
    knob.textFromValueFunction = [] (double v) { return v <= -20.0 ? juce::String ("OFF") : juce::String (v, 1); };
    EXPECT_EQ (knob.getTextFromValue (-20.0), "OFF");
    EXPECT_EQ (knob.getTextFromValue (3.0), "3.0");
}

TEST (KnobText, ConversionsHoldUnderACommaDecimalLocale)
{
    // Must stay in scope until the last table has run, since its destructor switches the locale
    // back.
    CommaLocale locale;
    // GTEST_SKIP returns from the test, so the tables are not run again under an ordinary locale
    // and counted as a pass.
    if (! locale.active())
        GTEST_SKIP() << "no comma-decimal locale available";

    expectParseTable();
    expectTextTable();
    expectValueTable();
}

//==============================================================================
namespace
{
    // Builds a single-click event with the left button held. The knob is both the event's
    // component and its originator, so positions are in the knob's own coordinates. The last
    // argument reports a drag as soon as the position differs from the press.
    juce::MouseEvent mouseEvent (InteractiveSlider& knob, juce::Point<float> position, juce::Point<float> downPosition,
                                 juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, mods.withFlags (juce::ModifierKeys::leftButtonModifier),
                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                 &knob, &knob, now, downPosition, now, 1, position != downPosition };
    }

    // Drives one drag through the knob's own mouse handlers.
    struct Drag
    {
        // Held by reference, so the knob must outlive the drag.
        InteractiveSlider& knob;
        juce::Point<float> down;

        // Constructing the object is the press. There is no release in a destructor, so a test
        // ends the gesture itself with release().
        Drag (InteractiveSlider& k, juce::Point<float> start, bool shift = false) : knob (k), down (start)
        {
            knob.mouseDown (mouseEvent (knob, down, down, shift ? juce::ModifierKeys::shiftModifier : 0));
        }

        // Takes an absolute position, not a step from the last one. Passing the same position with
        // another 'shift' models a key change while the mouse rests.
        void to (juce::Point<float> position, bool shift)
        {
            knob.mouseDrag (mouseEvent (knob, position, down, shift ? juce::ModifierKeys::shiftModifier : 0));
        }

        void release (juce::Point<float> position)
        {
            knob.mouseUp (mouseEvent (knob, position, down, 0));
        }
    };

    // A movement of 'pixels' in the direction that raises the value.
    juce::Point<float> raise (juce::Slider::SliderStyle style, juce::Point<float> from, float pixels)
    {
        // Rightwards raises a horizontal knob. The other styles go upwards, which means
        // subtracting because y grows downwards on screen. A negative 'pixels' lowers the value.
        if (style == juce::Slider::RotaryHorizontalDrag)
            return from + juce::Point<float> (pixels, 0.0f);
        return from - juce::Point<float> (0.0f, pixels);
    }
}

// Each change of Shift must make the current value and mouse position the new starting point.
// Measuring the whole drag from the press at the new rate would make the value leap.
TEST (KnobDrag, ShiftMidDragChangesTheRateWithoutAJump)
{
    for (auto style : { juce::Slider::RotaryVerticalDrag, juce::Slider::RotaryHorizontalDrag,
                        juce::Slider::RotaryHorizontalVerticalDrag })
    {
        SCOPED_TRACE (style);
        InteractiveSlider knob;
        knob.setSliderStyle (style);
        knob.setRange (0.0, 1.0, 0.0);
        knob.setValue (0.5, juce::dontSendNotification);
        knob.setSize (80, 80);

        auto pos = juce::Point<float> (40.0f, 40.0f);
        Drag drag (knob, pos);
        EXPECT_EQ (knob.getMouseDragSensitivity(), InteractiveSlider::normalDragPixels);

        // At 500 pixels for the full range, 100 pixels add 0.2 and take the knob from 0.5 to 0.7.
        pos = raise (style, pos, 100.0f);
        drag.to (pos, false);
        EXPECT_NEAR (knob.getValue(), 0.5 + 100.0 / 500.0, 1.0e-6);

        // Shift pressed: nothing moves until the mouse does, then 4000 px per range.
        drag.to (pos, true);
        EXPECT_NEAR (knob.getValue(), 0.7, 1.0e-6);
        EXPECT_EQ (knob.getMouseDragSensitivity(), InteractiveSlider::fineDragPixels);
        pos = raise (style, pos, 40.0f);
        drag.to (pos, true);
        EXPECT_NEAR (knob.getValue(), 0.7 + 40.0 / 4000.0, 1.0e-6);

        // Shift released: again no jump, then the normal rate.
        drag.to (pos, false);
        EXPECT_NEAR (knob.getValue(), 0.71, 1.0e-6);
        pos = raise (style, pos, -50.0f);
        drag.to (pos, false);
        EXPECT_NEAR (knob.getValue(), 0.71 - 50.0 / 500.0, 1.0e-6);

        // Dragged past the end, the knob rests there; Shift then re-anchors at
        // the end, not at the overshoot the mouse made.
        pos = raise (style, pos, 400.0f);
        // The knob stands at 0.61, so 400 pixels would carry it to 1.41 and the range stops it at
        // 1.0.
        drag.to (pos, false);
        EXPECT_NEAR (knob.getValue(), 1.0, 1.0e-6);
        drag.to (pos, true);
        EXPECT_NEAR (knob.getValue(), 1.0, 1.0e-6);
        pos = raise (style, pos, -100.0f);
        drag.to (pos, true);
        // From 1.0 the fine rate gives 0.975. Had the overshoot of 1.41 been kept as the anchor,
        // the knob would still sit at 1.0.
        EXPECT_NEAR (knob.getValue(), 1.0 - 100.0 / 4000.0, 1.0e-6);
        drag.release (pos);
    }
}

TEST (KnobDrag, ShiftAtPressDragsFineFromTheStart)
{
    InteractiveSlider knob;
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setRange (-20.0, 20.0, 0.0);
    knob.setValue (0.0, juce::dontSendNotification);
    knob.setSize (80, 80);

    Drag drag (knob, { 40.0f, 40.0f }, true);
    drag.to ({ 40.0f, 0.0f }, true);
    // The range spans 40 and the mouse rises 40 pixels, which gives 0.4 at the fine rate; the
    // normal rate would give 3.2.
    EXPECT_NEAR (knob.getValue(), 40.0 * 40.0 / 4000.0, 1.0e-6);
    drag.release ({ 40.0f, 0.0f });
}

//==============================================================================
namespace
{
    // A knob whose fade clock the test sets.
    struct ClockedKnob : InteractiveSlider
    {
        // Stands still until a test changes it, so the alpha at a given moment is exact.
        juce::uint32 now = 0;
        juce::uint32 millisecondCounter() const override { return now; }
    };
}

TEST (KnobOverlay, HoldsThenFadesByTheMillisecondCounter)
{
    // Start times well inside the counter's range and just before its wrap.
    for (juce::uint32 start : { 1000u, 0xffffff00u })
    {
        SCOPED_TRACE (start);
        ClockedKnob knob;
        knob.setSize (80, 80);
        knob.now = start;
        EXPECT_EQ (knob.getOverlayAlpha(), 0.0f);  // a new knob shows nothing

        Drag drag (knob, { 40.0f, 40.0f });
        EXPECT_EQ (knob.getOverlayAlpha(), 1.0f);
        // While the button is down no timer runs, so the overlay stays up however long the press
        // lasts; the release starts the hold.
        EXPECT_FALSE (knob.isTimerRunning());
        drag.release ({ 40.0f, 40.0f });
        EXPECT_EQ (knob.getTimerInterval(), InteractiveSlider::holdMs);

        knob.now = start + 1500;
        knob.timerCallback();  // the hold runs out
        EXPECT_TRUE (knob.isOverlayFading());
        EXPECT_EQ (knob.getTimerInterval(), InteractiveSlider::fadeTickMs);
        EXPECT_EQ (knob.getOverlayAlpha(), 1.0f);

        const juce::uint32 fadeStart = knob.now;
        // Alpha falls in a straight line over 500 ms: after 300 ms it is 1 - 300/500 = 0.4. It
        // follows the clock, not the number of ticks, which is why these uneven steps work.
        for (auto [after, alpha] : { std::pair { 0u, 1.0f }, { 125u, 0.75f }, { 250u, 0.5f }, { 300u, 0.4f }, { 499u, 0.002f } })
        {
            knob.now = fadeStart + after;
            knob.timerCallback();
            EXPECT_NEAR (knob.getOverlayAlpha(), alpha, 1.0e-6) << after;
            EXPECT_TRUE (knob.isTimerRunning());
        }

        // At exactly 500 ms the fade is over, and the timer must stop as well so that an idle knob
        // causes no more ticks.
        knob.now = fadeStart + 500;
        knob.timerCallback();
        EXPECT_EQ (knob.getOverlayAlpha(), 0.0f);
        EXPECT_FALSE (knob.isTimerRunning());
    }
}

TEST (KnobOverlay, APressDuringTheFadeShowsTheValueAgain)
{
    ClockedKnob knob;
    knob.setSize (80, 80);
    Drag first (knob, { 40.0f, 40.0f });
    first.release ({ 40.0f, 40.0f });
    // This first tick after the release ends the hold and starts the fade at clock 0; the next one
    // comes 300 ms into it.
    knob.timerCallback();
    knob.now += 300;
    knob.timerCallback();
    // Proves that the fade is under way, without which the checks after the second press would
    // show nothing.
    ASSERT_LT (knob.getOverlayAlpha(), 1.0f);

    Drag second (knob, { 40.0f, 40.0f });
    EXPECT_EQ (knob.getOverlayAlpha(), 1.0f);
    EXPECT_FALSE (knob.isOverlayFading());
    EXPECT_FALSE (knob.isTimerRunning());
    second.release ({ 40.0f, 40.0f });
    EXPECT_EQ (knob.getTimerInterval(), InteractiveSlider::holdMs);
}

TEST (KnobOverlay, DrawsTheValueTextOnlyWhileVisible)
{
    // Pure red text on a knob the look-and-feel draws in other colours: red
    // pixels can only be the overlay.
    auto redPixels = [] (const juce::Image& image)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                // The limits leave room for antialiased glyph edges, which blend the red with what
                // lies beneath.
                count += (c.getAlpha() > 128 && c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60) ? 1 : 0;
            }
        return count;
    };

    ClockedKnob knob;
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setRange (0.0, 1.0, 0.0);
    knob.setValue (0.25, juce::dontSendNotification);
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colours::red);
    knob.setSize (100, 100);

    // Painted before the press as a baseline: it also confirms that the knob's own drawing
    // contains no pixel that counts as red.
    EXPECT_EQ (redPixels (QorUiTest::paintComponent (knob)), 0);

    Drag drag (knob, { 50.0f, 50.0f });
    // A loose minimum, because the exact count depends on the font and its antialiasing.
    EXPECT_GT (redPixels (QorUiTest::paintComponent (knob)), 20);
    drag.release ({ 50.0f, 50.0f });
}
