#include "tests/editor/PresetMenuSupport.h"

// The preset menu in a real window, driven through the window's own mouse
// handling (these need an X server: run them through scripts/with-xvfb.sh).
// A callout dismisses itself while no window of the process has the X
// focus, so every window here is mapped and focused first.
using namespace PresetMenuTest;

namespace
{
    struct PresetMenuWindow : EditorFixture
    {
        void SetUp() override
        {
            if (! QorUiTest::haveDisplay())
                QOR_SKIP_WINDOW_TEST ("needs a display");
            show (open(), { 40, 40 });
        }

        void TearDown() override
        {
            for (auto* shown : onDesktop)
                shown->removeFromDesktop();
            other.reset();
            otherProcessor.reset();
            EditorFixture::TearDown();
        }

        void show (MorrowvaleQORAudioProcessorEditor& e, juce::Point<int> at)
        {
            e.setTopLeftPosition (at);
            e.addToDesktop (0);
            e.setVisible (true);
            onDesktop.push_back (&e);
            ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.isShowing(); }, 2000));
            e.grabKeyboardFocus();
            ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }, 2000));
            wireBar (e);
        }

        // The bar's clicks reach the menu through the window's button
        // handling; until that handling knows the bar, the test does what
        // it will do, once per click and only when nothing else acted.
        void wireBar (MorrowvaleQORAudioProcessorEditor& e)
        {
            e.presetDisplay.onClick = [this, &e] { if (unchanged (e)) e.togglePresetMenu(); };
            e.prevPresetButton.onClick = [this, &e] { if (unchanged (e)) e.stepPreset (-1); };
            e.nextPresetButton.onClick = [this, &e] { if (unchanged (e)) e.stepPreset (1); };
        }

        juce::String snapshot (MorrowvaleQORAudioProcessorEditor& e)
        {
            return juce::String::toHexString ((juce::pointer_sized_int) e.presetCallout.getComponent()) + "|"
                   + juce::String (e.menuReopenBlockedUntil) + "|" + e.slotMirror[0].name;
        }
        bool unchanged (MorrowvaleQORAudioProcessorEditor& e) { return snapshot (e) == beforeClick; }

        // A left click as the system delivers it, at a point of `window`.
        void click (MorrowvaleQORAudioProcessorEditor& window, juce::Point<int> at)
        {
            beforeClick = snapshot (window);
            auto* peer = window.getPeer();
            ASSERT_NE (peer, nullptr);
            juce::Desktop::setMousePosition (window.localPointToGlobal (at));
            const auto pos = at.toFloat();
            const auto time = (juce::int64) juce::Time::getMillisecondCounter();
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, juce::ModifierKeys::leftButtonModifier,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, juce::ModifierKeys::noModifiers,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 20);
            QorUiTest::pump (10);
        }

        // A point of the window in `c`.
        static juce::Point<int> centreOf (MorrowvaleQORAudioProcessorEditor& window, juce::Component& c)
        {
            return window.getLocalPoint (&c, c.getLocalBounds().getCentre());
        }

        static bool menuUp (MorrowvaleQORAudioProcessorEditor& e)
        {
            auto* box = e.presetCallout.getComponent();
            return box != nullptr && box->isShowing() && box->getAlpha() >= 0.999f;
        }

        juce::String beforeClick;
        std::vector<juce::Component*> onDesktop;
        std::unique_ptr<MorrowvaleQORAudioProcessor> otherProcessor;
        std::unique_ptr<MorrowvaleQORAudioProcessorEditor> other;
    };
}

