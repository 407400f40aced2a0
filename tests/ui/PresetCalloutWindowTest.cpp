/*
 * Drives the preset list content with mouse and wheel input in desktop windows, where the order of
 * queued messages matters. Each test first checks for a display, then shows and focuses a window,
 * sends input through the DialogTest helpers and reads back hover, scroll or callout state. The
 * last test carries one folder map through several contents, so a fold made in one step decides
 * which rows the later steps see. Callout closing and placement finish in later messages, which is
 * why checks there follow a pump or a wait.
 */
#include <gtest/gtest.h>

#include "tests/ui/DialogTestSupport.h"

#include "ui/PresetCalloutContent.h"

using namespace KelDialog;
using Kind = PresetListItemKind;

namespace
{
    // Header f sits at row f * (presetsEach + 1) while all folders are open, and three fixed rows
    // end the list. With 2 folders of 4, "F1" is row 5 and "F1/P2" is row 8 of 13. An empty
    // current matches no key, so no preset is marked.
    std::vector<PresetListItem> rows (int folders, int presetsEach, const juce::String& current = {})
    {
        std::vector<PresetListItem> out;
        for (int f = 0; f < folders; ++f)
        {
            const auto name = "F" + juce::String (f);
            out.push_back ({ Kind::folder, name, name, false });
            for (int i = 0; i < presetsEach; ++i)
            {
                const auto key = name + "/P" + juce::String (i);
                out.push_back ({ Kind::preset, key, "P" + juce::String (i), key == current });
            }
        }
        out.push_back ({ Kind::separator, {}, {}, false });
        out.push_back ({ Kind::saveAction, {}, "Save Preset", false });
        out.push_back ({ Kind::deleteAction, {}, "Delete Current Preset", false });
        return out;
    }

    struct PlainModel : juce::ListBoxModel
    {
        int getNumRows() override { return 40; }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    };

    // The editor's callout look: no border, no arrow, nothing drawn.
    struct BorderlessCallouts : juce::LookAndFeel_V4
    {
        // With no border the box is exactly as large as its content, so the test can compare the
        // box height with row arithmetic.
        int getCallOutBoxBorderSize (const juce::CallOutBox&) override { return 0; }
        void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override {}
    };

    // The row position includes the scroll offset, so a row scrolled out of view gives a point
    // outside the list. Scroll the row into view before clicking there.
    juce::Point<int> rowCentre (PresetCalloutContent& content, int row)
    {
        auto& list = content.getListBox();
        const auto inList = list.getRowPosition (row, true).getCentre();
        return content.getLocalPoint (&list, inList);
    }
}

TEST (PresetCalloutWindow, HoverFollowsTheMouseThroughTheRows)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    DialogTest::DesktopWindow window (500, 400);
    PresetCalloutContent content (rows (1, 5), nullptr, nullptr, nullptr, true, nullptr, nullptr);
    content.setBounds (20, 20, 334, content.getHeight());
    window.addAndMakeVisible (content);
    ASSERT_TRUE (window.showAndFocus());

    int exits = 0;
    auto& list = content.getListBox();
    list.onMouseExit = [&] { ++exits; };

    DialogTest::moveMouse (content, rowCentre (content, 2));
    EXPECT_EQ (list.hoveredRow, 2);
    DialogTest::moveMouse (content, rowCentre (content, 3));
    EXPECT_EQ (list.hoveredRow, 3);

    // Out of the list into the window: no row, and the owner hears of it.
    DialogTest::moveMouse (window, { 450, 380 });
    // The content covers x 20 to 354 and y 20 to 280 (9 rows of 28 plus 8), so 450, 380 is clear
    // of it.
    EXPECT_EQ (list.hoveredRow, -1);
    EXPECT_GE (exits, 1);
}

TEST (PresetCalloutWindow, OneWheelNotchScrollsAsFarAsInAPlainList)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    DialogTest::DesktopWindow window (800, 400);
    PlainModel model;
    juce::ListBox plain ("plain", &model);
    HoverListBox hover ("hover", &model);

    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (auto* list : { static_cast<juce::ListBox*> (&plain), static_cast<juce::ListBox*> (&hover) })
    {
        list->setRowHeight (28);
        window.addAndMakeVisible (list);
    }
    plain.setBounds (10, 10, 300, 280);
    hover.setBounds (400, 10, 300, 280);
    ASSERT_TRUE (window.showAndFocus());

    for (int notch = 1; notch <= 3; ++notch)
    {
        DialogTest::wheelNotch (plain, { 150, 100 }, -1.0f);
        DialogTest::wheelNotch (hover, { 150, 100 }, -1.0f);
        QorUiTest::pump (10);

        const int plainY = plain.getViewport()->getViewPositionY();
        // Without this check two lists that never moved would also compare equal. 40 rows of 28
        // make 1120 px in a 280 px view, which leaves 840 px to scroll.
        EXPECT_GT (plainY, 0);
        EXPECT_EQ (hover.getViewport()->getViewPositionY(), plainY) << "after notch " << notch;
    }
}

