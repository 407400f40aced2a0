/*
 * Tests the dialog contents and the host that embeds them, from pixel layout to the result a
 * dialog ends with. The layout and direct key tests build the components on the stack and call
 * them without a window. The window tests go through show, which puts one kind of dialog into a
 * real window and hands back its results, its watched pointers and a count of the keys its host
 * heard. In all of them a result of 1 means confirmed and 0 cancelled, and finishing with a result
 * deletes the dialog. The window tests share one window across their cases, so each case has to
 * leave it without a dialog.
 */
#include <gtest/gtest.h>

#include "tests/ui/DialogTestSupport.h"

#include "ui/ConfirmContent.h"
#include "ui/EmbeddedDialogHost.h"
#include "ui/Fonts.h"
#include "ui/PresetNameContent.h"
#include "ui/TextInputContent.h"

using namespace KelDialog;

// ---------------------------------------------------------------------------
// Layouts (headless)

TEST (DialogLayout, PresetNameContentPlacesMessageFieldAndButtons)
{
    // The button pair is centred: 128 + 20 + 128 = 276 wide, and (640 - 276) / 2 = 182, which puts
    // the second button at 182 + 148 = 330. The row ends at 180 + 32 = 212, 12 above the bottom
    // edge.
    PresetNameContent content ("Save Preset", "Enter a name for the new preset", "My Preset");

    ASSERT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 640, 224));
    EXPECT_EQ (content.messageLabel.getBounds(), juce::Rectangle<int> (12, 86, 616, 16));
    EXPECT_EQ (content.textEditor.getBounds(), juce::Rectangle<int> (24, 116, 592, 32));
    EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (182, 180, 128, 32));
    EXPECT_EQ (content.cancelButton.getBounds(), juce::Rectangle<int> (330, 180, 128, 32));
    EXPECT_EQ (content.messageLabel.getFont().getHeight(), 15.0f);
    EXPECT_TRUE (content.confirmsOnReturn());
    EXPECT_FALSE (content.textEditor.isMultiLine());
    EXPECT_EQ (content.textEditor.getText(), "My Preset");
}

TEST (DialogLayout, TextInputContentFieldFillsTheMiddle)
{
    // Confirming on Return and taking several lines exclude each other: the flag that makes Return
    // confirm also turns the field into a single line. The layout is the same in both modes.
    for (const bool confirmOnReturn : { false, true })
    {
        SCOPED_TRACE (confirmOnReturn);
        TextInputContent content ("Notes", "Say something", "text", confirmOnReturn);

        ASSERT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 640, 384));
        EXPECT_EQ (content.messageLabel.getBounds(), juce::Rectangle<int> (12, 54, 616, 28));
        EXPECT_EQ (content.textEditor.getBounds(), juce::Rectangle<int> (24, 94, 592, 212));
        EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (182, 340, 128, 32));
        EXPECT_EQ (content.cancelButton.getBounds(), juce::Rectangle<int> (330, 340, 128, 32));
        EXPECT_EQ (content.confirmsOnReturn(), confirmOnReturn);
        EXPECT_EQ (content.textEditor.isMultiLine(), ! confirmOnReturn);
        EXPECT_EQ (content.textEditor.getReturnKeyStartsNewLine(), ! confirmOnReturn);
    }
}

TEST (DialogLayout, ConfirmButtonsTextsAndPlacement)
{
    // The texts are given as the caller writes them and expected as the buttons show them, in
    // capitals and with OK or CANCEL for an empty one. twoButtons follows the cancel text alone,
    // not the confirm text.
    struct Case { const char* confirm; const char* cancel; const char* confirmShown; const char* cancelShown; bool twoButtons; };
    const Case cases[] = {
        { "", "", "OK", "CANCEL", false },          // no cancel text: a single button
        { "delete", "keep", "DELETE", "KEEP", true },
        { "Overwrite", "", "OVERWRITE", "CANCEL", false },
        { "", "No", "OK", "NO", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.confirm) + "/" + c.cancel);
        ConfirmContent content ("Title", "Message", c.confirm, c.cancel);

        ASSERT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 480, 180));
        EXPECT_EQ (content.confirmButton.getButtonText(), c.confirmShown);
        EXPECT_EQ (content.cancelButton.getButtonText(), c.cancelShown);
        // Without a cancel text the button still exists and carries its default text; it is only
        // hidden.
        EXPECT_EQ (content.cancelButton.isVisible(), c.twoButtons);

        if (c.twoButtons)
        {
            // Two buttons centre as a pair, (480 - 276) / 2 = 102, and the second starts at 102 +
            // 128 + 20 = 250.
            EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (102, 136, 128, 32));
            EXPECT_EQ (content.cancelButton.getBounds(), juce::Rectangle<int> (250, 136, 128, 32));
        }
        else
        {
            // A single button centres alone: (480 - 128) / 2 = 176. The hidden button's bounds are
            // left unchecked.
            EXPECT_EQ (content.confirmButton.getBounds(), juce::Rectangle<int> (176, 136, 128, 32));
        }

        EXPECT_EQ (content.messageLabel.getBounds(), juce::Rectangle<int> (14, 46, 452, 68));
        EXPECT_TRUE (content.confirmButton.customColourMode && content.confirmButton.tintOnHover && content.confirmButton.forceLightText);
    }
}

