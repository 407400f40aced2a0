#pragma once

#include "tests/editor/PresetMenuSupport.h"

#include "engine/ParameterIds.h"
#include "ui/ConfirmContent.h"
#include "ui/EmbeddedDialogHost.h"
#include "ui/PresetNameContent.h"

// The preset menu in a real window, driven through the window's own mouse
// handling (these need an X server: run them through scripts/with-xvfb.sh).
// A callout dismisses itself while no window of the process has the X
// focus, so every window here is mapped and focused first.
struct PresetMenuWindow : EditorFixture
{
    using Kind = PresetMenuTest::Kind;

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
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.isShowing(); }));
        e.grabKeyboardFocus();
        ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return e.hasKeyboardFocus (true); }));
    }

    // A left click as the system delivers it, at a point of `window`.
    void click (MorrowvaleQORAudioProcessorEditor& window, juce::Point<int> at)
    {
        auto* peer = window.getPeer();
        ASSERT_NE (peer, nullptr);
        juce::Desktop::setMousePosition (window.localPointToGlobal (at));
        const auto pos = at.toFloat();
        const auto time = (juce::int64) juce::Time::getMillisecondCounter();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, juce::ModifierKeys::leftButtonModifier,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, pos, juce::ModifierKeys::noModifiers,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time + 20);
        QorUiTest::deliverQueued();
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

    // Opens the menu with a click on the display and clicks the first
    // row that `wanted` accepts, scrolled into view first; false when
    // there is no such row.
    template <typename Wanted>
    bool clickMenuRow (MorrowvaleQORAudioProcessorEditor& e, Wanted&& wanted)
    {
        click (e, centreOf (e, e.presetDisplay));
        if (! QorUiTest::pumpUntil ([&] { return menuUp (e); }))
            return false;
        auto* content = PresetMenuTest::openContent (e);
        if (content == nullptr)
            return false;

        const auto& rows = content->getVisibleRows();
        for (size_t i = 0; i < rows.size(); ++i)
        {
            if (! wanted (rows[i]))
                continue;
            auto& list = content->getListBox();
            list.scrollToEnsureRowIsOnscreen ((int) i);
            QorUiTest::deliverQueued();
            click (e, e.getLocalPoint (&list, list.getRowPosition ((int) i, true).getCentre()));
            return QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; });
        }
        e.closePresetMenu();
        return false;
    }

    // The `occurrence`-th preset row showing `text`.
    bool chooseRow (MorrowvaleQORAudioProcessorEditor& e, const juce::String& text, int occurrence = 0)
    {
        return clickMenuRow (e, [&] (const KelDialog::PresetListItem& row)
                             { return row.kind == Kind::preset && row.text == text && occurrence-- == 0; });
    }

    bool chooseDeleteRow (MorrowvaleQORAudioProcessorEditor& e)
    {
        return clickMenuRow (e, [] (const KelDialog::PresetListItem& row) { return row.kind == Kind::deleteAction; });
    }

    float tubeMix() { auto& p = param (ParamIds::tubeMix); return p.convertFrom0to1 (p.getValue()); }

    // The texts of the rows that carry the tick, read from the menu
    // opened with a click on the display (and closed again).
    juce::StringArray tickedRows (MorrowvaleQORAudioProcessorEditor& e)
    {
        juce::StringArray ticked;
        click (e, centreOf (e, e.presetDisplay));
        if (! QorUiTest::pumpUntil ([&] { return menuUp (e); }))
            return { "(no menu)" };
        if (auto* content = PresetMenuTest::openContent (e))
            for (const auto& row : content->getVisibleRows())
                if (row.kind == Kind::preset && row.isCurrent)
                    ticked.add (row.text);
        e.closePresetMenu();
        EXPECT_TRUE (QorUiTest::pumpUntil ([&] { return e.presetCallout.getComponent() == nullptr; })) << "the menu stayed open";
        return ticked;
    }

    template <typename Content>
    static Content* openDialog (MorrowvaleQORAudioProcessorEditor& e)
    {
        auto* host = dynamic_cast<KelDialog::EmbeddedDialogHost*> (e.activeDialogHost.getComponent());
        return host == nullptr ? nullptr : dynamic_cast<Content*> (host->getContent());
    }

    static KelDialog::ConfirmContent* openQuestion (MorrowvaleQORAudioProcessorEditor& e)
    {
        return openDialog<KelDialog::ConfirmContent> (e);
    }

    // The open question's or notice's message; empty when none is open.
    static juce::String questionText (MorrowvaleQORAudioProcessorEditor& e)
    {
        auto* question = openQuestion (e);
        return question == nullptr ? juce::String() : question->messageLabel.getText();
    }

    // The save row, then `name` typed over the proposal and Return, as a
    // person saves; false when the name dialog never took the keyboard.
    bool saveAs (MorrowvaleQORAudioProcessorEditor& e, const juce::String& name)
    {
        if (! clickMenuRow (e, [] (const KelDialog::PresetListItem& row) { return row.kind == Kind::saveAction; }))
            return false;
        const auto fieldFocused = [&]
        {
            auto* d = openDialog<KelDialog::PresetNameContent> (e);
            return d != nullptr && d->textEditor.hasKeyboardFocus (false);
        };
        if (! QorUiTest::pumpUntil (fieldFocused))
            return false;
        for (auto c : name)
            e.getPeer()->handleKeyPress (juce::KeyPress (c, {}, c));
        e.getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
        QorUiTest::deliverQueued();
        return true;
    }

    // Clicks the open dialog's confirm button; false when none is open.
    bool confirm (MorrowvaleQORAudioProcessorEditor& e)
    {
        auto* question = openQuestion (e);
        if (question == nullptr)
            return false;
        click (e, centreOf (e, question->confirmButton));
        return QorUiTest::pumpUntil ([&] { return openQuestion (e) != question; });
    }

    // Clicks the open dialog's cancel button; false when none is open.
    bool cancel (MorrowvaleQORAudioProcessorEditor& e)
    {
        auto* question = openQuestion (e);
        if (question == nullptr)
            return false;
        click (e, centreOf (e, question->cancelButton));
        return QorUiTest::pumpUntil ([&] { return openQuestion (e) != question; });
    }

    std::vector<juce::Component*> onDesktop;
    std::unique_ptr<MorrowvaleQORAudioProcessor> otherProcessor;
    std::unique_ptr<MorrowvaleQORAudioProcessorEditor> other;
};
