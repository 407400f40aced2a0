#include "tests/editor/EditorFixture.h"

#include "editor/EditorLayout.h"
#include "state/PresetManager.h"
#include "ui/EmbeddedDialogHost.h"

#include <thread>

namespace
{
    juce::Rectangle<int> r (int x, int y, int w, int h) { return { x, y, w, h }; }
}

// Every child where the window puts it, in its parent's coordinates, and in
// the parent it belongs to.
TEST_F (EditorFixture, LaysEveryChildOutInItsParent)
{
    auto& e = open();
    ASSERT_EQ (e.getWidth(), 752);
    ASSERT_EQ (e.getHeight(), 384);

    struct Row { juce::Component* child; juce::Component* parent; juce::Rectangle<int> bounds; };
    const Row rows[] {
        { &e.prevPresetButton, &e, r (172, 15, 34, 34) },
        { &e.presetDisplay, &e, r (206, 15, 276, 34) },
        { &e.nextPresetButton, &e, r (482, 15, 34, 34) },
        { &e.slotAButton, &e, r (528, 15, 34, 34) },
        { &e.slotBButton, &e, r (562, 15, 34, 34) },
        { &e.sidePanelButton, &e, r (608, 15, 34, 34) },
        { &e.bypassButton, &e, r (654, 15, 50, 34) },
        { &e.tubeMixKnob, &e, r (48, 144, 128, 128) },
        { &e.tapeMixKnob, &e, r (208, 144, 128, 128) },
        { &e.toneTiltKnob, &e, r (368, 176, 64, 64) },
        { &e.inputGainKnob, &e, r (448, 120, 64, 64) },
        { &e.outputGainKnob, &e, r (448, 232, 64, 64) },
        { &e.infoPanelHitbox, &e, r (32, 0, 128, 64) },
        { &e.infoPanel, &e, r (8, 72, 240, 288) },
        { &e.manualButton, &e.infoPanel, r (56, 152, 128, 32) },
        { &e.websiteButton, &e.infoPanel, r (56, 192, 128, 32) },
        { &e.shortcutsButton, &e.infoPanel, r (56, 232, 128, 32) },
        { &e.sidePanel, &e, r (504, 72, 240, 256) },
        { &e.advancedPanel, &e, r (504, 72, 240, 256) },
        { &e.clipModeButton, &e.sidePanel, r (56, 24, 128, 32) },
        { &e.trafoButton, &e.sidePanel, r (56, 64, 128, 32) },
        { &e.outLowCutKnob, &e.sidePanel, r (16, 112, 64, 64) },
        { &e.globalMixKnob, &e.sidePanel, r (88, 112, 64, 64) },
        { &e.outHighCutKnob, &e.sidePanel, r (160, 112, 64, 64) },
        { &e.hpfLabel, &e.sidePanel, r (16, 184, 64, 16) },
        { &e.mixLabel, &e.sidePanel, r (88, 184, 64, 16) },
        { &e.lpfLabel, &e.sidePanel, r (160, 184, 64, 16) },
        { &e.versionLabel, &e.sidePanel, r (16, 216, 208, 16) },
        { &e.analogAmountKnob, &e.advancedPanel, r (16, 112, 64, 64) },
        { &e.analogAmountLabel, &e.advancedPanel, r (16, 184, 64, 16) },
        { &e.trafoDriveKnob, &e.advancedPanel, r (160, 112, 64, 64) },
        { &e.trafoDriveLabel, &e.advancedPanel, r (160, 184, 64, 16) },
        { &e.analogStageButton, &e.advancedPanel, r (56, 24, 128, 32) },
        { &e.fastSaturatorButton, &e.advancedPanel, r (56, 64, 128, 32) },
        { &e.ledBar, &e, r (648, 72, 48, 272) },
        { &e.bypassOverlay, &e, r (0, 60, 752, 324) },
        { &e.infoPanelClickAway, &e, r (0, 0, 752, 384) },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.child->getName() + " " + row.bounds.toString());
        EXPECT_EQ (row.child->getParentComponent(), row.parent);
        EXPECT_EQ (row.child->getBounds(), row.bounds);
    }

    // The panels and the click catcher start hidden; the flash layer has no
    // parent until its first flash.
    for (auto* hidden : { (juce::Component*) &e.infoPanel, (juce::Component*) &e.sidePanel,
                          (juce::Component*) &e.advancedPanel, (juce::Component*) &e.infoPanelClickAway,
                          (juce::Component*) &e.bypassOverlay })
        EXPECT_FALSE (hidden->isVisible());
    EXPECT_EQ (e.buttonFlashOverlay.getParentComponent(), nullptr);
}