TEST (DialogLayout, HeaderKeepsItsWidthAndTheTitleTakesTheRest)
{
    // Measured with the font instead of written as a number, so the expected bounds below follow
    // the font's real metrics.
    const auto headerWidth = textWidth ("Kelvane  |", montserratBoldFontNoFallback (16.0f));
    // With a width of zero the bounds checks below could pass for a header that shows nothing.
    ASSERT_GT (headerWidth, 0);

    ConfirmContent confirm ("A very long title that cannot possibly fit into the row of this dialog at all", "m", "", "");
    EXPECT_EQ (confirm.headerLabel.getText(), "Kelvane  |");
    EXPECT_EQ (confirm.headerLabel.getBounds(), juce::Rectangle<int> (12, 6, headerWidth, 28));
    // The row is 480 - 2 * 12 = 456 wide and the title gets what the header leaves, however long
    // its text is.
    EXPECT_EQ (confirm.titleLabel.getBounds(), juce::Rectangle<int> (12 + headerWidth, 6, 456 - headerWidth, 28));

    // A row narrower than the header: the header gets the row, the title nothing.
    confirm.setSize (40, 180);
    // A width of 40 less 12 on either side leaves 16, less than the header wants. The title's
    // width has to stop at 0 and not go negative.
    EXPECT_EQ (confirm.headerLabel.getWidth(), 16);
    EXPECT_EQ (confirm.titleLabel.getWidth(), 0);

    PresetNameContent name ("Save Preset", "m", "");
    EXPECT_EQ (name.headerLabel.getBounds(), juce::Rectangle<int> (12, 6, headerWidth, 36));
    // The title ends at the same margin in the wider dialog: 640 - 12 = 628. Its title row is 36
    // high, against 28 in the confirm dialog.
    EXPECT_EQ (name.titleLabel.getRight(), 628);
}

TEST (DialogLayout, HostCentresItsContentAndSizesAnEmptyOne)
{
    // Each axis is handled by itself: the 100 x 0 case keeps its width and takes only the default
    // height of 384. Centring is plain halving, (752 - 480) / 2 = 136, and goes negative for a
    // content larger than the host, (752 - 800) / 2 = -24.
    struct Case { int w, h; juce::Rectangle<int> expected; };
    const Case cases[] = {
        { 0, 0, { 56, 0, 640, 384 } },      // no size of its own: the default size
        { 480, 180, { 136, 102, 480, 180 } },
        { 640, 224, { 56, 80, 640, 224 } },
        { 100, 0, { 326, 0, 100, 384 } },
        { 800, 500, { -24, -58, 800, 500 } }, // larger than the host: still centred
    };

    for (const auto& c : cases)
    {
        // Declared before the host, so the host is destroyed first and the content is still alive
        // then. The host must not delete a content it was given, as this one is on the stack.
        juce::Component content;
        content.setSize (c.w, c.h);
        EmbeddedDialogHost host (&content, nullptr);
        host.setBounds (0, 0, 752, 384);

        EXPECT_EQ (content.getParentComponent(), &host);
        EXPECT_TRUE (content.isVisible());
        EXPECT_EQ (content.getBounds(), c.expected) << c.w << "x" << c.h;
    }
}

// ---------------------------------------------------------------------------
// Keys reaching the host directly (headless)

