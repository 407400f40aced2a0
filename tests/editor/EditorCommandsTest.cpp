#include "tests/editor/EditorFixture.h"
#include "tests/editor/WindowTestSupport.h"

#include <algorithm>
#include <functional>
#include <iterator>

// Buttons, commands and shortcuts. The key tests run through the real key
// path: a focused window on the desktop, keys handed to its peer as the
// system delivers them (an X server is needed: scripts/with-xvfb.sh).
namespace
{
    using Command = MorrowvaleQORAudioProcessorEditor::EditorCommand;

    struct KeyWindow : EditorFixture
    {
        std::unique_ptr<QorWindowTest::OnDesktop> shown;

        // Opens the window on the desktop and gives it the keyboard as a
        // click does; false when the system did not hand it the focus.
        bool openFocused()
        {
            auto& e = open();
            shown = std::make_unique<QorWindowTest::OnDesktop> (e);
            QorWindowTest::click (e, { 300, 340 });
            return QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); });
        }

        // True when something in the window used the key.
        bool press (juce::juce_wchar c, juce::ModifierKeys mods = {})
        {
            const auto used = editor->getPeer()->handleKeyPress (juce::KeyPress ((int) c, mods, c));
            QorUiTest::deliverQueued();
            return used;
        }

        bool pressCode (int keyCode, juce::ModifierKeys mods)
        {
            const auto used = editor->getPeer()->handleKeyPress (juce::KeyPress (keyCode, mods, 0));
            QorUiTest::deliverQueued();
            return used;
        }

        // Gives a component the keyboard once the system's own focus events
        // (from the click that focused the window) have settled, so typing
        // goes where the test means it to.
        // Gives a component the keyboard once the system's own focus events
        // have settled, so typing goes where the test means it to. The first
        // key into a freshly focused field makes the X server re-send the
        // window's focus, which lands on the window itself: a harmless key
        // (End) goes first.
        static bool focusSettled (juce::Component& c)
        {
            for (int attempt = 0; attempt < 10; ++attempt)
            {
                c.grabKeyboardFocus();
                QorUiTest::pump (100);
                if (auto* peer = c.getPeer())
                    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::endKey));
                QorUiTest::pump (200);
                if (c.hasKeyboardFocus (false))
                    return true;
            }
            return false;
        }

        // Types into a field, one key at a time, each while the field holds
        // the keyboard (Xvfb now and then hands the window's focus back to
        // the window between keys).
        void typeInto (juce::Component& field, const juce::String& text)
        {
            for (auto c : text)
            {
                refocus (field);
                press (c);
            }
        }

        static void refocus (juce::Component& field)
        {
            if (! field.hasKeyboardFocus (false))
            {
                ASSERT_TRUE (focusSettled (field));
            }
        }

        bool on (const char* id) { return param (id).getValue() > 0.5f; }

        // What any shortcut would change, to show that none acted.
        juce::String snapshot()
        {
            juce::String flags;
            for (bool flag : { on (ParamIds::bypassOn), on (ParamIds::trafoOn), processor->isStateA.load(),
                               editor->sidePanel.isVisible(), editor->advancedPanelShown, editor->presetCallout != nullptr })
                flags << (flag ? "1" : "0");
            return flags + "|" + processor->getSlotPresetName (0) + "|" + processor->getSlotPresetName (1);
        }

        void TearDown() override
        {
            shown.reset();
            EditorFixture::TearDown();
        }
    };

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrlAlt = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier);

#define OPEN_FOCUSED_OR_SKIP()                                          \
    if (! QorUiTest::haveDisplay())                                     \
        QOR_SKIP_WINDOW_TEST ("needs a display (scripts/with-xvfb.sh)");        \
    if (! openFocused())                                                \
        QOR_SKIP_WINDOW_TEST ("the window did not get the keyboard focus")
}