// The top bar is laid out from the right edge; the veil never gets a negative
// height.
TEST (EditorLayout, TopBarFollowsTheWidthAndTheVeilNeverGoesNegative)
{
    const auto bar = EditorLayout::topBar (900);
    EXPECT_EQ (bar.bypass.rect(), r (802, 15, 50, 34));
    EXPECT_EQ (bar.slotA.rect().getRight(), bar.slotB.rect().getX());
    EXPECT_EQ (bar.presetDisplay.rect().getRight(), bar.nextPreset.rect().getX());
    EXPECT_EQ (bar.presetDisplay.x, EditorLayout::prevPresetButton.rect().getRight());

    EXPECT_EQ (EditorLayout::bypassOverlay (752, 40), r (0, 60, 752, 0));
    EXPECT_EQ (EditorLayout::bypassOverlay (752, 60), r (0, 60, 752, 0));
}

// The millisecond counter wraps after 49.7 days: deadlines just past the wrap
// are still in the future.
TEST (EditorClock, DeadlinesSurviveTheCounterWrapping)
{
    struct Case { juce::uint32 now, deadline; bool before; };
    const Case cases[] {
        { 100, 200, true }, { 200, 200, false }, { 300, 200, false },
        { 0xfffffff0u, 0x00000010u, true },     // deadline set just before the wrap
        { 0x00000010u, 0xfffffff0u, false },    // deadline long gone
        { 0xffffffffu, 0u, true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (MorrowvaleQORAudioProcessorEditor::isBefore (c.now, c.deadline), c.before) << c.now << " " << c.deadline;
}

// The texts a fresh window shows, the version from the build's one version
// source, and the link colours.
TEST_F (EditorFixture, ShowsItsInitialTexts)
{
    auto& e = open();
    EXPECT_EQ (trimmed (e.clipModeButton), "SAFE");
    EXPECT_EQ (trimmed (e.trafoButton), "TRAFO");
    EXPECT_EQ (trimmed (e.analogStageButton), "V3 OFF");
    EXPECT_EQ (trimmed (e.fastSaturatorButton), "TANH27 ON");
    EXPECT_EQ (trimmed (e.shortcutsButton), "SHORTCUTS");
    EXPECT_EQ (trimmed (e.manualButton), "MANUAL");
    EXPECT_EQ (trimmed (e.websiteButton), "WEBSITE");
    EXPECT_EQ (trimmed (e.sidePanelButton), "+");
    EXPECT_EQ (trimmed (e.bypassButton), "BYP");
    EXPECT_EQ (e.versionLabel.getText(), "Qor v1.3.1");
    EXPECT_EQ (e.hpfLabel.getText(), "hpf");
    EXPECT_EQ (e.analogAmountLabel.getText(), "v3 amt");
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Default ");

    // Shortcuts are on in a new processor: the SHORTCUTS button is pink.
    EXPECT_TRUE (e.shortcutsButton.getToggleState());
    EXPECT_EQ (e.shortcutsButton.customBackground, juce::Colour (0xffd368ac));
    EXPECT_EQ (e.manualButton.customBackground, juce::Colour (0xff2d2d2d));
    EXPECT_EQ ((juce::uint32) (int) e.manualButton.getProperties()["hoverARGB"], 0xff4c4c4cu);
    EXPECT_TRUE (e.slotAButton.highlighted);
    EXPECT_FALSE (e.slotBButton.highlighted);
}

// Attached knobs and buttons move their parameters and follow them back.
TEST_F (EditorFixture, KnobsAndButtonsMoveTheirParametersAndFollowThem)
{
    auto& e = open();
    struct Binding { InteractiveSlider* knob; const char* id; double value; };
    const Binding knobs[] {
        { &e.tubeMixKnob, ParamIds::tubeMix, 37.0 },       { &e.tapeMixKnob, ParamIds::tapeMix, 64.0 },
        { &e.inputGainKnob, ParamIds::inputGain, -6.0 },   { &e.toneTiltKnob, ParamIds::toneTilt, 70.0 },
        { &e.outputGainKnob, ParamIds::outputGain, 3.5 },  { &e.globalMixKnob, ParamIds::globalMix, 40.0 },
        { &e.outLowCutKnob, ParamIds::outLowCutFreq, 120.0 }, { &e.outHighCutKnob, ParamIds::outHighCutFreq, 8000.0 },
    };
    for (const auto& b : knobs)
    {
        SCOPED_TRACE (b.id);
        auto& p = param (b.id);
        b.knob->setValue (b.value, juce::sendNotificationSync);
        EXPECT_NEAR (p.convertFrom0to1 (p.getValue()), b.value, 0.01 * std::abs (b.value) + 0.01);

        p.setValueNotifyingHost (p.getDefaultValue());
        EXPECT_NEAR (b.knob->getValue(), p.convertFrom0to1 (p.getDefaultValue()), 1e-3);
    }

    // The cut-filter knobs reach the OFF ends.
    e.outLowCutKnob.setValue (e.outLowCutKnob.getMinimum(), juce::sendNotificationSync);
    EXPECT_EQ (e.outLowCutKnob.getTextFromValue (e.outLowCutKnob.getValue()), "OFF");

    // Buttons: BYP and TRAFO are bound both ways.
    setReal (ParamIds::bypassOn, 1.0f);
    EXPECT_TRUE (e.bypassButton.getToggleState());
    e.trafoButton.triggerClick();
    settle();
    EXPECT_LT (param (ParamIds::trafoOn).getValue(), 0.5f);
    EXPECT_FALSE (e.trafoButton.getToggleState());
}

// Engine settings that are not parameters: the drive starts at 100 % with
// every window; the analogue amount is what the processor holds.
TEST_F (EditorFixture, EveryWindowResetsTheTransformerDrive)
{
    auto& first = open();
    first.trafoDriveKnob.setValue (140.0, juce::sendNotificationSync);
    first.analogAmountKnob.setValue (2.5, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (processor->trafoDrivePercent.load(), 140.0f);
    EXPECT_FLOAT_EQ (processor->analogAmount.load(), 2.5f);

    auto& second = open();
    EXPECT_FLOAT_EQ (processor->trafoDrivePercent.load(), 100.0f);
    EXPECT_DOUBLE_EQ (second.trafoDriveKnob.getValue(), 100.0);
    EXPECT_DOUBLE_EQ (second.analogAmountKnob.getValue(), 2.5);
    EXPECT_EQ (second.trafoDriveKnob.getTextFromValue (100.0), "100%");
}

// The clip-mode button follows the parameter, from any thread, with its
// colour set.
TEST_F (EditorFixture, ClipModeButtonFollowsTheParameterInItsColours)
{
    auto& e = open();
    struct Case { float index; const char* text; juce::uint32 fill, textColour; };
    const Case cases[] { { 2.0f, "AGGRO", 0xffffffff, 0xffec5a37 }, { 0.0f, "OFF", 0xff2d2d2d, 0xffffffff },
                         { 1.0f, "SAFE", 0xffec5a37, 0xffffffff } };
    for (const auto& c : cases)
    {
        // Set from another thread, as host automation does.
        std::thread ([&] { setReal (ParamIds::clipMode, c.index); }).join();
        EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return trimmed (e.clipModeButton) == c.text; })) << c.text;
        EXPECT_EQ (e.clipModeButton.customBackground.getARGB(), c.fill);
        EXPECT_EQ (e.clipModeButton.customText.getARGB(), c.textColour);
    }

    processor->analogStageOn.store (true);
    processor->fastSaturator.store (false);
    e.updateAdvancedButtons();
    EXPECT_EQ (trimmed (e.analogStageButton), "V3 ON");
    EXPECT_EQ (trimmed (e.fastSaturatorButton), "TANH27");
    EXPECT_EQ (e.analogStageButton.customBackground, juce::Colour (0xffec5a37));
}