TEST (DialogKeys, HostAnswersEscapeAndReturnByItsContent)
{
    // consumed is what keyPressed returns; false lets the key travel on to the parent. A result of
    // -1 stands for no callback at all.
    struct Case { bool hasContent; bool confirmsOnReturn; juce::KeyPress key; bool consumed; int result; };
    const auto ctrlReturn = juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0);
    // Escape cancels even with no content. Return needs a content that confirms on Return, while
    // Ctrl+Return is enough for one that does not, but neither confirms an empty host.
    const Case cases[] = {
        { true, true, juce::KeyPress (juce::KeyPress::escapeKey), true, 0 },
        { true, false, juce::KeyPress (juce::KeyPress::escapeKey), true, 0 },
        { false, true, juce::KeyPress (juce::KeyPress::escapeKey), true, 0 },
        { true, true, juce::KeyPress (juce::KeyPress::returnKey), true, 1 },
        { true, false, juce::KeyPress (juce::KeyPress::returnKey), false, -1 },
        { true, false, ctrlReturn, true, 1 },
        { false, true, juce::KeyPress (juce::KeyPress::returnKey), false, -1 },
        { false, true, ctrlReturn, false, -1 },
        { true, true, juce::KeyPress ('a'), false, -1 },
        { true, true, juce::KeyPress (juce::KeyPress::spaceKey), false, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription() + (c.hasContent ? " content" : " empty") + (c.confirmsOnReturn ? " confirms" : ""));
        TextInputContent content ("t", "m", "", c.confirmsOnReturn);
        std::vector<int> results;
        EmbeddedDialogHost host (c.hasContent ? &content : nullptr, [&] (int r) { results.push_back (r); });

        EXPECT_EQ (host.keyPressed (c.key), c.consumed);
        // Comparing the whole vector also catches a callback that runs twice for one key.
        EXPECT_EQ (results, c.result < 0 ? std::vector<int>() : std::vector<int> { c.result });
    }

    // No callback set: keys are still handled, nothing is called.
    ConfirmContent confirm ("t", "m", "", "");
    // Closing is left to the callback, so without one the host stays as it was after Escape, and
    // Return on the same host is still consumed.
    EmbeddedDialogHost quiet (&confirm, nullptr);
    EXPECT_TRUE (quiet.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (quiet.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
}

TEST (DialogKeys, HostForgetsAContentDeletedBeforeIt)
{
    auto content = std::make_unique<ConfirmContent> ("t", "m", "", "");
    std::vector<int> results;
    EmbeddedDialogHost host (content.get(), [&] (int r) { results.push_back (r); });
    host.setBounds (0, 0, 752, 384);
    // Deletes the content while the host still exists, the reverse of the usual order; a plain
    // pointer kept in the host would dangle from here on.
    content.reset();

    // Called directly so that the layout code runs with the content gone. After that the host
    // behaves like an empty one: Return is passed on and Escape still cancels.
    host.resized();
    EXPECT_FALSE (host.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (host.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    // A single 0 shows that the unconsumed Return reported nothing.
    EXPECT_EQ (results, std::vector<int> { 0 });
}

// ---------------------------------------------------------------------------
// Keys and clicks in a real window: every path ends the dialog, which is
// deleted from inside its own callback (AddressSanitizer watches these).

namespace
{
    // The two confirm kinds have no text field, so they can only be combined with Focus::host.
    enum class Kind { confirm, confirmOneButton, multiLine, presetName };
    enum class Focus { host, field };

    // Returned by value and read after the dialog is gone. The counter and the text are therefore
    // shared with the callbacks that write them, and the field is a SafePointer that turns null
    // when the dialog is deleted.
    struct Shown
    {
        DialogTest::Dialog dialog;
        std::shared_ptr<int> hostHeard = std::make_shared<int> (0);
        std::shared_ptr<juce::String> submittedText = std::make_shared<juce::String>();
        juce::Component::SafePointer<KelDialogTextEditor> field;
    };

    // Counts the keys that reach the host (its key listeners see a key
    // before its keyPressed does).
    struct KeySpy : juce::KeyListener
    {
        explicit KeySpy (std::shared_ptr<int> c) : count (std::move (c)) {}
        // Returning false leaves the key unhandled, so that the host's own keyPressed still gets
        // it and the spy does not change what is tested.
        bool keyPressed (const juce::KeyPress&, juce::Component*) override { ++*count; return false; }
        std::shared_ptr<int> count;
    };

    KeySpy* spyFor (Shown& s)
    {
        static std::vector<std::unique_ptr<KeySpy>> spies; // outlive every host
        // The host is handed a raw pointer to the spy. Holding each spy by unique_ptr keeps its
        // address fixed when the vector grows with later dialogs.
        spies.push_back (std::make_unique<KeySpy> (s.hostHeard));
        return spies.back().get();
    }

    // Builds the content for the kind, shows it in the parent and attaches the key spy. The field
    // pointer stays null for the confirm kinds.
    Shown show (juce::Component& parent, Kind kind)
    {
        Shown s;

        if (kind == Kind::confirm || kind == Kind::confirmOneButton)
        {
            s.dialog = DialogTest::showDialog (parent, new ConfirmContent ("Delete", "Delete this preset?", "delete",
                                                                           kind == Kind::confirm ? "cancel" : ""));
        }
        else
        {
            // The name content is used through its base type, so both text kinds share the wiring
            // below. The final false makes the multi-line field keep Return for itself.
            TextInputContent* content = kind == Kind::presetName
                                          ? new PresetNameContent ("Save Preset", "Enter a name", "Old")
                                          : new TextInputContent ("Notes", "Type", "Old", false);
            s.dialog = DialogTest::showDialog (parent, content);
            s.field = &content->textEditor;

            // As the editor wires the name field: Return submits through finish.
            auto finish = s.dialog.finish;
            auto text = s.submittedText;
            // Captures copies and no reference to s, which is a local of this function and is
            // returned by value.
            content->onSubmit = [finish, text, safe = juce::Component::SafePointer<TextInputContent> (content)]
            {
                // The text has to be read before finish runs, since finish deletes the field.
                if (safe != nullptr)
                    *text = safe->textEditor.getText();
                // Finishing deletes the content, and with it this lambda and its captures. Calling
                // a local copy keeps the function object alive until the call returns.
                const auto f = finish;
                f (1);
            };
        }

        s.dialog.host->addKeyListener (spyFor (s));
        return s;
    }
}

TEST (DialogWindow, KeyTable)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    const auto escape = juce::KeyPress (juce::KeyPress::escapeKey);
    const auto ret = juce::KeyPress (juce::KeyPress::returnKey);
    const auto ctrlReturn = juce::KeyPress (juce::KeyPress::returnKey, juce::ModifierKeys::ctrlModifier, 0);

    // Empty results mean that the key leaves the dialog open. reachesHost is false when the field
    // consumes the key itself, so the host's listeners do not see it.
    struct Case { const char* name; Kind kind; Focus focus; juce::KeyPress key; std::vector<int> results; bool reachesHost; };
    const Case cases[] = {
        { "confirm: Escape", Kind::confirm, Focus::host, escape, { 0 }, true },
        { "confirm: Return", Kind::confirm, Focus::host, ret, { 1 }, true },
        { "confirm: Ctrl+Return", Kind::confirm, Focus::host, ctrlReturn, { 1 }, true },
        { "notice: Return", Kind::confirmOneButton, Focus::host, ret, { 1 }, true },
        { "notice: Escape", Kind::confirmOneButton, Focus::host, escape, { 0 }, true },
        { "multi-line: Return in the field is a new line", Kind::multiLine, Focus::field, ret, {}, false },
        { "multi-line: Ctrl+Return confirms", Kind::multiLine, Focus::field, ctrlReturn, { 1 }, true },
        { "multi-line: Escape in the field cancels", Kind::multiLine, Focus::field, escape, { 0 }, true },
        { "multi-line: Return on the host does not confirm", Kind::multiLine, Focus::host, ret, {}, true },
        { "name: Return in the field submits", Kind::presetName, Focus::field, ret, { 1 }, false },
        { "name: Escape in the field cancels", Kind::presetName, Focus::field, escape, { 0 }, true },
        { "name: Return on the host confirms", Kind::presetName, Focus::host, ret, { 1 }, true },
    };

    DialogTest::DesktopWindow window (752, 384);
    ASSERT_TRUE (window.showAndFocus());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = show (window, c.kind);

        juce::Component* target = s.dialog.host.getComponent();
        if (c.focus == Focus::field)
            target = s.field.getComponent();
        // Stops a row that asks for the field in a kind without one before the null pointer is
        // used.
        ASSERT_NE (target, nullptr);
        target->grabKeyboardFocus();
        // Focus may arrive only after messages have run, so this waits for it. Passing false asks
        // for the focus on the target itself, not on one of its children.
        ASSERT_TRUE (QorUiTest::pumpUntil ([target] { return target->hasKeyboardFocus (false); }));

        if (c.kind == Kind::presetName && c.focus == Focus::field)
        {
            // Typed text is what the owner reads when the name is submitted.
            s.field->selectAll();
            // With everything selected, the first letter replaces "Old", so the submitted text is
            // exactly "Warm Bus". Each KeyPress carries its character as well, because the field
            // inserts that and not the key code.
            for (const auto ch : juce::String ("Warm Bus"))
                DialogTest::pressKey (window, juce::KeyPress (ch, {}, ch));
        }

        DialogTest::pressKey (window, c.key);
        // Gives posted messages a chance to run, so that a late second result would show in the
        // checks below.
        QorUiTest::pump (20);

        EXPECT_EQ (*s.dialog.results, c.results);
        // The count includes the letters typed above, so the expected false for the submitted name
        // also shows that the field kept those to itself.
        EXPECT_EQ (*s.hostHeard > 0, c.reachesHost);
        // Both sides are conditions: the host has to be gone exactly when a result is expected,
        // and still there when none is.
        EXPECT_EQ (s.dialog.host == nullptr, ! c.results.empty()) << "a result closes the dialog at once";
        EXPECT_EQ (s.dialog.content == nullptr, ! c.results.empty());

        if (c.kind == Kind::presetName && c.focus == Focus::field && c.results == std::vector<int> { 1 })
        {
            EXPECT_EQ (*s.submittedText, "Warm Bus");
        }

        if (c.kind == Kind::multiLine && c.results.empty() && c.focus == Focus::field)
        {
            // Typed at once, before the message loop ran: the edit must stay.
            EXPECT_EQ (s.field->getText(), "\nOld");
        }

        // A second key after the result changes nothing.
        if (s.dialog.host != nullptr)
        {
            // For the rows that left the dialog open, the first Escape ends it and the second
            // finds no dialog, so the results grow by one and not by two. This also clears the
            // window for the next row.
            DialogTest::pressKey (window, escape);
            DialogTest::pressKey (window, escape);
            EXPECT_EQ (s.dialog.results->size(), c.results.size() + 1);
            EXPECT_EQ (s.dialog.host, nullptr);
        }
    }
}

TEST (DialogWindow, ButtonClicksEndTheDialogOnce)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    struct Case { const char* name; Kind kind; bool confirm; int result; };
    const Case cases[] = {
        { "confirm", Kind::confirm, true, 1 },
        { "confirm: cancel", Kind::confirm, false, 0 },
        { "notice: OK", Kind::confirmOneButton, true, 1 },
        { "text: confirm", Kind::multiLine, true, 1 },
        { "text: cancel", Kind::multiLine, false, 0 },
        { "name: confirm", Kind::presetName, true, 1 },
        { "name: cancel", Kind::presetName, false, 0 },
    };

    DialogTest::DesktopWindow window (752, 384);
    ASSERT_TRUE (window.showAndFocus());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = show (window, c.kind);
        auto* content = s.dialog.content.getComponent();
        // A PresetNameContent is a TextInputContent too, so two casts cover all four kinds. Should
        // neither match, the button stays null and the assertion below stops the test.
        BarButton* button = nullptr;
        if (auto* confirm = dynamic_cast<ConfirmContent*> (content))
            button = c.confirm ? &confirm->confirmButton : &confirm->cancelButton;
        else if (auto* text = dynamic_cast<TextInputContent*> (content))
            button = c.confirm ? &text->confirmButton : &text->cancelButton;
        ASSERT_NE (button, nullptr);

        // The click deletes the content along with its buttons, so neither button nor content may
        // be used after this line.
        DialogTest::clickCentre (*button);
        QorUiTest::pump (20);

        EXPECT_EQ (*s.dialog.results, std::vector<int> { c.result });
        EXPECT_EQ (s.dialog.host, nullptr);
        EXPECT_EQ (s.dialog.content, nullptr);
        // The host must have left the window as well, or it would lie over the dialog of the next
        // case.
        EXPECT_EQ (window.getNumChildComponents(), 0);
    }

    // A click on the dimmed area around the content answers nothing.
    auto s = show (window, Kind::confirm);
    // A content of 480 x 180 centred in a host of 752 x 384 starts at (136, 102), so the point (5,
    // 5) is well outside it.
    DialogTest::click (*s.dialog.host, { 5, 5 });
    QorUiTest::pump (20);
    EXPECT_TRUE (s.dialog.results->empty());
    ASSERT_NE (s.dialog.host, nullptr);
    // Passing true also accepts the focus on a child of the host.
    EXPECT_TRUE (s.dialog.host->hasKeyboardFocus (true)) << "a click on the dimming keeps the focus in the dialog";
    // Ends the dialog through its own callback, before the window that was declared earlier is
    // destroyed.
    s.dialog.finish (0);
}