// Each letter acts by its text whatever modifiers are held; I behaves like a
// click on the side-panel button, flash included; G is the window's own.
TEST_F (KeyWindow, ShortcutKeysRunTheirCommands)
{
    OPEN_FOCUSED_OR_SKIP();
    auto& e = *editor;

    EXPECT_TRUE (press ('b'));
    EXPECT_TRUE (on (ParamIds::bypassOn));
    EXPECT_TRUE (press ('B', ctrlAlt));
    EXPECT_FALSE (on (ParamIds::bypassOn));

    const auto trafoWas = on (ParamIds::trafoOn);
    EXPECT_TRUE (press ('m'));
    EXPECT_NE (on (ParamIds::trafoOn), trafoWas);
    EXPECT_TRUE (press ('M', shift));
    EXPECT_EQ (on (ParamIds::trafoOn), trafoWas);

    e.buttonFlashOverlay.setVisible (false);
    EXPECT_TRUE (press ('i'));
    EXPECT_TRUE (e.sidePanelButton.getToggleState());
    EXPECT_EQ (trimmed (e.sidePanelButton), "-");
    EXPECT_TRUE (e.sidePanel.isVisible());
    EXPECT_TRUE (e.buttonFlashOverlay.isVisible());
    EXPECT_EQ (e.buttonFlashOverlay.getBounds(), e.sidePanelButton.getBounds());
    EXPECT_TRUE (press ('I'));
    EXPECT_FALSE (e.sidePanelButton.getToggleState());
    EXPECT_EQ (trimmed (e.sidePanelButton), "+");
    QorUiTest::pumpUntil ([&] { return ! e.sidePanel.isVisible(); });
    EXPECT_FALSE (e.sidePanel.isVisible());

    // C copies the active slot (A) into B, name included, mirror too.
    processor->setSlotPresetName (0, "Factory/Vox Presence");
    EXPECT_TRUE (press ('c'));
    EXPECT_EQ (processor->getSlotPresetName (1), "Factory/Vox Presence");
    EXPECT_EQ (e.slotMirror[1].name, "Factory/Vox Presence");

    EXPECT_TRUE (press ('g'));
    EXPECT_TRUE (e.advancedPanelShown);
    EXPECT_TRUE (e.advancedPanel.isVisible());
    EXPECT_TRUE (press ('G', ctrlAlt));
    EXPECT_FALSE (e.advancedPanelShown);

    // Keys that are no shortcut go on to the host.
    const auto before = snapshot();
    EXPECT_FALSE (press ('x'));
    EXPECT_FALSE (pressCode (juce::KeyPress::rightKey, {}));
    EXPECT_FALSE (pressCode (juce::KeyPress::leftKey, ctrlAlt));
    EXPECT_EQ (snapshot(), before);
}

// Switched off with its button (recoloured at once), the shortcuts leave
// every key to the host, and the setting travels with the host state; G
// still works.
TEST_F (KeyWindow, ShortcutsSwitchedOffLeaveTheKeysToTheHost)
{
    OPEN_FOCUSED_OR_SKIP();
    auto& e = *editor;

    EXPECT_EQ (e.shortcutsButton.customBackground, MorrowvaleQORAudioProcessorEditor::linkButtonColours (true).fill);
    e.toggleInfoPanel();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.shortcutsButton.isShowing() && e.infoPanel.getAlpha() > 0.99f; }));
    QorWindowTest::click (e, e.getLocalPoint (&e.shortcutsButton, e.shortcutsButton.getLocalBounds().getCentre()));
    ASSERT_FALSE (processor->uiShortcutsEnabled.load());
    EXPECT_FALSE (e.shortcutsButton.getToggleState());
    EXPECT_EQ (e.shortcutsButton.customBackground, MorrowvaleQORAudioProcessorEditor::linkButtonColours (false).fill);
    e.toggleInfoPanel();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { e.grabKeyboardFocus(); return e.hasKeyboardFocus (true) && still (e); }));

    const auto before = snapshot();
    for (auto c : juce::String ("iabcmpIABCMP"))
        EXPECT_FALSE (press (c)) << (char) c;
    EXPECT_FALSE (pressCode (juce::KeyPress::rightKey, shift));
    EXPECT_FALSE (pressCode (juce::KeyPress::leftKey, shift));
    EXPECT_EQ (snapshot(), before);

    EXPECT_TRUE (press ('g'));
    EXPECT_TRUE (e.advancedPanelShown);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    MorrowvaleQORAudioProcessor restored;
    restored.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FALSE (restored.uiShortcutsEnabled.load());
}