// The veil fades to 0.8 over 150 ms on bypass and away again; bypass set from
// the audio thread reaches it without the audio thread posting anything.
TEST_F (EditorFixture, BypassVeilFadesInAndOut)
{
    auto& e = open();
    EXPECT_FALSE (e.bypassOverlay.isVisible());

    std::thread ([&] { setReal (ParamIds::bypassOn, 1.0f); }).join();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.bypassOverlay.isVisible(); }));
    EXPECT_LT (e.bypassOverlay.getAlpha(), 0.8f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return ! e.bypassOverlay.isTimerRunning(); }));
    EXPECT_NEAR (e.bypassOverlay.getAlpha(), 0.8f, 1.0f / 255.0f);

    // A new window on a bypassed processor shows the veil at once.
    auto& reopened = open();
    EXPECT_TRUE (reopened.bypassOverlay.isVisible());
    EXPECT_NEAR (reopened.bypassOverlay.getAlpha(), 0.8f, 1.0f / 255.0f);

    setReal (ParamIds::bypassOn, 0.0f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return ! reopened.bypassOverlay.isVisible(); }));
    EXPECT_LE (reopened.bypassOverlay.getAlpha(), 0.001f);

    // On and off again before the window looks: nothing moves.
    setReal (ParamIds::bypassOn, 1.0f);
    setReal (ParamIds::bypassOn, 0.0f);
    settle();
    EXPECT_FALSE (reopened.bypassOverlay.isVisible());
}