TEST (PresetCalloutWindow, InsideARealCallOutBox)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    // The framework's callout closes itself when no window of the process
    // holds the focus: the window must be showing and focused first.
    DialogTest::DesktopWindow window (752, 384);
    ASSERT_TRUE (window.showAndFocus());
    BorderlessCallouts laf;

    PresetCalloutContent::FolderOpenState map;
    juce::StringArray log;
    // Turns null when the box is deleted, so the close callback and the waits can test it without
    // touching a dead box.
    juce::Component::SafePointer<juce::CallOutBox> box;

    auto open = [&]
    {
        auto content = std::make_unique<PresetCalloutContent> (
            rows (2, 4, "F1/P2"), [&] (const juce::String& key) { log.add (key); }, [&] { log.add ("save"); }, nullptr, false, &map,
            [&] { log.add ("close"); if (box != nullptr) box->dismiss(); });
        content->calloutX = 40;
        content->calloutY = 31;
        content->preferredWidth = 334;
        content->setSize (334, content->getHeight());
        auto* raw = content.get();

        // The callout now owns the content, so the returned raw pointer is good only until the box
        // goes.
        auto& launched = juce::CallOutBox::launchAsynchronously (std::move (content), { 300, 30, 10, 1 }, &window);
        launched.setLookAndFeel (&laf);
        launched.setArrowSize (0.0f);
        launched.setSize (334, raw->getHeight());
        launched.setTopLeftPosition (40, 31);
        box = &launched;
        return raw;
    };

    auto* content = open();
    QorUiTest::pump (50);
    ASSERT_NE (box, nullptr) << "the callout stays open while the window has the focus";
    EXPECT_EQ (content->getHeight(), 288);
    EXPECT_EQ (content->getListBox().getSelectedRow(), 8) << "the current preset";

    // A folder click folds it, keeps the callout open and where it was put,
    // at the new height.
    content->getListBox().scrollToEnsureRowIsOnscreen (0);
    DialogTest::click (*content, rowCentre (*content, 0));
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return box != nullptr && box->getPosition() == juce::Point<int> (40, 31); }));
    // The position may already match before queued placement messages have run, so these get time
    // to run before the checks.
    QorUiTest::pump (20);
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (map.at ("F0"));
    EXPECT_EQ (box->getPosition(), juce::Point<int> (40, 31));
    EXPECT_EQ (box->getHeight(), 28 * 9 + 8);
    EXPECT_TRUE (log.isEmpty());

    // A preset click reports it and closes the callout, content and all.
    juce::Component::SafePointer<PresetCalloutContent> safeContent (content);
    // With "F0" folded the rows are F0, F1, F1/P0, F1/P1, so row 3 is "F1/P1".
    DialogTest::click (*content, rowCentre (*content, 3));
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return box == nullptr; }));
    EXPECT_EQ (log, juce::StringArray ({ "F1/P1", "close" }));
    EXPECT_EQ (safeContent, nullptr);

    // The next opening shows the folder still folded.
    content = open();
    EXPECT_EQ (content->getVisibleRows()[1].text, "F1");
    box->dismiss();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return box == nullptr; }));

    // The delayed placement finds its box gone when the box goes first.
    PresetCalloutContent own (rows (2, 4), nullptr, nullptr, nullptr, false, &map, nullptr);
    own.calloutX = 40;
    own.calloutY = 31;
    auto direct = std::make_unique<juce::CallOutBox> (own, juce::Rectangle<int> { 300, 30, 10, 1 }, &window);
    // The shared map still has "F0" closed, so this click opens it and the content grows from 9
    // rows to 13. The position is checked without pumping, so it must be right as soon as the
    // click returns.
    own.listBoxItemClicked (0, DialogTest::anyMouseEvent());
    EXPECT_EQ (direct->getPosition(), juce::Point<int> (40, 31));
    direct.reset();
    QorUiTest::pump (30);
    // This box only refers to its content, so own outlives it and must end up without a parent.
    EXPECT_EQ (own.getParentComponent(), nullptr);
}
