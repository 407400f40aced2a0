#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "tests/ui/MouseTestWindow.h"
#include "ui/BarButton.h"
#include "ui/Fonts.h"

#include <cstdlib>
#include <optional>

namespace
{
    juce::Font testFont (float height) { return montserratBoldFont (height); }

    // A synthetic press or release at a point of the button, with the given
    // buttons held, as the framework would deliver it.
    juce::MouseEvent mouseAt (juce::Component& c, juce::ModifierKeys mods)
    {
        const juce::Point<float> p (c.getWidth() * 0.5f, c.getHeight() * 0.5f);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time::getCurrentTime(), p,
                                 juce::Time::getCurrentTime(), 1, false);
    }

    void click (BarButton& b, juce::ModifierKeys::Flags button)
    {
        b.mouseDown (mouseAt (b, juce::ModifierKeys (button)));
        b.mouseUp (mouseAt (b, juce::ModifierKeys()));
    }

    bool near (juce::Colour a, juce::Colour b, int tolerance = 1)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
    }

    std::string hex (juce::Colour c) { return c.toDisplayString (true).toStdString(); }
}

// What a user sees in each colour mode: the painted fill (away from the text
// and the edges) and the colour the text is drawn in.
TEST (BarButton, PaintsEachColourModeAndHover)
{
    struct Case
    {
        const char* name;
        std::function<void (BarButton&)> setUp;
        juce::uint32 fill;
        juce::uint32 text;
    };

    constexpr juce::uint32 dark = 0xff1c1c1c, light = 0xfff2f0e9, white = 0xffffffff;
    const std::vector<Case> cases {
        { "default", [] (BarButton&) {}, 0xff4c4c4c, dark },
        { "default toggled", [] (BarButton& b) { b.setToggleState (true, juce::dontSendNotification); }, 0xff4c4c4c, light },
        { "default highlighted", [] (BarButton& b) { b.setHighlighted (true); }, 0xff4c4c4c, light },
        { "default light text", [] (BarButton& b) { b.forceLightText = true; }, 0xff4c4c4c, light },
        { "default hovered keeps its fill", [] (BarButton& b) { b.hoverAmount = 1.0f; }, 0xff4c4c4c, dark },
        { "custom", [] (BarButton& b) { b.setCustomColourMode(); }, 0xff2d2d2d, white },
        { "custom colours", [] (BarButton& b) { b.setCustomColourMode(); b.setCustomColours (juce::Colour (0xff203040), juce::Colour (0xffa0b0c0)); }, 0xff203040, 0xffa0b0c0 },
        { "custom light text", [] (BarButton& b) { b.setCustomColourMode(); b.setCustomColours (juce::Colour (0xff203040), juce::Colour (0xffa0b0c0)); b.forceLightText = true; }, 0xff203040, white },
        { "custom hovered, no tint", [] (BarButton& b) { b.setCustomColourMode(); b.hoverAmount = 1.0f; }, 0xff2d2d2d, white },
        { "custom hovered, tintOnHover", [] (BarButton& b) { b.setCustomColourMode(); b.setTintOnHover(); b.hoverAmount = 1.0f; }, 0xffd368ac, white },
        { "custom hovered, hoverARGB", [] (BarButton& b) { b.setCustomColourMode(); b.getProperties().set ("hoverARGB", (int) 0xff3060f0u); b.hoverAmount = 1.0f; }, 0xff3060f0, white },
        { "custom half hovered, hoverARGB", [] (BarButton& b) { b.setCustomColourMode(); b.setCustomColours (juce::Colour (0xff000000), juce::Colour (0xffffffff)); b.getProperties().set ("hoverARGB", (int) 0xff80c040u); b.hoverAmount = 0.5f; }, 0xff406020, white },
        { "custom, hoverARGB, not hovered", [] (BarButton& b) { b.setCustomColourMode(); b.getProperties().set ("hoverARGB", (int) 0xff3060f0u); b.hoverAmount = 0.0005f; }, 0xff2d2d2d, white },
        { "accent", [] (BarButton& b) { b.setAccentStyle(); }, 0xff383838, dark },
        { "accent hovered", [] (BarButton& b) { b.setAccentStyle(); b.hoverAmount = 1.0f; }, 0xff4c4c4c, dark },
        { "accent half hovered", [] (BarButton& b) { b.setAccentStyle(); b.hoverAmount = 0.5f; }, 0xff424242, dark },
        { "accent toggled", [] (BarButton& b) { b.setAccentStyle(); b.setToggleState (true, juce::dontSendNotification); }, 0xff383838, light },
        { "accent disabled", [] (BarButton& b) { b.setAccentStyle(); b.hoverAmount = 1.0f; b.forceLightText = true; b.setToggleState (true, juce::dontSendNotification); b.setEnabled (false); }, 0xff383838, dark },
        { "custom wins over accent", [] (BarButton& b) { b.setAccentStyle(); b.setCustomColourMode(); }, 0xff2d2d2d, white },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BarButton b ("b", testFont (36.0f));
        b.setSize (120, 48);
        c.setUp (b);

        EXPECT_EQ (hex (b.textColour()), hex (juce::Colour (c.text)));

        // The fill, painted without text.
        b.setButtonText ({});
        auto image = QorUiTest::paintComponent (b);
        EXPECT_TRUE (near (image.getPixelAt (60, 24), juce::Colour (c.fill)))
            << hex (image.getPixelAt (60, 24)) << " vs " << hex (juce::Colour (c.fill));

        // The text, painted thick enough for some pixels to be fully inked.
        b.setButtonText ("MW");
        image = QorUiTest::paintComponent (b);
        bool inked = false;
        for (int y = 0; y < image.getHeight() && ! inked; ++y)
            for (int x = 0; x < image.getWidth() && ! inked; ++x)
                inked = near (image.getPixelAt (x, y), juce::Colour (c.text));
        EXPECT_TRUE (inked) << "no pixel in the text colour";
    }
}