// The display marks a changed preset with " *" and drops the mark when the
// change is undone; bypass never marks it.
TEST_F (EditorFixture, DisplayFollowsTheDirtyFlag)
{
    auto& e = open();
    ASSERT_EQ (e.presetDisplay.getButtonText(), " Default ");

    setReal (ParamIds::bypassOn, 1.0f);
    settle();
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Default ");

    std::thread ([&] { setReal (ParamIds::tubeMix, 55.0f); }).join();
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetDisplay.getButtonText() == " Default * "; }))
        << e.presetDisplay.getButtonText();

    setReal (ParamIds::tubeMix, param (ParamIds::tubeMix).convertFrom0to1 (param (ParamIds::tubeMix).getDefaultValue()));
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetDisplay.getButtonText() == " Default "; }))
        << e.presetDisplay.getButtonText();

    // Within the ignore window after a slot switch or preset load, the mark
    // stays as it is.
    e.dirtyIgnoreUntil.store (juce::Time::getMillisecondCounter() + 10000);
    setReal (ParamIds::tubeMix, 80.0f);
    settle();
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Default ");
}

// A host restore while the window is open (session recall, undo) brings the
// window's slot names, flags, A/B highlight and display along.
TEST_F (EditorFixture, HostRestoreResyncsSlotsHighlightAndDisplay)
{
    // A restored slot name must name a preset of the library; the library
    // lives as long as the test process, so the preset goes again at the end.
    const auto preset = processor->presetManager->presetRoot.getChildFile ("User/Warm Bus.kel");
    ASSERT_TRUE (preset.replaceWithText ("<QORParamsV3_RESET/>"));
    const juce::ScopeGuard removePreset { [&preset] { preset.deleteFile(); } };

    juce::MemoryBlock saved;
    {
        MorrowvaleQORAudioProcessor other;
        other.setSlotPresetName (1, "User/Warm Bus");
        other.switchToSlotB();
        other.captureBaseline (1);
        TestUtils::setReal (other, ParamIds::tapeMix, 42.0f);
        TestUtils::deliverNotifications (other);
        ASSERT_TRUE (other.slotDirty[1].load());
        other.getStateInformation (saved);
    }

    auto& e = open();
    ASSERT_TRUE (e.slotAButton.highlighted);
    ASSERT_EQ (e.presetDisplay.getButtonText(), " Default ");

    processor->setStateInformation (saved.getData(), (int) saved.getSize());
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.slotBButton.highlighted; }));
    EXPECT_FALSE (e.slotAButton.highlighted);
    EXPECT_EQ (e.slotMirror[1].name, "User/Warm Bus");
    EXPECT_TRUE (e.slotMirror[1].dirty.load());
    EXPECT_EQ (e.presetDisplay.getButtonText(), " Warm Bus * ");
}

// A slot name of only spaces gets the list's default entry, written back.
TEST_F (EditorFixture, BlankSlotNameFallsBackToTheDefaultEntry)
{
    processor->setSlotPresetName (0, "   ");
    processor->setSlotPresetName (1, " User/Keep ");
    open();
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
    EXPECT_EQ (processor->getSlotPresetName (1), "User/Keep");
}

// A window closed while an embedded dialog is open deletes the dialog's host
// and then its content: no result will come to do it.
TEST_F (EditorFixture, ClosingDeletesAnOpenDialog)
{
    auto& e = open();
    auto* content = new juce::Label ("content", "name");
    content->setSize (200, 80);
    bool answered = false;
    auto* host = new KelDialog::EmbeddedDialogHost (content, [&] (int) { answered = true; });
    e.addAndMakeVisible (host);
    e.registerDialogHost (host);
    EXPECT_EQ (e.openDialogCount.load(), 1);

    juce::Component::SafePointer<juce::Component> hostAlive (host), contentAlive (content);
    editor.reset();
    EXPECT_EQ (hostAlive.getComponent(), nullptr);
    EXPECT_EQ (contentAlive.getComponent(), nullptr);
    EXPECT_FALSE (answered);
}

// The background is decoded once per process: a window opened after every
// other one has closed shares the same picture.
TEST_F (EditorFixture, BackgroundIsDecodedOncePerProcess)
{
    const auto* first = open().backgroundImage.getPixelData().get();
    ASSERT_NE (first, nullptr);
    editor.reset();
    QorUiTest::deliverQueued();
    EXPECT_EQ (open().backgroundImage.getPixelData().get(), first);
}
