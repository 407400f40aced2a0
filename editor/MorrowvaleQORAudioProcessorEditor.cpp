#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "editor/BackgroundPicture.h"
#include "editor/EditorLayout.h"
#include "editor/HostKeyForwarder.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/PresetManager.h"
#include "ui/Fonts.h"

namespace
{
    const juce::Colour white { 0xffffffff };
    const juce::Colour black { 0xff000000 };

    juce::Colour argb (const char* hex) { return juce::Colour::fromString (hex); }
}

InfoKeyListener::InfoKeyListener (MorrowvaleQORAudioProcessorEditor& e) : editor (&e) {}

//==============================================================================
MorrowvaleQORAudioProcessorEditor::MorrowvaleQORAudioProcessorEditor (MorrowvaleQORAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      presetManager (p.presetManager.get()),
      tubeMixKnob(), tapeMixKnob(), inputGainKnob(), toneTiltKnob(), outputGainKnob(),
      outLowCutKnob(), globalMixKnob(), outHighCutKnob(),
      presetDisplay ("Default", montserratMediumFont (17.0f)),
      prevPresetButton ("<", montserratMediumFontNoFallback (18.0f)),
      nextPresetButton (">", montserratMediumFontNoFallback (18.0f)),
      slotAButton ("A", montserratMediumFontNoFallback (18.0f)),
      slotBButton ("B", montserratMediumFontNoFallback (18.0f)),
      sidePanelButton ("+", montserratMediumFontNoFallback (23.0f)),
      bypassButton ("BYP", montserratMediumFontNoFallback (18.0f)),
      infoPanelHitbox ("infoPanelHitbox"),
      manualButton ("MANUAL", montserratMediumFontNoFallback (15.0f)),
      websiteButton ("WEBSITE", montserratMediumFontNoFallback (15.0f)),
      shortcutsButton ("SHORTCUTS", montserratMediumFontNoFallback (15.0f)),
      clipModeButton ("SAFE", montserratMediumFontNoFallback (15.0f)),
      trafoButton ("TRAFO", montserratMediumFontNoFallback (15.0f)),
      analogStageButton ("V3 OFF", montserratMediumFontNoFallback (15.0f)),
      fastSaturatorButton ("TANH27 ON", montserratMediumFontNoFallback (15.0f)),
      ledBar (p)
{
    preloadTypefaces();
    setLookAndFeel (&knobLookAndFeel);
    calloutLookAndFeel = std::make_unique<TransparentCalloutLaf_Global>();
    audioProcessor.addChangeListener (this);
    audioProcessor.editorOpened();

    // Decoded once per process: a reopened window does not decode it again.
    backgroundImage = BackgroundPicture::full();

    buildControls();

    bypassOverlay.setInterceptsMouseClicks (false, false);
    bypassOverlay.fillColour = black;
    bypassOverlay.cornerSize = 0.0f;
    addChildComponent (bypassOverlay);
    presetFlashOverlay.fillColour = white;
    presetFlashOverlay.cornerSize = 0.0f;
    presetFlashOverlay.roundTopLeft = presetFlashOverlay.roundTopRight = false;
    presetFlashOverlay.roundBottomLeft = presetFlashOverlay.roundBottomRight = false;
    addChildComponent (presetFlashOverlay);
    ledBar.setOpaque (false);
    addAndMakeVisible (ledBar);

    if (! presetListBuilt)
        rebuildPresetList();

    bool anyEmpty = false;
    for (int slot = 0; slot < 2; ++slot)
    {
        const auto name = audioProcessor.getSlotPresetName (slot);
        slotMirror[(size_t) slot].name = presetManager != nullptr ? presetManager->trimmedReference (name) : name.trim();
        anyEmpty = anyEmpty || slotMirror[(size_t) slot].name.isEmpty();
    }
    if (anyEmpty)
    {
        const auto fallback = findDefaultPresetEntry (presetEntries);
        for (auto& mirror : slotMirror)
            if (mirror.name.isEmpty())
                mirror.name = fallback;
        audioProcessor.setSlotPresetName (0, slotMirror[0].name);
        audioProcessor.setSlotPresetName (1, slotMirror[1].name);
    }

    for (size_t slot = 0; slot < 2; ++slot)
        slotMirror[slot].dirty.store (audioProcessor.slotDirty[slot].load());

    for (auto* id : ParamIds::tracked)
        trackedIds.emplace_back (id);

    updatePresetDisplay();

    if (auto* bypass = audioProcessor.valueTreeState.getParameter (ParamIds::bypassOn))
    {
        bypassOverlayShown = bypass->getValue() > 0.5f;
        bypassTarget.store (bypassOverlayShown);
        bypassOverlay.setAlpha (bypassOverlayShown ? 0.8f : 0.0f);
        bypassOverlay.setVisible (bypassOverlayShown);
    }

    updateClipModeButton();
    updateAdvancedButtons();

    infoKeyListener = std::make_unique<InfoKeyListener> (*this);
    addKeyListener (infoKeyListener.get());

    trackedIndex.clear();
    for (size_t i = 0; i < trackedIds.size(); ++i)
        trackedIndex[trackedIds[i]] = (int) i;

    // The presets the slots name may have been saved over or edited on disk
    // while the window was closed: their marks are judged against the files
    // as they are now.
    audioProcessor.rejudgeSlotsNaming();
    refreshSlotState (0);
    refreshSlotState (1);

    for (const auto& id : trackedIds)
        if (audioProcessor.valueTreeState.getParameter (id) != nullptr)
            audioProcessor.valueTreeState.addParameterListener (id, this);
    if (audioProcessor.valueTreeState.getParameter (ParamIds::bypassOn) != nullptr)
        audioProcessor.valueTreeState.addParameterListener (ParamIds::bypassOn, this);

    // The window takes the keyboard when it is clicked (so its shortcuts work
    // inside a host's window) but never grabs it just by opening.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);

    setResizable (false, false);
    setSize (EditorLayout::windowWidth, EditorLayout::windowHeight);
    pendingFlagPoll.startTimer (pendingPollMs);
    onScreenPoll.startTimer (onScreenPollMs);
}

MorrowvaleQORAudioProcessorEditor::~MorrowvaleQORAudioProcessorEditor()
{
    isClosing = true;
    HostKeyForwarder::releaseHeldKeys (*this);
    pendingFlagPoll.stopTimer();
    onScreenPoll.stopTimer();
    closeStateMenu();
    deleteOpenDialogs();

    // Only this window's animations: the desktop's animator is shared by
    // every window of the process, and cancelling all of it would cut the
    // fades of other open plug-in windows short.
    animator.cancelAllAnimations (true);
    cancelOwnDesktopAnimations();
    cancelPendingUpdate();

    infoPanelHitbox.onClick = nullptr;
    analogAmountKnob.onValueChange = nullptr;
    trafoDriveKnob.onValueChange = nullptr;
    slotAButton.onRightClick = nullptr;
    slotBButton.onRightClick = nullptr;
    sidePanelButton.onClick = nullptr;
    infoPanelClickAway.onMouseDown = nullptr;
    for (auto* button : { &presetDisplay, &prevPresetButton, &nextPresetButton, &slotAButton, &slotBButton,
                          &sidePanelButton, &bypassButton, &manualButton, &websiteButton, &shortcutsButton,
                          &clipModeButton, &trafoButton, &analogStageButton, &fastSaturatorButton })
        button->removeListener (this);

    inputGainAttachment.reset();
    toneTiltAttachment.reset();
    outputGainAttachment.reset();
    tubeMixAttachment.reset();
    tapeMixAttachment.reset();
    outLowCutAttachment.reset();
    globalMixAttachment.reset();
    outHighCutAttachment.reset();
    bypassAttachment.reset();
    trafoAttachment.reset();

    for (auto* knob : { &inputGainKnob, &toneTiltKnob, &outputGainKnob, &tubeMixKnob, &tapeMixKnob,
                        &outLowCutKnob, &globalMixKnob, &outHighCutKnob })
        knob->removeInlineEditor();

    audioProcessor.removeChangeListener (this);
    audioProcessor.editorClosed();
    for (const auto& id : trackedIds)
        audioProcessor.valueTreeState.removeParameterListener (id, this);
    audioProcessor.valueTreeState.removeParameterListener (ParamIds::bypassOn, this);

    removeKeyListener (infoKeyListener.get());
    infoKeyListener.reset();

    if (auto* box = presetCallout.getComponent())
    {
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        closePresetMenu();
    }
    stateMenuCallout = nullptr;

    releaseCalloutLookAndFeel();
    calloutLookAndFeel.reset();

    infoPanelHitbox.setLookAndFeel (nullptr);
    hitboxLookAndFeel.reset();

    setLookAndFeel (nullptr);
}

//==============================================================================
void MorrowvaleQORAudioProcessorEditor::buildControls()
{
    using namespace ParamIds;
    auto& tree = audioProcessor.valueTreeState;

    addMainKnob (tubeMixKnob, "red", 26.0f);
    setPercentDisplay (tubeMixKnob);
    tubeMixAttachment = makeSliderAttachment (tree, tubeMix, tubeMixKnob, KnobText::ownDisplay);

    addMainKnob (tapeMixKnob, "orange", 26.0f);
    setPercentDisplay (tapeMixKnob);
    tapeMixAttachment = makeSliderAttachment (tree, tapeMix, tapeMixKnob, KnobText::ownDisplay);

    addMainKnob (inputGainKnob, "black", 14.0f);
    inputGainAttachment = makeSliderAttachment (tree, inputGain, inputGainKnob, KnobText::ownDisplay);

    addMainKnob (toneTiltKnob, "white", 14.0f);
    setIntegerPercentDisplay (toneTiltKnob);
    toneTiltKnob.setColour (juce::Slider::textBoxTextColourId, black);
    toneTiltAttachment = makeSliderAttachment (tree, toneTilt, toneTiltKnob, KnobText::ownDisplay);

    addMainKnob (outputGainKnob, "black", 14.0f);
    outputGainAttachment = makeSliderAttachment (tree, outputGain, outputGainKnob, KnobText::ownDisplay);

    for (auto* panel : { &sidePanel, &advancedPanel, &infoPanel })
    {
        panel->setOpaque (false);
        addChildComponent (*panel);
    }
    addChildComponent (infoPanelClickAway);
    infoPanelClickAway.onMouseDown = [this]
    {
        if (! isClosing && openDialogCount.load() <= 0 && infoPanel.isVisible())
            toggleInfoPanel();
    };

    addAndMakeVisible (infoPanelHitbox);
    infoPanelHitbox.setButtonText ({});
    for (auto id : { juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId,
                     juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        infoPanelHitbox.setColour (id, juce::Colours::transparentBlack);
    infoPanelHitbox.setWantsKeyboardFocus (false);
    hitboxLookAndFeel = std::make_unique<KelvaneHitboxLNF>();
    infoPanelHitbox.setLookAndFeel (hitboxLookAndFeel.get());
    infoPanelHitbox.onClick = [this] { toggleInfoPanel(); };

    addPanelButton (sidePanel, clipModeButton, false);
    addPanelButton (sidePanel, trafoButton, true);
    trafoAttachment = tree.getParameter (trafoOn) != nullptr ? std::make_unique<ButtonAttachment> (tree, trafoOn, trafoButton) : nullptr;
    addPanelButton (infoPanel, manualButton, false);
    addPanelButton (infoPanel, websiteButton, false);
    addPanelButton (infoPanel, shortcutsButton, false);

    addSidePanelKnob (outLowCutKnob, "white", 16.0f);
    setIntegerDisplay (outLowCutKnob);
    outLowCutKnob.setColour (juce::Slider::textBoxTextColourId, black);
    outLowCutAttachment = makeSliderAttachment (tree, outLowCutFreq, outLowCutKnob, KnobText::parameterText);

    addSidePanelKnob (globalMixKnob, "white", 16.0f);
    setIntegerPercentDisplay (globalMixKnob);
    globalMixKnob.setColour (juce::Slider::textBoxTextColourId, black);
    globalMixAttachment = makeSliderAttachment (tree, globalMix, globalMixKnob, KnobText::ownDisplay);

    addSidePanelKnob (outHighCutKnob, "white", 16.0f);
    setIntegerDisplay (outHighCutKnob);
    outHighCutKnob.setColour (juce::Slider::textBoxTextColourId, black);
    outHighCutAttachment = makeSliderAttachment (tree, outHighCutFreq, outHighCutKnob, KnobText::parameterText);

    const auto labelFont = montserratMediumFontNoFallback (16.0f);
    addPanelLabel (sidePanel, hpfLabel, "hpf", labelFont, white, false);
    addPanelLabel (sidePanel, mixLabel, "mix", labelFont, white, false);
    addPanelLabel (sidePanel, lpfLabel, "lpf", labelFont, white, false);
    addPanelLabel (sidePanel, versionLabel, juce::String ("Qor v") + JucePlugin_VersionString,
                   montserratBoldFontNoFallback (16.0f), argb ("FFEC5A37"), true);

    // Engine settings that are not host parameters: the knobs write them
    // directly. The analogue amount survives a reopened window; the drive
    // starts at 100 % with every window.
    addAdvancedKnob (analogAmountKnob, "white", 14.0f);
    analogAmountKnob.setRange (0.0, 5.0, 0.01);
    analogAmountKnob.setDoubleClickReturnValue (true, 1.0);
    analogAmountKnob.setValue (audioProcessor.analogAmount.load(), juce::dontSendNotification);
    analogAmountKnob.onValueChange = [this]
    {
        audioProcessor.analogAmount.store ((float) juce::jlimit (0.0, 5.0, analogAmountKnob.getValue()));
    };

    addAdvancedKnob (trafoDriveKnob, "white", 14.0f);
    setIntegerPercentDisplay (trafoDriveKnob);
    trafoDriveKnob.setRange (50.0, 150.0, 1.0);
    trafoDriveKnob.setValue (100.0, juce::dontSendNotification);
    trafoDriveKnob.onValueChange = [this]
    {
        audioProcessor.trafoDrivePercent.store ((float) juce::jlimit (50.0, 150.0, trafoDriveKnob.getValue()));
    };
    audioProcessor.trafoDrivePercent.store (100.0f);

    addPanelButton (advancedPanel, analogStageButton, false);
    analogStageButton.setWantsKeyboardFocus (false);
    addPanelButton (advancedPanel, fastSaturatorButton, false);
    fastSaturatorButton.setWantsKeyboardFocus (false);
    addPanelLabel (advancedPanel, analogAmountLabel, "v3 amt", labelFont, white, true);
    addPanelLabel (advancedPanel, trafoDriveLabel, "trafo", labelFont, white, true);

    // Top bar.
    addListenedButton (prevPresetButton, false);
    addListenedButton (nextPresetButton, false);
    addListenedButton (presetDisplay, false);
    addListenedButton (slotAButton, false);
    addListenedButton (slotBButton, false);
    addListenedButton (sidePanelButton, true);
    addListenedButton (bypassButton, true);
    slotAButton.setHighlighted (audioProcessor.isStateA.load());
    slotBButton.setHighlighted (! audioProcessor.isStateA.load());

    for (auto* button : { &prevPresetButton, &nextPresetButton, &presetDisplay, &slotAButton, &slotBButton,
                          &sidePanelButton, &bypassButton })
    {
        button->setAccentStyle();
        button->setDrawOutline (false);
        button->setCornerSize (12.0f);
    }
    prevPresetButton.setRoundedCorners (true, false, true, false);
    prevPresetButton.forceLightText = true;
    prevPresetButton.setWantsKeyboardFocus (false);
    nextPresetButton.setRoundedCorners (false, true, false, true);
    nextPresetButton.forceLightText = true;
    nextPresetButton.setWantsKeyboardFocus (false);
    presetDisplay.setCornerSize (0.0f);
    presetDisplay.setRoundedCorners (false, false, false, false);
    presetDisplay.textJustification = juce::Justification::centred;
    presetDisplay.forceLightText = true;
    presetDisplay.setTriggeredOnMouseDown (true);
    presetDisplay.getProperties().set ("isPresetDisplay", true);
    slotAButton.setRoundedCorners (true, false, true, false);
    slotAButton.onRightClick = [this] (const juce::MouseEvent&) { showStateMenu (0, slotAButton); };
    slotBButton.setRoundedCorners (false, true, false, true);
    slotBButton.onRightClick = [this] (const juce::MouseEvent&) { showStateMenu (1, slotBButton); };
    sidePanelButton.setRoundedCorners (true, true, true, true);
    sidePanelButton.onClick = [this] { toggleSidePanel(); };
    bypassButton.setRoundedCorners (true, true, true, true);

    for (auto* button : { &clipModeButton, &trafoButton, &manualButton, &websiteButton, &shortcutsButton,
                          &analogStageButton, &fastSaturatorButton })
    {
        button->setCustomColourMode();
        button->setDrawOutline (false);
        button->setCornerSize (12.0f);
        button->setRoundedCorners (true, true, true, true);
    }
    for (auto* button : { &manualButton, &websiteButton, &shortcutsButton })
        setBarButtonColours (*button, linkButtonColours (false));
    updateShortcutsButton();

    if (tree.getParameter (bypassOn) != nullptr)
        bypassAttachment = std::make_unique<ButtonAttachment> (tree, bypassOn, bypassButton);
}

void MorrowvaleQORAudioProcessorEditor::configureKnob (InteractiveSlider& knob, const juce::String& knobType,
                                                       float valueFontHeight, juce::Colour text)
{
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    knob.getProperties().set ("knob_type", knobType);
    knob.setValueFontHeight (valueFontHeight);
    knob.setColour (juce::Slider::textBoxTextColourId, text);
}

void MorrowvaleQORAudioProcessorEditor::addMainKnob (InteractiveSlider& knob, const juce::String& knobType, float valueFontHeight)
{
    configureKnob (knob, knobType, valueFontHeight, white);
    addAndMakeVisible (knob);
}

void MorrowvaleQORAudioProcessorEditor::addSidePanelKnob (InteractiveSlider& knob, const juce::String& knobType, float valueFontHeight)
{
    configureKnob (knob, knobType, valueFontHeight, white);
    sidePanel.addAndMakeVisible (knob);
}

void MorrowvaleQORAudioProcessorEditor::addAdvancedKnob (InteractiveSlider& knob, const juce::String& knobType, float valueFontHeight)
{
    configureKnob (knob, knobType, valueFontHeight, black);
    advancedPanel.addAndMakeVisible (knob);
}

void MorrowvaleQORAudioProcessorEditor::setPercentDisplay (InteractiveSlider& knob)
{
    knob.setNumDecimalPlacesToDisplay (2);
    if (knob.getTextValueSuffix().isNotEmpty())
        knob.setTextValueSuffix ({});
    knob.getProperties().set ("integerDisplay", false);
    knob.getProperties().set ("percentDisplay", true);
}

void MorrowvaleQORAudioProcessorEditor::setIntegerPercentDisplay (InteractiveSlider& knob)
{
    knob.setNumDecimalPlacesToDisplay (0);
    knob.setTextValueSuffix ("%");
    knob.getProperties().set ("integerDisplay", true);
    knob.getProperties().set ("percentDisplay", true);
}

void MorrowvaleQORAudioProcessorEditor::setIntegerDisplay (InteractiveSlider& knob)
{
    knob.setNumDecimalPlacesToDisplay (0);
    if (knob.getTextValueSuffix().isNotEmpty())
        knob.setTextValueSuffix ({});
    knob.getProperties().set ("integerDisplay", true);
    knob.getProperties().set ("percentDisplay", false);
}

std::unique_ptr<MorrowvaleQORAudioProcessorEditor::SliderAttachment>
MorrowvaleQORAudioProcessorEditor::makeSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& id,
                                                         InteractiveSlider& knob, KnobText text)
{
    if (tree.getParameter (id) == nullptr)
        return nullptr;

    auto attachment = std::make_unique<SliderAttachment> (tree, id, knob);

    // The attachment hands the knob the parameter's text, which hosts read:
    // for the linear parameters that is the framework's seven-decimal form,
    // far wider than the knob. The window shows those values the knob's own
    // way; typed values are read by the knob either way.
    if (text == KnobText::ownDisplay)
        knob.textFromValueFunction = nullptr;

    return attachment;
}

void MorrowvaleQORAudioProcessorEditor::addListenedButton (BarButton& button, bool clickingTogglesState)
{
    addAndMakeVisible (button);
    button.addListener (this);
    if (clickingTogglesState)
        button.setClickingTogglesState (true);
}

void MorrowvaleQORAudioProcessorEditor::addPanelButton (juce::Component& panel, BarButton& button, bool clickingTogglesState)
{
    panel.addAndMakeVisible (button);
    button.addListener (this);
    if (clickingTogglesState)
        button.setClickingTogglesState (true);
}

void MorrowvaleQORAudioProcessorEditor::addPanelLabel (juce::Component& panel, juce::Label& label, const juce::String& text,
                                                       juce::Font font, juce::Colour colour, bool ignoresClicks)
{
    panel.addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (font);
    label.setColour (juce::Label::textColourId, colour);
    if (ignoresClicks)
        label.setInterceptsMouseClicks (false, false);
}

//==============================================================================
// The meter repaints its corner of the window many times a second, and the
// background under it with it: resampling the 2x picture on every one of
// those costs more than the meter itself. So the picture is resampled once
// per pixel size (shared by every window of the process) and then only
// copied.
void MorrowvaleQORAudioProcessorEditor::paint (juce::Graphics& g)
{
    if (! backgroundImage.isValid())
        return;

    const auto bounds = getLocalBounds();
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::roundToInt ((float) bounds.getWidth() * scale);
    const auto height = juce::roundToInt ((float) bounds.getHeight() * scale);
    if (width >= backgroundImage.getWidth())
    {
        g.drawImage (backgroundImage, bounds.toFloat(), juce::RectanglePlacement::stretchToFit);
        return;
    }

    if (scaledBackground.getWidth() != width || scaledBackground.getHeight() != height)
        scaledBackground = BackgroundPicture::at (width, height);
    if (scaledBackground.isValid())
        g.drawImage (scaledBackground, bounds.toFloat(), juce::RectanglePlacement::stretchToFit);
}

void MorrowvaleQORAudioProcessorEditor::resized()
{
    namespace L = EditorLayout;
    const auto w = getWidth();
    const auto h = getHeight();
    const auto bar = L::topBar (w);

    prevPresetButton.setBounds (L::prevPresetButton.rect());
    bypassButton.setBounds (bar.bypass.rect());
    sidePanelButton.setBounds (bar.sidePanel.rect());
    slotBButton.setBounds (bar.slotB.rect());
    slotAButton.setBounds (bar.slotA.rect());
    nextPresetButton.setBounds (bar.nextPreset.rect());
    presetDisplay.setBounds (bar.presetDisplay.rect());

    tubeMixKnob.setBounds (L::tubeMixKnob.rect());
    tapeMixKnob.setBounds (L::tapeMixKnob.rect());
    toneTiltKnob.setBounds (L::toneTiltKnob.rect());
    inputGainKnob.setBounds (L::inputGainKnob.rect());
    outputGainKnob.setBounds (L::outputGainKnob.rect());

    infoPanelHitbox.setBounds (L::infoPanelHitbox.rect());
    infoPanel.setBounds (L::infoPanel.rect());
    manualButton.setBounds (L::manualButton.rect());
    websiteButton.setBounds (L::websiteButton.rect());
    shortcutsButton.setBounds (L::shortcutsButton.rect());

    sidePanel.setBounds (L::sidePanel.rect());
    advancedPanel.setBounds (sidePanel.getBounds());
    clipModeButton.setBounds (L::clipModeButton.rect());
    trafoButton.setBounds (L::trafoButton.rect());
    outLowCutKnob.setBounds (L::outLowCutKnob.rect());
    globalMixKnob.setBounds (L::globalMixKnob.rect());
    outHighCutKnob.setBounds (L::outHighCutKnob.rect());
    hpfLabel.setBounds (L::hpfLabel.rect());
    mixLabel.setBounds (L::mixLabel.rect());
    lpfLabel.setBounds (L::lpfLabel.rect());
    analogAmountKnob.setBounds (L::analogAmountKnob.rect());
    analogAmountLabel.setBounds (L::analogAmountLabel.rect());
    trafoDriveKnob.setBounds (L::trafoDriveKnob.rect());
    trafoDriveLabel.setBounds (L::trafoDriveLabel.rect());
    analogStageButton.setBounds (L::analogStageButton.rect());
    fastSaturatorButton.setBounds (L::fastSaturatorButton.rect());
    versionLabel.setBounds (L::versionLabel.rect());

    ledBar.setBounds (L::ledBar.rect());
    bypassOverlay.setBounds (L::bypassOverlay (w, h));
    infoPanelClickAway.setBounds (0, 0, w, h);

    if (openDialogCount.load() > 0)
        if (auto* host = activeDialogHost.getComponent())
        {
            host->setBounds (0, 0, w, h);
            bringToFrontWithFocus (*host);
        }
}