// The default mode shows its hover as a white rim whose strength follows
// the hover amount; the other modes have no rim.
TEST (BarButton, DefaultModeHoverRim)
{
    struct Case { bool accent; float hover; int alpha; };
    const Case cases[] { { false, 0.0f, 0 }, { false, 0.001f, 0 }, { false, 0.5f, 128 }, { false, 1.0f, 255 }, { true, 1.0f, 0 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hover) + (c.accent ? " accent" : ""));
        BarButton b ("b", testFont (14.0f));
        b.setSize (100, 30);
        if (c.accent)
            b.setAccentStyle();
        b.hoverAmount = c.hover;

        const auto image = QorUiTest::paintComponent (b);
        const juce::Colour fill (0xff4c4c4c); // also the accent mode's fully hovered fill
        const auto expected = fill.overlaidWith (juce::Colours::white.withAlpha ((juce::uint8) c.alpha));
        EXPECT_TRUE (near (image.getPixelAt (50, 0), expected, 2)) << hex (image.getPixelAt (50, 0)) << " vs " << hex (expected);
        EXPECT_TRUE (near (image.getPixelAt (50, 15), fill));
    }
}

// Rounded corners leave the corner pixel empty; square ones fill it. The
// dark outline follows the same corners.
TEST (BarButton, RoundsOnlyTheChosenCorners)
{
    struct Case
    {
        float corner;
        bool tl, tr, bl, br;
        bool filledTL, filledTR, filledBL, filledBR;
    };
    const Case cases[] {
        { 12.0f, true, true, true, true, false, false, false, false },
        { 12.0f, true, false, false, true, false, true, true, false },
        { 12.0f, false, true, true, false, true, false, false, true },
        { 12.0f, false, false, false, false, true, true, true, true },
        { 0.0f, true, true, true, true, true, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.corner) + " " + juce::String ((int) c.tl) + juce::String ((int) c.tr) + juce::String ((int) c.bl) + juce::String ((int) c.br));
        BarButton b ("", testFont (14.0f));
        b.setSize (60, 30);
        b.setCornerSize (c.corner);
        b.setRoundedCorners (c.tl, c.tr, c.bl, c.br);

        auto image = QorUiTest::paintComponent (b);
        const juce::Point<int> corners[] { { 0, 0 }, { 59, 0 }, { 0, 29 }, { 59, 29 } };
        const bool filled[] { c.filledTL, c.filledTR, c.filledBL, c.filledBR };
        for (int i = 0; i < 4; ++i)
        {
            const auto pixel = image.getPixelAt (corners[i].x, corners[i].y);
            // Path edges may lose a step or two of coverage at the far side.
            if (filled[i])
                EXPECT_TRUE (near (pixel, juce::Colour (0xff4c4c4c), 2)) << "corner " << i << " " << hex (pixel);
            else
                EXPECT_EQ (pixel.getAlpha(), 0) << "corner " << i;
        }

        // The outline's inner corner pixel is inked only where the corner is square.
        b.setDrawOutline (true);
        image = QorUiTest::paintComponent (b);
        const juce::Point<int> inner[] { { 1, 1 }, { 58, 1 }, { 1, 28 }, { 58, 28 } };
        for (int i = 0; i < 4; ++i)
        {
            const auto pixel = image.getPixelAt (inner[i].x, inner[i].y);
            if (filled[i])
                EXPECT_TRUE (near (pixel, juce::Colour (0xff1c1c1c), 2)) << "outline corner " << i << " " << hex (pixel);
            else
                EXPECT_FALSE (near (pixel, juce::Colour (0xff1c1c1c), 8)) << "outline corner " << i << " " << hex (pixel);
        }
        EXPECT_EQ (hex (image.getPixelAt (30, 1)), "FF1C1C1C");
    }
}

