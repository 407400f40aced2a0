#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/BrowserLauncher.h"
#include "editor/EditorLookAndFeels.h"
#include "engine/ParameterIds.h"
#include "ui/BarButton.h"
#include "ui/EphemeralOverlay.h"
#include "ui/InfoPanel.h"
#include "ui/InfoPanelClickAwayOverlay.h"
#include "ui/InfoPanelToggleHitboxButton.h"
#include "ui/InteractiveSlider.h"
#include "ui/KelKnobLookAndFeel.h"
#include "ui/LEDBar.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class MorrowvaleQORAudioProcessor;
class MorrowvaleQORAudioProcessorEditor;
class PresetManager;

// One preset of the editor's flat preset list.
struct PresetEntry
{
    juce::String name;          // preset reference, e.g. "Factory/Default"
    juce::String displayName;
    bool isFactory = false;
};

// The three colours of a bar button in custom colour mode.
struct ButtonColourSet
{
    juce::Colour fill, text, hover;
};

// The window's keyboard shortcuts. It sees every key that reaches the
// editor before the editor's own keyPressed does, turns the shortcut keys
// into commands and lets every other key go on to the host.
class InfoKeyListener : public juce::KeyListener
{
public:
    explicit InfoKeyListener (MorrowvaleQORAudioProcessorEditor& e);
    bool keyPressed (const juce::KeyPress&, juce::Component*) override;

private:
    juce::Component::SafePointer<juce::Component> editor;
};

