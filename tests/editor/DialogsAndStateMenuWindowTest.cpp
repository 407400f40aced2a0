#include "tests/editor/PresetFlowFixture.h"
#include "tests/editor/PresetMenuSupport.h"
#include "tests/editor/WindowTestSupport.h"
#include "tests/ui/DialogTestSupport.h"

// The save and delete dialogs and the state menu in a real window, driven by
// keys and clicks through the window's peer (these need an X server: run
// them through scripts/with-xvfb.sh). The sanitizer build runs them too: the
// window is closed with a dialog or the menu still open.

namespace
{
    using QorWindowTest::ShownEditor;
    using QorWindowTest::rightClick;

    void type (juce::Component& window, const juce::String& text)
    {
        for (auto c : text)
            DialogTest::pressKey (window, juce::KeyPress (c, {}, c));
    }

    const juce::KeyPress returnKey (juce::KeyPress::returnKey), escapeKey (juce::KeyPress::escapeKey);
}

#define NEEDS_DISPLAY() \
    if (! QorUiTest::haveDisplay()) QOR_SKIP_WINDOW_TEST ("needs a display")

// The name dialog has the keyboard with its proposal selected: typing
// replaces it, Return saves; Escape cancels without a file.
TEST_F (PresetFlowFixture, NameDialogAnswersReturnAndEscape)
{
    NEEDS_DISPLAY();
    auto& e = open();
    ShownEditor shown (e);

    e.savePresetAs();
    ASSERT_NE (nameDialog(), nullptr);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return nameDialog()->textEditor.hasKeyboardFocus (false); }));
    EXPECT_EQ (nameDialog()->textEditor.getHighlightedText(), "My Preset");

    type (e, "Warm");
    DialogTest::pressKey (e, returnKey);
    settle();
    EXPECT_TRUE (userFile ("Warm").existsAsFile());
    EXPECT_EQ (e.openDialogCount.load(), 0);
    EXPECT_EQ (display (e), " Warm ");

    e.savePresetAs();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return nameDialog() != nullptr && nameDialog()->textEditor.hasKeyboardFocus (false); }));
    type (e, "Cold");
    DialogTest::pressKey (e, escapeKey);
    settle();
    EXPECT_EQ (e.openDialogCount.load(), 0);
    EXPECT_FALSE (userFile ("Cold").existsAsFile());
}

// The questions: Return confirms, Escape cancels, the buttons answer a
// click; a question answered twice at once (a click and a key in one event)
// acts once.
TEST_F (PresetFlowFixture, QuestionsAnswerKeysAndClicksOnce)
{
    NEEDS_DISPLAY();
    writeUserPreset ("User/Warm", 10.0f);
    auto& e = open();
    ShownEditor shown (e);
    e.loadPresetEntry ("User/Warm");
    const auto before = userFile ("Warm").loadFileAsString();

    // Escape on the overwrite question keeps the file.
    setReal (ParamIds::tubeMix, 60.0f);
    e.savePresetAs();
    ASSERT_NE (nameDialog(), nullptr);
    DialogTest::pressKey (e, returnKey);   // the proposal, "Warm", as it is
    ASSERT_NE (question(), nullptr);
    EXPECT_EQ (question()->titleLabel.getText(), "Overwrite Preset");
    DialogTest::pressKey (e, escapeKey);
    settle();
    EXPECT_EQ (e.openDialogCount.load(), 0);
    EXPECT_EQ (userFile ("Warm").loadFileAsString(), before);

    // Return on it overwrites.
    e.savePresetAs();
    DialogTest::pressKey (e, returnKey);
    ASSERT_NE (question(), nullptr);
    DialogTest::pressKey (e, returnKey);
    settle();
    EXPECT_NEAR (PresetMenuTest::fileValue (userFile ("Warm"), ParamIds::tubeMix), 60.0f, 1.0e-3f);
    EXPECT_EQ (e.openDialogCount.load(), 0);

    // A click on the delete question's cancel button, then on its delete button.
    e.deleteSelectedPreset();
    ASSERT_NE (question(), nullptr);
    settle();
    DialogTest::clickCentre (question()->cancelButton);
    settle();
    EXPECT_EQ (question(), nullptr);
    EXPECT_TRUE (userFile ("Warm").existsAsFile());

    e.deleteSelectedPreset();
    settle();
    ASSERT_NE (question(), nullptr);
    const auto confirm = question()->confirmButton.onClick;
    const auto cancel = question()->cancelButton.onClick;
    confirm();
    cancel();   // late, from the same event: nothing more happens
    settle();
    EXPECT_FALSE (userFile ("Warm").existsAsFile());
    EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
    EXPECT_EQ (e.openDialogCount.load(), 0);
    EXPECT_EQ (e.activeDialogHost.getComponent(), nullptr);
}