namespace
{
    // Columns holding ink (pixels that differ from the fill), as [first, last].
    std::optional<juce::Range<int>> inkColumns (const juce::Image& image)
    {
        int first = -1, last = -1;
        const auto fill = image.getPixelAt (image.getWidth() / 2, 1);
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 3; y < image.getHeight() - 3; ++y)
                if (! near (image.getPixelAt (x, y), fill, 8))
                {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        if (first < 0)
            return std::nullopt;
        return juce::Range<int> (first, last);
    }
}

// A preset display centres its text over the full width whatever inset or
// placement it was given; other buttons keep both.
TEST (BarButton, PresetDisplayCentresItsText)
{
    BarButton b ("Factory/Default", testFont (16.0f));
    b.setSize (240, 28);
    b.setCornerSize (0.0f); // so only text differs from the fill
    b.textInset = 40;
    b.textJustification = juce::Justification::centredLeft;

    auto ink = inkColumns (QorUiTest::paintComponent (b));
    ASSERT_TRUE (ink.has_value());
    EXPECT_GE (ink->getStart(), 41);
    EXPECT_GT (240 - 1 - ink->getEnd(), ink->getStart() + 20) << "left-placed text sits left";

    b.getProperties().set ("isPresetDisplay", true);
    ink = inkColumns (QorUiTest::paintComponent (b));
    ASSERT_TRUE (ink.has_value());
    EXPECT_NEAR (ink->getStart(), 240 - 1 - ink->getEnd(), 3) << "centred over the full width";

    // An inset wider than half the button leaves no room for text at all,
    // unless the button is a preset display.
    b.getProperties().set ("isPresetDisplay", false);
    b.textInset = 130;
    EXPECT_TRUE (b.textArea().isEmpty());
    EXPECT_FALSE (inkColumns (QorUiTest::paintComponent (b)).has_value());
    b.getProperties().set ("isPresetDisplay", true);
    EXPECT_EQ (b.textArea(), juce::Rectangle<int> (1, 0, 238, 28));
}