// Typing belongs to the field that has the keyboard: a preset name with an
// "a" or "b" in it switches no slot and bypasses nothing. A field that lets
// keys through (read-only) is no exception, and neither is an open dialog:
// the window keeps those keys too, so none of them goes on to the host.
TEST_F (KeyWindow, FieldsAndDialogsKeepTheirKeys)
{
    OPEN_FOCUSED_OR_SKIP();
    auto& e = *editor;
    const auto before = snapshot();

    juce::TextEditor field;
    field.setBounds (100, 100, 200, 24);
    e.addAndMakeVisible (field);
    ASSERT_TRUE (focusSettled (field));
    typeInto (field, "Bag Mix cpi");
    EXPECT_EQ (field.getText(), "Bag Mix cpi");
    refocus (field);
    EXPECT_TRUE (press ('A', shift));
    refocus (field);
    EXPECT_TRUE (pressCode (juce::KeyPress::rightKey, shift));   // the field's own selection
    EXPECT_EQ (snapshot(), before);

    field.setReadOnly (true);
    ASSERT_TRUE (focusSettled (field));
    for (auto c : juce::String ("abgi"))
    {
        refocus (field);
        EXPECT_TRUE (press (c)) << (char) c;
    }
    EXPECT_EQ (snapshot(), before);
    e.removeChildComponent (&field);

    juce::Component dialog;
    dialog.setWantsKeyboardFocus (true);
    e.addAndMakeVisible (dialog);
    e.registerDialogHost (&dialog);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return dialog.hasKeyboardFocus (true); }));
    for (auto c : juce::String ("abgicm"))
        EXPECT_TRUE (press (c)) << (char) c;
    EXPECT_EQ (snapshot(), before);

    e.unregisterDialogHost (&dialog);
    e.removeChildComponent (&dialog);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { e.grabKeyboardFocus(); return e.hasKeyboardFocus (true); }));
    EXPECT_TRUE (press ('b'));
    EXPECT_TRUE (on (ParamIds::bypassOn));
}

// A command still in the queue when the window begins to close does nothing.
TEST_F (EditorFixture, CommandArrivingAfterClosingBeganDoesNothing)
{
    auto& e = open();
    auto& bypass = param (ParamIds::bypassOn);
    ASSERT_LT (bypass.getValue(), 0.5f);

    e.postCommandMessage ((int) Command::toggleBypass);
    e.isClosing = true;
    settle();
    EXPECT_LT (bypass.getValue(), 0.5f);
    e.handleCommandMessage ((int) Command::toggleSidePanel);
    EXPECT_FALSE (e.sidePanelButton.getToggleState());

    e.isClosing = false;
    e.postCommandMessage ((int) Command::toggleBypass);
    settle();
    EXPECT_GT (bypass.getValue(), 0.5f);
}

// OFF -> SAFE -> AGGRO -> OFF: one host gesture and one value per click,
// and the button shows the new mode at once.
TEST_F (EditorFixture, ClipModeCyclesAsOneGesturePerClick)
{
    struct GestureRecorder : juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float) override { events.add ("value"); }
        void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }
        juce::StringArray events;
    };

    auto& e = open();
    setReal (ParamIds::clipMode, 2.0f);   // AGGRO
    settle();
    GestureRecorder recorder;
    auto& clip = param (ParamIds::clipMode);
    clip.addListener (&recorder);

    const std::pair<const char*, int> expected[] { { "OFF", 0 }, { "SAFE", 1 }, { "AGGRO", 2 }, { "OFF", 0 } };
    for (auto [mode, index] : expected)
    {
        recorder.events.clear();
        e.buttonClicked (&e.clipModeButton);
        EXPECT_EQ (trimmed (e.clipModeButton), mode);
        EXPECT_EQ (e.clipModeIndex (ParamIds::clipMode), index);
        EXPECT_EQ (recorder.events.joinIntoString (" "), "begin value end") << mode;
    }
    clip.removeListener (&recorder);
}