// A notice opened from an answer replaces its question: one dialog open, the
// notice in front with the keyboard.
TEST_F (PresetFlowFixture, FollowUpNoticeTakesOverFromItsQuestion)
{
    NEEDS_DISPLAY();
    auto& e = open();
    ShownEditor shown (e);

    e.savePresetAs();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return nameDialog() != nullptr && nameDialog()->textEditor.hasKeyboardFocus (false); }));
    type (e, "???");
    DialogTest::pressKey (e, returnKey);
    ASSERT_NE (question(), nullptr);
    EXPECT_EQ (question()->titleLabel.getText(), "Invalid Name");
    EXPECT_EQ (e.openDialogCount.load(), 1);
    EXPECT_EQ (e.getIndexOfChildComponent (dialogHost()), e.getNumChildComponents() - 1);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return dialogHost() != nullptr && dialogHost()->hasKeyboardFocus (true); }));

    DialogTest::pressKey (e, returnKey);
    settle();
    EXPECT_EQ (e.openDialogCount.load(), 0);
}

// The state menu from a right click, its rows by click: copy, then paste
// into the other slot; the menu fades out and its box goes.
TEST_F (PresetFlowFixture, StateMenuRowsByClick)
{
    NEEDS_DISPLAY();
    writeUserPreset ("User/Bright", 70.0f);
    auto& e = open();
    ShownEditor shown (e);
    e.loadPresetEntry ("User/Bright");

    rightClick (e.slotAButton);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return stateMenu() != nullptr && stateMenu()->isShowing(); }));
    juce::Component::SafePointer<juce::CallOutBox> box (e.stateMenuCallout.getComponent());
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return menuFadedIn(); }));
    DialogTest::clickCentre (stateMenu()->copyButton);
    settle();
    EXPECT_EQ (e.stateMenuCallout.getComponent(), nullptr);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return box == nullptr; }));

    rightClick (e.slotBButton);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuFadedIn(); }));
    ASSERT_TRUE (stateMenu()->pasteButton.isEnabled());
    DialogTest::clickCentre (stateMenu()->pasteButton);
    settle();
    EXPECT_EQ (processor->getSlotPresetName (1), "User/Bright");
    EXPECT_EQ (e.slotMirror[1].name, "User/Bright");

    // Escape closes the menu without acting.
    rightClick (e.slotBButton);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return stateMenu() != nullptr && stateMenu()->isShowing(); }));
    box = e.stateMenuCallout.getComponent();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuFadedIn(); }));
    DialogTest::pressKey (e, escapeKey);
    EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return box == nullptr; }));
    EXPECT_EQ (e.stateMenuCallout.getComponent(), nullptr);
    EXPECT_EQ (processor->getSlotPresetName (1), "User/Bright");
}

// Closing the window with a dialog, a follow-up notice, or the state menu
// (still fading in, or fading out) open leaves nothing behind that points
// at it.
TEST_F (PresetFlowFixture, ClosingTheWindowWithDialogsOrMenusOpen)
{
    NEEDS_DISPLAY();
    for (int step = 0; step < 4; ++step)
    {
        auto& e = open();
        ShownEditor shown (e);
        juce::Component::SafePointer<juce::Component> left;

        if (step == 0)
        {
            e.savePresetAs();
            left = dialogHost();
        }
        else if (step == 1)
        {
            e.deleteSelectedPreset();   // a factory preset: a notice
            left = question();
        }
        else
        {
            rightClick (e.slotAButton);
            ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return stateMenu() != nullptr; }));
            left = e.stateMenuCallout.getComponent();
            if (step == 3)
            {
                ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuFadedIn(); }));
                e.closeStateMenu();   // fading out, dismissed later
            }
        }
        ASSERT_NE (left.getComponent(), nullptr) << step;

        editor.reset();
        EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return left == nullptr; })) << step;
        QorUiTest::deliverQueued();
    }
}

// Pictures for a person: the delete question and the state menu over the window.
TEST_F (PresetFlowFixture, PicturesOfADialogAndTheStateMenu)
{
    NEEDS_DISPLAY();
    writeUserPreset ("User/Warm Bus", 10.0f);
    auto& e = open();
    ShownEditor shown (e);
    e.loadPresetEntry ("User/Warm Bus");
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return still (e); }));   // the display's flash is over
    const auto dir = QorUiTest::artefactDir ("editor-dialogs");

    e.deleteSelectedPreset();
    settle();
    EXPECT_TRUE (QorUiTest::writePng (e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f), dir.getChildFile ("delete-question.png")));
    press (question()->cancelButton);

    e.savePresetAs();
    settle();
    EXPECT_TRUE (QorUiTest::writePng (e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f), dir.getChildFile ("save-name.png")));
    press (nameDialog()->cancelButton);

    rightClick (e.slotBButton);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return menuFadedIn(); }));
    EXPECT_TRUE (QorUiTest::writePng (e.createComponentSnapshot (e.getLocalBounds(), true, 2.0f), dir.getChildFile ("state-menu.png")));
}