// A right press runs its own action once and never clicks or toggles the
// button; the left button keeps clicking. Actions that delete the button
// are safe.
TEST (BarButton, RightClickRunsItsOwnActionOnly)
{
    BarButton b ("b", testFont (14.0f));
    b.setSize (80, 24);
    b.setVisible (true);
    b.setClickingTogglesState (true);
    int clicks = 0, rightClicks = 0;
    b.onClick = [&] { ++clicks; };
    b.onRightClick = [&] (const juce::MouseEvent& e) { ++rightClicks; EXPECT_TRUE (e.mods.isRightButtonDown()); };

    click (b, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (b.getToggleState());
    EXPECT_FALSE (b.rightClickPending);
    EXPECT_EQ (b.hoverTarget, 1.0f) << "a right press lights the button like any press";

    click (b, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_TRUE (b.getToggleState());

    // Without a right-click action a right press still never clicks.
    b.onRightClick = nullptr;
    click (b, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ (clicks, 1);

    // A row whose right-click or click action deletes it.
    for (auto button : { juce::ModifierKeys::rightButtonModifier, juce::ModifierKeys::leftButtonModifier })
    {
        auto* doomed = new BarButton ("row", testFont (14.0f));
        doomed->setSize (80, 24);
        doomed->setVisible (true);
        int ran = 0;
        doomed->onRightClick = [&, doomed] (const juce::MouseEvent&) { ++ran; delete doomed; };
        doomed->onClick = [&, doomed] { ++ran; delete doomed; };
        juce::Component::SafePointer<BarButton> watch (doomed);
        doomed->mouseDown (mouseAt (*doomed, juce::ModifierKeys (button)));
        if (watch != nullptr)
            doomed->mouseUp (mouseAt (*doomed, juce::ModifierKeys()));
        EXPECT_EQ (ran, 1);
        EXPECT_EQ (watch.getComponent(), nullptr);
    }
}

// The same through a real window: a right press, even dragged a little,
// never clicks; a left press then clicks.
TEST (BarButton, RightClickInAWindow)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    MouseTestWindow w;
    BarButton b ("b", testFont (14.0f));
    b.setBounds (10, 60, 180, 50);
    b.setClickingTogglesState (true);
    w.addAndMakeVisible (b);
    int clicks = 0, rightClicks = 0;
    b.onClick = [&] { ++clicks; };
    b.onRightClick = [&] (const juce::MouseEvent&) { ++rightClicks; };
    ASSERT_TRUE (w.open());

    w.press ({ 100.0f, 85.0f }, juce::ModifierKeys::rightButtonModifier, juce::Point<float> (104.0f, 88.0f));
    EXPECT_EQ (rightClicks, 1);
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (b.getToggleState());

    w.press ({ 100.0f, 85.0f }, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (rightClicks, 1);
    EXPECT_TRUE (b.getToggleState());
}

// While a menu opened from the button is up, leaving the button keeps it lit;
// without the lock, leaving fades it out.
TEST (BarButton, MenuHoverLockKeepsTheHover)
{
    for (bool locked : { true, false })
    {
        SCOPED_TRACE (locked ? "locked" : "unlocked");
        BarButton b ("b", testFont (14.0f));
        b.setSize (80, 24);
        b.hoverAmount = 1.0f;
        if (locked)
            b.getProperties().set ("menuHoverLock", true);

        b.mouseExit (mouseAt (b, juce::ModifierKeys()));
        EXPECT_EQ (b.isTimerRunning(), ! locked);
        QorUiTest::pumpUntil ([&] { return ! b.isTimerRunning(); });
        EXPECT_FLOAT_EQ (b.hoverAmount, locked ? 1.0f : 0.0f);
    }
}

// Keys never act on a bar button, even a focused one that toggles on
// click: they go on to the window's shortcuts.
TEST (BarButton, IgnoresKeys)
{
    BarButton b ("b", testFont (14.0f));
    b.setClickingTogglesState (true);
    int clicks = 0;
    b.onClick = [&] { ++clicks; };

    for (const auto& key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey),
                             juce::KeyPress ('a'), juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0) })
        EXPECT_FALSE (b.keyPressed (key)) << key.getTextDescription();
    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (b.getToggleState());
}

// The same, through a real window: Return and Space pressed while the bar
// button has the focus reach its parent and leave the button alone.
TEST (BarButton, KeysGoOnToTheParentInAWindow)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    struct Parent : MouseTestWindow
    {
        juce::Array<int> keys;
        bool keyPressed (const juce::KeyPress& k) override { keys.add (k.getKeyCode()); return true; }
    } parent;

    BarButton b ("b", testFont (14.0f));
    b.setClickingTogglesState (true);
    int clicks = 0;
    b.onClick = [&] { ++clicks; };
    b.setBounds (10, 60, 100, 30);
    parent.addAndMakeVisible (b);
    ASSERT_TRUE (parent.open (&b));

    auto* peer = parent.getPeer();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::spaceKey, 0, ' '));

    EXPECT_EQ (clicks, 0);
    EXPECT_FALSE (b.getToggleState());
    EXPECT_EQ (parent.keys, juce::Array<int> ({ juce::KeyPress::returnKey, juce::KeyPress::spaceKey }));
}