// Every bar button but the display flashes; MANUAL and WEBSITE hand exactly
// the maker's two addresses to the opener (never a real browser here); the
// advanced toggles flip their engine settings and relabel at once.
TEST_F (EditorFixture, BarButtonClicksFlashAndAct)
{
    auto& e = open();
    e.setVisible (true);
    juce::StringArray opened;
    e.openWebPage = [&opened] (const juce::String& url) { opened.add (url); return true; };

    auto clickAndFlash = [&] (BarButton& button)
    {
        e.buttonFlashOverlay.setVisible (false);
        e.buttonClicked (&button);
        return e.buttonFlashOverlay.isVisible() && e.buttonFlashOverlay.getParentComponent() == button.getParentComponent()
               && e.buttonFlashOverlay.getBounds() == button.getBounds();
    };

    EXPECT_TRUE (clickAndFlash (e.manualButton));
    EXPECT_TRUE (clickAndFlash (e.websiteButton));
    EXPECT_EQ (opened, juce::StringArray ({ WebPages::manual, WebPages::website }));
    for (auto* address : { WebPages::manual, WebPages::website })
        EXPECT_TRUE (juce::String (address).startsWith ("https://")) << address;

    const auto analogWas = processor->analogStageOn.load();
    EXPECT_TRUE (clickAndFlash (e.analogStageButton));
    EXPECT_NE (processor->analogStageOn.load(), analogWas);
    EXPECT_EQ (trimmed (e.analogStageButton), analogWas ? "V3 OFF" : "V3 ON");

    const auto fastWas = processor->fastSaturator.load();
    EXPECT_TRUE (clickAndFlash (e.fastSaturatorButton));
    EXPECT_NE (processor->fastSaturator.load(), fastWas);
    EXPECT_EQ (trimmed (e.fastSaturatorButton), fastWas ? "TANH27" : "TANH27 ON");

    EXPECT_TRUE (clickAndFlash (e.clipModeButton));
    EXPECT_TRUE (clickAndFlash (e.bypassButton));

    e.buttonFlashOverlay.setVisible (false);
    e.buttonClicked (&e.presetDisplay);
    EXPECT_FALSE (e.buttonFlashOverlay.isVisible());
    EXPECT_EQ (opened.size(), 2);
}

// A switches to the other slot (and back), P opens and closes the preset
// menu, Shift with an arrow steps through the presets whatever else is held.
TEST_F (KeyWindow, SlotMenuAndStepKeys)
{
    OPEN_FOCUSED_OR_SKIP();
    auto& e = *editor;

    EXPECT_TRUE (press ('a'));
    EXPECT_FALSE (processor->isStateA.load());
    EXPECT_TRUE (e.slotBButton.highlighted);
    EXPECT_FALSE (e.slotAButton.highlighted);
    EXPECT_TRUE (press ('A', ctrlAlt));
    EXPECT_TRUE (processor->isStateA.load());
    EXPECT_TRUE (e.slotAButton.highlighted);

    // Shift+Right loads the entry after the active one, as the menu lists them.
    const auto first = processor->getSlotPresetName (0);
    std::vector<juce::String> order;
    for (const auto& section : e.presetList.menuSections())
        for (const auto& entry : section.entries)
            order.push_back (entry.name);
    const auto at = std::find (order.begin(), order.end(), first);
    ASSERT_TRUE (at != order.end() && std::next (at) != order.end()) << first;
    EXPECT_TRUE (pressCode (juce::KeyPress::rightKey, shift));
    const auto next = processor->getSlotPresetName (0);
    EXPECT_EQ (next, *std::next (at));
    EXPECT_TRUE (pressCode (juce::KeyPress::leftKey, juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier)));
    EXPECT_EQ (processor->getSlotPresetName (0), first);

    EXPECT_TRUE (press ('p'));
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout != nullptr; }));
    EXPECT_TRUE (press ('P'));
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout == nullptr; }));
}

// The save dialog's name field takes a typed name whole: its letters
// neither switch slots nor bypass, and nothing acts while the dialog is up.
TEST_F (KeyWindow, TypingAPresetNameInTheSaveDialog)
{
    OPEN_FOCUSED_OR_SKIP();
    auto& e = *editor;
    const auto before = snapshot();

    e.savePresetAs();
    ASSERT_EQ (e.openDialogCount.load(), 1);
    juce::TextEditor* field = nullptr;
    QorUiTest::pumpUntil ([&]
    {
        field = dynamic_cast<juce::TextEditor*> (juce::Component::getCurrentlyFocusedComponent());
        return field != nullptr;
    });
    ASSERT_NE (field, nullptr);
    ASSERT_TRUE (focusSettled (*field));
    QorUiTest::pump (600);   // the dialog's own opening steps
    field->setText ({});

    typeInto (*field, "Bab Amp");
    // Under Xvfb the window's focus may bounce back to the dialog, which then
    // selects its field's text again; the keys still land in the field.
    EXPECT_TRUE (field->getText().endsWith ("ab Amp")) << field->getText();
    EXPECT_EQ (snapshot(), before);

    press (juce::KeyPress::escapeKey);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.openDialogCount.load() == 0; }));
}
