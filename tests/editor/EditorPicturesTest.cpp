#include "tests/editor/EditorFixture.h"

#include "editor/EditorLayout.h"

// Pictures of the window for a person to look at, at 1x and 2x: closed (the
// meter dark), metering, with each panel open, and bypassed. They land in
// artefacts/editor/ under the build folder.
namespace
{
    void writeShots (juce::Component& c, const juce::String& name)
    {
        for (auto scale : { 1.0f, 2.0f })
        {
            auto image = QorUiTest::paintComponent (c, scale);
            ASSERT_EQ (image.getWidth(), juce::roundToInt (752 * scale));
            auto file = QorUiTest::artefactDir ("editor").getChildFile (name + "@" + juce::String ((int) scale) + "x.png");
            EXPECT_TRUE (QorUiTest::writePng (image, file)) << file.getFullPathName();
        }
    }
}

TEST_F (EditorFixture, PaintsTheWindowInItsMainStates)
{
    auto& e = open();
    writeShots (e, "closed");

    // The background is drawn over the whole window, stretched from its
    // 2x picture.
    ASSERT_TRUE (e.backgroundImage.isValid());
    EXPECT_EQ (e.backgroundImage.getWidth(), 1504);
    EXPECT_EQ (e.backgroundImage.getHeight(), 768);
    const auto closed = QorUiTest::paintComponent (e);
    EXPECT_TRUE (closed.getPixelAt (2, 2).isOpaque());

    e.toggleInfoPanel();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return still (e); }));
    EXPECT_TRUE (e.infoPanel.isVisible());
    EXPECT_TRUE (e.infoPanelClickAway.isVisible());
    writeShots (e, "info-panel");
    e.toggleInfoPanel();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return still (e) && ! e.infoPanelClickAway.isVisible(); }));

    e.sidePanelButton.triggerClick();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return still (e) && e.sidePanel.isVisible(); }));
    EXPECT_EQ (e.sidePanelButton.getButtonText(), "-");
    writeShots (e, "side-panel");

    e.toggleAdvancedPanel();
    EXPECT_TRUE (e.advancedPanel.isVisible());
    writeShots (e, "advanced-panel");
    e.toggleAdvancedPanel();
    EXPECT_FALSE (e.advancedPanel.isVisible());
    e.sidePanelButton.triggerClick();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return still (e) && ! e.sidePanel.isVisible(); }));
    EXPECT_EQ (e.sidePanelButton.getButtonText(), "+");

    setReal (ParamIds::bypassOn, 1.0f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.bypassOverlay.isVisible() && still (e); }));
    writeShots (e, "bypassed");

    // The veil darkens everything below the top bar, and leaves the top bar.
    const auto bypassed = QorUiTest::paintComponent (e);
    const auto knobCentre = EditorLayout::tubeMixKnob.rect().getCentre();
    EXPECT_LT (bypassed.getPixelAt (knobCentre.x, knobCentre.y).getBrightness(),
               closed.getPixelAt (knobCentre.x, knobCentre.y).getBrightness() * 0.5f + 0.01f);
    EXPECT_EQ (bypassed.getPixelAt (300, 30), closed.getPixelAt (300, 30));
}

// The window while audio plays: the meter lit from the levels it polls, the
// left channel louder than the right ("closed" above shows it dark).
TEST_F (EditorFixture, PaintsTheWindowWhileMetering)
{
    auto& e = open();
    for (int tick = 0; tick < 40; ++tick)
    {
        processor->meterLevelDb[0] = -4.0f;
        processor->meterLevelDb[1] = -9.0f;
        ++processor->meterSequence;
        e.ledBar.timerCallback();
    }
    ASSERT_FLOAT_EQ (e.ledBar.getBrightness (0, 6), 1.0f);
    ASSERT_FLOAT_EQ (e.ledBar.getBrightness (1, 5), 1.0f);
    ASSERT_FLOAT_EQ (e.ledBar.getBrightness (1, 7), 0.0f);
    writeShots (e, "metering");
}

