#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/BrowserLauncher.h"
#include "editor/EditorLookAndFeels.h"
#include "editor/HostWindowView.h"
#include "editor/PresetList.h"
#include "engine/ParameterIds.h"
#include "state/PresetFileIdentity.h"
#include "state/PresetResult.h"
#include "ui/BarButton.h"
#include "ui/EphemeralOverlay.h"
#include "ui/InfoPanel.h"
#include "ui/InfoPanelClickAwayOverlay.h"
#include "ui/InfoPanelToggleHitboxButton.h"
#include "ui/InteractiveSlider.h"
#include "ui/KelKnobLookAndFeel.h"
#include "ui/LEDBar.h"
#include "ui/PresetListItem.h"

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class MorrowvaleQORAudioProcessor;
class MorrowvaleQORAudioProcessorEditor;
class PresetManager;
namespace KelDialog { class ConfirmContent; class PresetNameContent; }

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
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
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
    PresetGroups groupPresetList() const { return presetList.groupPresetList(); }
    static bool splitPresetPath (const juce::String& reference, juce::String& folder, juce::String& leaf);
    static juce::String findDefaultPresetEntry (const std::vector<PresetEntry>&);
    void updatePresetDisplay();

    // Preset menu, navigation and loading.
    void togglePresetMenu();
    void showPresetMenu();
    void stepPreset (int direction);   // -1: "<", +1: ">"
    bool loadPresetEntry (const juce::String& reference);   // true when the file was read and applied
    void closePresetMenu();   // message thread only
    void clearMenuHoverLock();
    void stopPresetBarHover();
    bool isMenuReopenBlocked() const;
    void blockMenuReopen();
    static void addFolderHeaderRow (std::vector<KelDialog::PresetListItem>& rows, const juce::String& folder);
    void addPresetRow (std::vector<KelDialog::PresetListItem>& rows, const PresetEntry& entry) const;
    juce::uint32 ignoreDirtyChangesFor (int milliseconds);
    bool isIgnoringDirtyChanges() const;
    void captureSlotBaseline (int slot);
    void requestPresetDisplayUpdate();
    juce::String activePresetName() const;

    static constexpr int presetMenuWidth = 334;
    static constexpr int presetMenuGap = 6;
    static constexpr int menuReopenBlockMs = 220;

    // A/B slots.
    void refreshSlotState (int slot);
    void syncSlotFromProcessor (int slot);
    void syncSlotsFromProcessor();
    // The processor's baseline and has-baseline flag of a slot, and its
    // dirty flag when asked, into the window's copy.
    void takeSlotFlags (size_t slot, bool withDirty);
    void takeFlagsHeldBack();
    void switchToSlot (int slot);   // the user's switch: does nothing while a dialog is open
    void flashStateCopy (int slot);
    void showStateMenu (int slot, juce::Component& button);
    void closeStateMenu();
    bool copySlotToClipboard (int slot);
    bool pasteSlotFromClipboard (int slot);
    bool clipboardHoldsSlotState() const;

    // Embedded dialogs.
    void registerDialogHost (juce::Component* host);
    void unregisterDialogHost (juce::Component* host);

    // The window off the screen. Called by a poll and when the window is
    // hidden or leaves its peer: once a window that was on the screen is not
    // any more, it closes every menu, callout and knob field it opened,
    // answers its dialogs as their cancel and gives the keyboard focus away,
    // so nothing of it waits unseen for keys or clicks. Shown again, it
    // starts as a new window would.
    void checkStillOnScreen();
    void closeEverythingOpen();
    void closeMenusAndFields();   // the knob fields first, unanswered
    // While a dialog is open, the window's shortcuts and slot switches wait:
    // the dialog's answer belongs to the slot it was asked about.
    bool isDialogOpen() const { return openDialogCount.load() > 0; }
    void showConfirmDialog (const juce::String& title, const juce::String& message, const juce::String& confirmText,
                            const juce::String& cancelText, std::function<void (int)> onResult);
    void showPresetNameDialog (const juce::String& title, const juce::String& message, const juce::String& initialText,
                               std::function<void (int, const juce::String&)> onResult);
    void showNotice (const juce::String& title, const juce::String& message);

    // Saving and deleting presets. The slot (and, for a delete, the preset)
    // are taken when the question is asked and are the ones acted on when it
    // is answered.
    void savePresetAs();
    void confirmPresetOverwrite (int result, const juce::String& text, int slot);
    void commitPresetSave (const juce::String& typedName, int slot);
    void deleteSelectedPreset();
    void deletePresetConfirmed (int result, const juce::File& file, const PresetFileIdentity& asked,
                                const juce::String& reference, int slot);
    static std::pair<juce::String, juce::String> saveFailureNotice (int code);

    // The flows' two disk operations; tests replace them to fail the way a
    // full disk or a locked folder does. Empty: the preset manager's save and
    // the file system's delete.
    std::function<PresetResult (const juce::String& name, juce::String& reference)> storeUserPreset;
    std::function<bool (const juce::File&)> removePresetFile;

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
    bool keyStateChanged (bool isKeyDown) override;
    void focusOfChildComponentChanged (FocusChangeType) override;
    void focusGained (FocusChangeType) override;
    void keepKeyboardInOpenDialog();
    void keepKeyboardInOpenKnobField();
    juce::TextEditor* openKnobField() const;   // the open value field of a knob, if any
    juce::TextEditor* openTextField() const;
    bool passKeyToOpenField (const juce::KeyPress&);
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
    // Set when the ignore window opens; the poll takes the processor's
    // flags over once the window has passed.
    std::atomic<bool> dirtyHeldBack { false };

    MorrowvaleQORAudioProcessor& audioProcessor;
    KelKnobLookAndFeel knobLookAndFeel;
    juce::Image backgroundImage;
    PresetManager* presetManager = nullptr;
    PresetList presetList { presetManager };
    std::vector<PresetEntry>& presetEntries { presetList.presetEntries };
    const bool& presetListBuilt { presetList.presetListBuilt };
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

    template <typename Content>
    void showEmbeddedDialog (juce::Component* parent, std::function<std::unique_ptr<Content>()> makeContent,
                             std::function<void (Content&, juce::Component&, std::function<void (int)>)> wire,
                             std::function<void (Content*, int)> onResult);
    static void wireConfirmButtons (KelDialog::ConfirmContent&, juce::Component& host, std::function<void (int)> finish);
    static void wirePresetNameButtons (KelDialog::PresetNameContent&, juce::Component& host, std::function<void (int)> finish);

    // The slot switch itself, for the flows that put a dialog's slot back in
    // front while that dialog is still open.
    void applySlotSwitch (int slot);
    bool makeSlotActive (int slot);
    enum class PresetRemoval { removed, gone, changed, refused, failed };
    PresetRemoval removeUserPresetFile (const juce::File&, const PresetFileIdentity& asked);
    static juce::String goneMessage (const juce::String& shown);
    static juce::String removalFailureMessage (PresetRemoval, const juce::String& shown);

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
    // Which text an attached knob shows: its own display settings, or the
    // parameter's text (the cut filters' "OFF" and whole hertz).
    enum class KnobText { ownDisplay, parameterText };
    std::unique_ptr<SliderAttachment> makeSliderAttachment (juce::AudioProcessorValueTreeState&, const juce::String& id,
                                                            InteractiveSlider&, KnobText);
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

    // The host may hide the window without a word to the framework: the X
    // server's reports on the host's windows around it tell (see
    // HostWindowView), and the window then closes what it had open.
    HostWindowView hostWindowView { *this, [this] { checkStillOnScreen(); } };
    bool seenOnScreen = false;

    void cancelOpenDialogs();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MorrowvaleQORAudioProcessorEditor)
};