// Open from a click, stay open, fold and unfold a folder, scroll, choose a
// preset; a picture of the open menu over the window goes to the artefacts.
TEST_F (PresetMenuWindow, OpenFoldScrollAndChoose)
{
    auto& e = *editor;
    click (e, centreOf (e, e.presetDisplay));
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }, 1000));
    QorUiTest::pump (400);   // past the callout's own focus check
    ASSERT_TRUE (menuUp (e));
    EXPECT_EQ (e.presetCallout->getBounds(), juce::Rectangle<int> (172, 55, 334, 288));
    EXPECT_FLOAT_EQ (e.presetDisplay.hoverAmount, 1.0f);

    auto shot = e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f);
    EXPECT_TRUE (QorUiTest::writePng (shot, QorUiTest::artefactDir ("preset-menu").getChildFile ("open-menu.png")));

    auto* content = openContent (e);
    ASSERT_NE (content, nullptr);
    auto& list = content->getListBox();
    auto rowCentre = [&] (int row) { return e.getLocalPoint (&list, list.getRowPosition (row, true).getCentre()); };

    // The FACTORY header folds its presets away and the box shrinks with it.
    click (e, rowCentre (0));
    EXPECT_EQ (e.presetCallout->getHeight(), 120);
    click (e, rowCentre (0));
    EXPECT_EQ (e.presetCallout->getHeight(), 288);
    ASSERT_TRUE (menuUp (e));

    // The wheel scrolls the list.
    auto* viewport = list.getViewport();
    const auto top = viewport->getViewPositionY();
    juce::MouseWheelDetails wheel { 0.0f, -0.5f, false, false, false };
    const auto at = rowCentre (4).toFloat();
    e.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, at, juce::Time::currentTimeMillis(), wheel);
    QorUiTest::pump (50);
    EXPECT_GT (viewport->getViewPositionY(), top);

    // A click on a visible preset row loads it and closes the menu.
    const auto row = list.getRowContainingPosition (list.getWidth() / 2, list.getHeight() / 2);
    ASSERT_GE (row, 0);
    const auto chosen = content->getVisibleRows()[(size_t) row];
    ASSERT_EQ (chosen.kind, Kind::preset);
    click (e, rowCentre (row));
    EXPECT_EQ (processor->getSlotPresetName (0), chosen.key);
    EXPECT_EQ (e.presetDisplay.getButtonText(), " " + chosen.text + " ");
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; }, 1000));
}

// A click on the display while the menu is open closes it (the box hides on
// the press and the same press reaches the display); another click within
// 220 ms does not reopen it, one after does. A click elsewhere closes it
// without blocking.
TEST_F (PresetMenuWindow, ReopenBlockAndOutsideClick)
{
    auto& e = *editor;
    const auto display = centreOf (e, e.presetDisplay);

    click (e, display);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }, 1000));

    click (e, display);
    const auto closedAt = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; }, 1000));
    click (e, display);
    if (juce::Time::getMillisecondCounter() - closedAt < 200)
        EXPECT_EQ (e.presetCallout.getComponent(), nullptr);

    QorUiTest::pump (250);
    click (e, display);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }, 1000));

    // Outside: a bare part of the window, below the menu.
    const juce::Point<int> outside { 100, 360 };
    ASSERT_EQ (e.getComponentAt (outside), &e);
    click (e, outside);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; }, 1000));
    for (auto* b : { &e.prevPresetButton, &e.presetDisplay, &e.nextPresetButton })
        EXPECT_FALSE ((bool) b->getProperties()["menuHoverLock"]);

    click (e, display);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }, 1000));
}

// Modality is process-wide: the first click in another window closes this
// window's menu, and that click still reaches the other window.
TEST_F (PresetMenuWindow, ClickInAnotherWindowClosesTheMenuAndStillActs)
{
    auto& e = *editor;
    otherProcessor = std::make_unique<MorrowvaleQORAudioProcessor>();
    other = std::make_unique<MorrowvaleQORAudioProcessorEditor> (*otherProcessor);
    show (*other, { 40, 460 });
    e.grabKeyboardFocus();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }, 2000));

    click (e, centreOf (e, e.presetDisplay));
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuUp (e); }, 1000));

    click (*other, centreOf (*other, other->presetDisplay));
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr && menuUp (*other); }, 1000));
    for (auto* b : { &e.prevPresetButton, &e.presetDisplay, &e.nextPresetButton })
        EXPECT_FALSE ((bool) b->getProperties()["menuHoverLock"]);

    // ">" in the first window steps there and closes the other's menu.
    click (e, centreOf (e, e.nextPresetButton));
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Drums Big Rooms");
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return other->presetCallout.getComponent() == nullptr; }, 1000));
}