// G shows the advanced panel in front of the side panel, also while the side
// panel is closed; the panel states never depend on each other.
TEST_F (EditorFixture, AdvancedPanelShowsAtOnceInFrontOfTheSidePanel)
{
    auto& e = open();
    e.toggleAdvancedPanel();
    EXPECT_TRUE (e.advancedPanel.isVisible());
    EXPECT_FALSE (e.sidePanel.isVisible());
    EXPECT_FLOAT_EQ (e.advancedPanel.getAlpha(), 1.0f);

    e.sidePanelButton.triggerClick();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.sidePanel.isVisible(); }));
    EXPECT_GT (e.getIndexOfChildComponent (&e.advancedPanel), e.getIndexOfChildComponent (&e.sidePanel));
    // The side panel's controls do not show through the translucent panel.
    EXPECT_EQ (e.sidePanel.getAlpha(), 0.0f);
    e.toggleAdvancedPanel();
    EXPECT_FALSE (e.advancedPanel.isVisible());
    EXPECT_TRUE (e.sidePanel.isVisible());
    EXPECT_EQ (e.sidePanel.getAlpha(), 1.0f);
}

// The z-order pass: back to front the controls, the veil, the side panel,
// the advanced panel, the click catcher, the information panel.
TEST_F (EditorFixture, OverlaysStackInTheirOrder)
{
    auto& e = open();
    setReal (ParamIds::bypassOn, 1.0f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.bypassOverlay.isVisible(); }));
    e.sidePanelButton.triggerClick();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.sidePanel.isVisible(); }));
    e.toggleAdvancedPanel();
    e.toggleInfoPanel();
    e.raiseOverlays();

    auto index = [&] (juce::Component& c) { return e.getIndexOfChildComponent (&c); };
    EXPECT_LT (index (e.tubeMixKnob), index (e.bypassOverlay));
    EXPECT_LT (index (e.ledBar), index (e.bypassOverlay));
    EXPECT_LT (index (e.bypassOverlay), index (e.sidePanel));
    EXPECT_LT (index (e.sidePanel), index (e.advancedPanel));
    EXPECT_LT (index (e.advancedPanel), index (e.infoPanelClickAway));
    EXPECT_EQ (index (e.infoPanelClickAway) + 1, index (e.infoPanel));

    // A click on the catcher closes the information panel.
    e.infoPanelClickAway.onMouseDown();
    EXPECT_FALSE (e.infoPanel.isVisible());
}

// A flash over a button inside a panel lives in that panel and takes the
// button's corners.
TEST_F (EditorFixture, ButtonFlashSitsOverItsButton)
{
    auto& e = open();
    e.flashButton (e.slotAButton, 0.4f);
    EXPECT_EQ (e.buttonFlashOverlay.getParentComponent(), &e);
    EXPECT_EQ (e.buttonFlashOverlay.getBounds(), e.slotAButton.getBounds());
    EXPECT_FALSE (e.buttonFlashOverlay.roundTopRight);
    EXPECT_TRUE (e.buttonFlashOverlay.roundTopLeft);

    e.flashButton (e.trafoButton, 3.0f);
    EXPECT_EQ (e.buttonFlashOverlay.getParentComponent(), &e.sidePanel);
    EXPECT_EQ (e.buttonFlashOverlay.getBounds(), e.trafoButton.getBounds());
    EXPECT_FLOAT_EQ (e.buttonFlashOverlay.peakAlpha, 1.0f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return ! e.buttonFlashOverlay.isVisible(); }));
}

// The hit box's shade: invisible until the hover passes 0.001, 0.8 of
// FF1C1C1C at full hover.
TEST (EditorLookAndFeels, HitboxShadeFollowsTheHover)
{
    EXPECT_EQ (KelvaneHitboxLNF::shadeAlpha (0.0f), 0);
    EXPECT_EQ (KelvaneHitboxLNF::shadeAlpha (-1.0f), 0);
    EXPECT_EQ (KelvaneHitboxLNF::shadeAlpha (1.0f), 204);
    EXPECT_EQ (KelvaneHitboxLNF::shadeAlpha (0.5f), 102);
    EXPECT_EQ (KelvaneHitboxLNF::shadeAlpha (2.0f), 255);

    KelvaneHitboxLNF laf;
    InfoPanelToggleHitboxButton box ("box");
    box.setSize (128, 64);
    box.setLookAndFeel (&laf);
    for (auto [hover, alpha] : { std::pair { 0.0005f, 0 }, std::pair { 1.0f, 204 } })
    {
        box.hoverAmount = hover;
        juce::Image image (juce::Image::ARGB, 128, 64, true);
        juce::Graphics g (image);
        laf.drawButtonBackground (g, box, {}, false, false);
        EXPECT_EQ (image.getPixelAt (64, 32).getAlpha(), alpha) << hover;
    }
    box.setLookAndFeel (nullptr);
}