// The plug-in window: a fixed 752 x 384 editor over the background picture.
// Everything here runs on the message thread except parameterChanged, which
// the parameter tree may call on any thread (the audio thread included): it
// only sets atomic flags, which a message-thread timer picks up.
class MorrowvaleQORAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::Button::Listener,
                                          public juce::ChangeListener,
                                          public juce::ComponentListener,
                                          public juce::AudioProcessorValueTreeState::Listener,
                                          public juce::AsyncUpdater
{
public:
    explicit MorrowvaleQORAudioProcessorEditor (MorrowvaleQORAudioProcessor&);
    ~MorrowvaleQORAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void handleAsyncUpdate() override;

    // Overlays and panels.
    void raiseOverlays();
    void flashButton (juce::Component& button, float peakAlpha);
    void toggleInfoPanel();
    void toggleSidePanel();
    void toggleAdvancedPanel();

    // Button states that follow parameters and engine settings.
    void updateShortcutsButton();
    void updateAdvancedButtons();
    void updateClipModeButton();
    static void setBarButtonColours (BarButton&, const ButtonColourSet&);
    static ButtonColourSet linkButtonColours (bool on);
    static ButtonColourSet toggleButtonColours (bool on);
    static ButtonColourSet clipModeColours (int index);
    int clipModeIndex (const juce::String& parameterID) const;

    // Preset list and display.
    void rebuildPresetList();
    static bool splitPresetPath (const juce::String& reference, juce::String& folder, juce::String& leaf);
    static juce::String findDefaultPresetEntry (const std::vector<PresetEntry>&);
    void updatePresetDisplay();

    // Preset menu, navigation and loading.
    void togglePresetMenu();
    void stepPreset (int direction);   // -1: "<", +1: ">"
    void loadPresetEntry (const juce::String& reference);
    void closePresetMenu();
    void clearMenuHoverLock();

    // A/B slots.
    void refreshSlotState (int slot);
    void syncSlotFromProcessor (int slot);
    void syncSlotsFromProcessor();
    void switchToSlot (int slot);
    void flashStateCopy (int slot);
    void showStateMenu (int slot, juce::Component& button);
    void closeStateMenu();

    // Embedded dialogs.
    void registerDialogHost (juce::Component* host);
    void unregisterDialogHost (juce::Component* host);

    // Saving and deleting presets.
    void savePresetAs();
    void deleteSelectedPreset();

    // Buttons, commands and keyboard shortcuts.
    // The shortcut commands; their ids mean nothing outside this window.
    enum class EditorCommand
    {
        toggleSidePanel = 0x51a001,
        switchSlot,
        toggleBypass,
        copySlotToOther,
        toggleTrafo,
        togglePresetMenu,
        nextPreset,
        previousPreset
    };
    void handleCommandMessage (int commandId) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool isTextEditorFocused() const;
    bool shortcutsBlocked() const;
    void cycleClipMode();
    void toggleParameter (const char* parameterID);
    void copySlotToOther();

    // Opens the maker's pages (MANUAL, WEBSITE); tests put a recorder here.
    BrowserLauncher::Opener openWebPage = BrowserLauncher::openInDefaultBrowser;

    // The millisecond counter wraps after about 49 days: times are compared
    // by their signed difference.
    static bool isBefore (juce::uint32 time, juce::uint32 deadline) { return (juce::int32) (time - deadline) < 0; }

    //==============================================================================
    struct SlotMirror
    {
        juce::String name { "Default" };
        std::atomic<bool> dirty { false };
        std::array<float, ParamIds::numTracked> baselines {};
        std::atomic<bool> hasBaseline { false };
    };

    std::array<SlotMirror, 2> slotMirror;
    std::vector<juce::String> trackedIds;
    std::unordered_map<juce::String, int> trackedIndex;
    std::atomic<juce::uint32> dirtyIgnoreUntil { 0 };

    MorrowvaleQORAudioProcessor& audioProcessor;
    KelKnobLookAndFeel knobLookAndFeel;
    juce::Image backgroundImage;
    PresetManager* presetManager = nullptr;
    std::vector<PresetEntry> presetEntries;
    bool presetListBuilt = false;
    std::map<juce::String, bool> folderOpenState;

    std::atomic<bool> presetDisplayPending { false }, bypassPending { false }, trafoPending { false }, clipModePending { false };
    std::atomic<bool> bypassTarget { false };
    std::atomic<int> openDialogCount { 0 };
    juce::Component::SafePointer<juce::Component> activeDialogHost;

    InteractiveSlider tubeMixKnob, tapeMixKnob, inputGainKnob, toneTiltKnob, outputGainKnob;
    InteractiveSlider outLowCutKnob, globalMixKnob, outHighCutKnob;

    juce::Component::SafePointer<juce::CallOutBox> presetCallout;
    juce::Component::SafePointer<juce::CallOutBox> stateMenuCallout;
    juce::uint32 menuReopenBlockedUntil = 0;

    std::unique_ptr<InfoKeyListener> infoKeyListener;
    std::unique_ptr<TransparentCalloutLaf_Global> calloutLookAndFeel;
    std::unique_ptr<KelvaneHitboxLNF> hitboxLookAndFeel;
    bool isClosing = false;

    BarButton presetDisplay, prevPresetButton, nextPresetButton;
    BarButton slotAButton, slotBButton, sidePanelButton, bypassButton;

    InfoPanel infoPanel;
    InfoPanelToggleHitboxButton infoPanelHitbox;
    InfoPanelClickAwayOverlay infoPanelClickAway;
    InfoPanel sidePanel;
    InfoPanel advancedPanel;

    BarButton manualButton, websiteButton, shortcutsButton;
    BarButton clipModeButton, trafoButton;
    BarButton analogStageButton, fastSaturatorButton;
    InteractiveSlider analogAmountKnob;
    juce::Label analogAmountLabel;
    InteractiveSlider trafoDriveKnob;
    juce::Label trafoDriveLabel;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    std::unique_ptr<SliderAttachment> inputGainAttachment, toneTiltAttachment, outputGainAttachment,
        tubeMixAttachment, tapeMixAttachment, outLowCutAttachment, globalMixAttachment, outHighCutAttachment;

    juce::Label hpfLabel, mixLabel, lpfLabel;
    std::unique_ptr<ButtonAttachment> bypassAttachment, trafoAttachment;

    EphemeralOverlay bypassOverlay;
    EphemeralOverlay presetFlashOverlay;
    EphemeralOverlay buttonFlashOverlay;
    bool bypassOverlayShown = false;

    LEDBar ledBar;
    juce::Label versionLabel;
    juce::ComponentAnimator animator;
    bool advancedPanelShown = false;

private:
    juce::Image scaledBackground;   // the background at the pixel size last painted

    // Every embedded dialog host still open. Each is normally deleted with its
    // content when its result arrives; a window closed before that deletes
    // them itself, since no result will come any more.
    std::vector<juce::Component::SafePointer<juce::Component>> openDialogHosts;
    void deleteOpenDialogs();

    // Picks up the flags that parameterChanged sets. The parameter tree may
    // call parameterChanged on the audio thread, where posting a message
    // (triggerAsyncUpdate) would lock and allocate; a short poll on the
    // message thread costs a few atomic loads per tick and never repaints.
    struct PendingFlagPoll : juce::Timer
    {
        explicit PendingFlagPoll (MorrowvaleQORAudioProcessorEditor& e) : editor (e) {}
        void timerCallback() override { editor.takePendingFlags(); }
        MorrowvaleQORAudioProcessorEditor& editor;
    };

    static constexpr int pendingPollMs = 20;

    void takePendingFlags();
    bool anyFlagPending() const;
    void addMainKnob (InteractiveSlider&, const juce::String& knobType, float valueFontHeight);
    void addSidePanelKnob (InteractiveSlider&, const juce::String& knobType, float valueFontHeight);
    void addAdvancedKnob (InteractiveSlider&, const juce::String& knobType, float valueFontHeight);
    void configureKnob (InteractiveSlider&, const juce::String& knobType, float valueFontHeight, juce::Colour text);
    static void setPercentDisplay (InteractiveSlider&);
    static void setIntegerPercentDisplay (InteractiveSlider&);
    static void setIntegerDisplay (InteractiveSlider&);
    std::unique_ptr<SliderAttachment> makeSliderAttachment (juce::AudioProcessorValueTreeState&, const juce::String& id, InteractiveSlider&);
    void addListenedButton (BarButton&, bool clickingTogglesState);
    void addPanelButton (juce::Component& panel, BarButton&, bool clickingTogglesState);
    void addPanelLabel (juce::Component& panel, juce::Label&, const juce::String& text, juce::Font, juce::Colour, bool ignoresClicks);
    void buildControls();
    void fadePanelIn (juce::Component&);
    void fadePanelOut (juce::Component&);
    void showSidePanelUnlessCovered();
    void bringToFrontWithFocus (juce::Component&);
    void applyBypassOverlay (bool bypassed);
    void releaseCalloutLookAndFeel();
    void cancelOwnDesktopAnimations();

    PendingFlagPoll pendingFlagPoll { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorrowvaleQORAudioProcessorEditor)
};
