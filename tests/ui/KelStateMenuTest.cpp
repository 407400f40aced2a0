/*
 * Checks a four-row popup menu: first its layout and row styling without a window, then real
 * clicks in a desktop window. The callbacks write to a shared string log, and comparing the whole
 * log proves which action ran, that closing came after it and that nothing ran twice. The last
 * test lets a callback delete the menu in the middle of a click, which the menu must survive
 * without touching itself again.
 */
#include <gtest/gtest.h>

#include "tests/ui/DialogTestSupport.h"

#include "ui/KelStateMenu.h"

using namespace KelDialog;

namespace
{
    using Log = std::shared_ptr<juce::StringArray>;

    // The callback shares ownership of the log, so it can be read after the menu is gone. 'what'
    // is kept as a bare pointer and must outlive the callback, as the string literals passed here
    // do.
    std::function<void()> logs (Log log, const char* what)
    {
        return [log, what] { log->add (what); };
    }

    std::unique_ptr<KelStateMenu> makeMenu (Log log, bool canPaste)
    {
        auto menu = std::make_unique<KelStateMenu> ("State A", canPaste, logs (log, "header"), logs (log, "copy"),
                                                    logs (log, "paste"), logs (log, "reset"), logs (log, "close"));
        // 128 is exactly four rows of 32, the height at which no row is squeezed.
        menu->setSize (160, 128);
        return menu;
    }
}

TEST (StateMenu, RowsStyleAndLayout)
{
    auto log = std::make_shared<juce::StringArray>();
    auto menu = makeMenu (log, false);

    BarButton* rows[] = { &menu->headerButton, &menu->copyButton, &menu->pasteButton, &menu->resetButton };
    const char* texts[] = { "State A", "Copy state", "Paste state", "Reset to default" };
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (texts[i]);
        EXPECT_EQ (rows[i]->getButtonText(), texts[i]);
        EXPECT_EQ (rows[i]->getBounds(), juce::Rectangle<int> (0, 32 * i, 160, 32));
        EXPECT_TRUE (rows[i]->isVisible() && rows[i]->accentStyle && rows[i]->forceLightText);
        EXPECT_EQ (rows[i]->textInset, 16);
        EXPECT_EQ (rows[i]->textJustification, juce::Justification::centredLeft);
        // Only the outer corners of the stack are rounded: the top pair on the first row and the
        // bottom pair on the last.
        EXPECT_EQ (rows[i]->roundTopLeft, i == 0);
        EXPECT_EQ (rows[i]->roundTopRight, i == 0);
        EXPECT_EQ (rows[i]->roundBottomLeft, i == 3);
        EXPECT_EQ (rows[i]->roundBottomRight, i == 3);
    }

    EXPECT_FALSE (menu->pasteButton.isEnabled());
    EXPECT_TRUE (makeMenu (log, true)->pasteButton.isEnabled());
    EXPECT_FALSE (menu->isOpaque());

    // Less room than four rows: rows fill from the top, the last one squeezed.
    menu->setSize (160, 100);
    // Three full rows take 96 of the 100 pixels, which leaves 4 for the last.
    EXPECT_EQ (menu->resetButton.getHeight(), 4);
}

TEST (StateMenuWindow, RowClicksRunTheActionThenCloseOnce)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    DialogTest::DesktopWindow window (300, 200);
    ASSERT_TRUE (window.showAndFocus());

    // 'row' is the index into the rows array built inside the loop, from top to bottom.
    struct Case { int row; bool canPaste; juce::StringArray expected; };
    const Case cases[] = {
        { 0, false, { "header", "close" } },
        { 1, false, { "copy", "close" } },
        { 2, true, { "paste", "close" } },
        { 2, false, {} },                    // disabled paste: nothing at all
        { 3, false, { "reset", "close" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        auto log = std::make_shared<juce::StringArray>();
        auto menu = makeMenu (log, c.canPaste);
        // The window doesn't take ownership. The unique_ptr deletes the menu at the end of each
        // pass, which also removes it from the window before the next one is added.
        window.addAndMakeVisible (*menu);

        BarButton* rows[] = { &menu->headerButton, &menu->copyButton, &menu->pasteButton, &menu->resetButton };
        DialogTest::clickCentre (*rows[c.row]);
        // Lets messages queued by the click run before the log is read, so a late or second close
        // would show up too.
        QorUiTest::pump (10);

        EXPECT_EQ (*log, c.expected);
    }
}

TEST (StateMenuWindow, ActionOrCloseThatDeletesTheMenu)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("needs a display");

    DialogTest::DesktopWindow window (300, 200);
    ASSERT_TRUE (window.showAndFocus());

    // Each row's action deletes the menu: onClose is never called afterwards.
    for (int row = 0; row < 4; ++row)
    {
        SCOPED_TRACE (row);
        auto log = std::make_shared<juce::StringArray>();
        // The action has to exist before the menu it deletes, because it is a constructor
        // argument. Both therefore share this holder, which is filled in once the menu has been
        // created.
        auto holder = std::make_shared<juce::Component::SafePointer<KelStateMenu>>();
        const std::function<void()> deletes = [holder, log]
        {
            // Logged before the delete, since a copy of this closure kept by the menu dies with
            // it.
            log->add ("action");
            delete holder->getComponent();
        };

        // A raw pointer, because the clicked row's action is what deletes the menu; a smart
        // pointer here would delete it twice.
        auto* menu = new KelStateMenu ("State B", true,
                                       row == 0 ? deletes : nullptr, row == 1 ? deletes : nullptr,
                                       row == 2 ? deletes : nullptr, row == 3 ? deletes : nullptr,
                                       logs (log, "close"));
        *holder = menu;
        menu->setSize (160, 128);
        window.addAndMakeVisible (menu);

        BarButton* rows[] = { &menu->headerButton, &menu->copyButton, &menu->pasteButton, &menu->resetButton };
        DialogTest::clickCentre (*rows[row]);
        QorUiTest::pump (10);

        EXPECT_EQ (*log, juce::StringArray ({ "action" }));
        // A SafePointer turns null when its component is destroyed, so this confirms that the
        // delete took place.
        EXPECT_EQ (*holder, nullptr);
    }

    // The usual case: closing (the callout going away) deletes the menu.
    auto log = std::make_shared<juce::StringArray>();
    auto* menu = new KelStateMenu ("State A", true, nullptr, logs (log, "copy"), nullptr, nullptr, nullptr);
    juce::Component::SafePointer<KelStateMenu> safe (menu);
    // Assigned after construction because the closure needs a pointer to the finished menu.
    menu->onClose = [safe, log] { log->add ("close"); delete safe.getComponent(); };
    menu->setSize (160, 128);
    window.addAndMakeVisible (menu);
    DialogTest::clickCentre (menu->copyButton);
    QorUiTest::pump (10);
    // The action comes first and the close follows once, even though that close destroys the menu.
    EXPECT_EQ (*log, juce::StringArray ({ "copy", "close" }));
    EXPECT_EQ (safe, nullptr);
}
