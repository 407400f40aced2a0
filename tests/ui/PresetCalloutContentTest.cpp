#include <gtest/gtest.h>

#include "tests/ui/DialogTestSupport.h"

#include "ui/PresetCalloutContent.h"

using namespace KelDialog;
using Kind = PresetListItemKind;

namespace
{
    PresetListItem folder (const juce::String& name, const juce::String& key = {}) { return { Kind::folder, key.isEmpty() ? name : key, name, false }; }
    PresetListItem preset (const juce::String& key, bool current = false) { return { Kind::preset, key, key.fromLastOccurrenceOf ("/", false, false), current }; }
    PresetListItem separator() { return { Kind::separator, {}, {}, false }; }
    PresetListItem saveRow() { return { Kind::saveAction, {}, "Save Preset", false }; }
    PresetListItem deleteRow() { return { Kind::deleteAction, {}, "Delete Current Preset", false }; }

    // A loose preset, two folders (the current preset in the first), the
    // separator and the two action rows.
    std::vector<PresetListItem> library()
    {
        return { preset ("Loose"), folder ("Factory"), preset ("Factory/Default", true), preset ("Factory/Warm"),
                 folder ("User"), preset ("User/Mine"), separator(), saveRow(), deleteRow() };
    }

    // Folders "A", "B", ... of n presets each; current is a key or empty.
    std::vector<PresetListItem> folders (int count, int n, const juce::String& current = {})
    {
        std::vector<PresetListItem> rows;
        for (int f = 0; f < count; ++f)
        {
            const auto name = juce::String::charToString ((juce::juce_wchar) ('A' + f));
            rows.push_back (folder (name));
            for (int i = 0; i < n; ++i)
            {
                const auto key = name + "/P" + juce::String (i);
                rows.push_back (preset (key, key == current));
            }
        }
        return rows;
    }

    juce::StringArray texts (const PresetCalloutContent& content)
    {
        juce::StringArray out;
        for (const auto& row : content.getVisibleRows())
            out.add (row.text);
        return out;
    }

    struct Calls
    {
        juce::StringArray log;
        std::function<void (const juce::String&)> chosen() { return [this] (const juce::String& key) { log.add ("chosen " + key); }; }
        std::function<void()> logs (const char* what) { return [this, what] { log.add (what); }; }
    };

    std::unique_ptr<PresetCalloutContent> make (std::vector<PresetListItem> rows, Calls& calls,
                                                PresetCalloutContent::FolderOpenState* map, bool canDelete = true)
    {
        auto content = std::make_unique<PresetCalloutContent> (std::move (rows), calls.chosen(), calls.logs ("save"),
                                                               calls.logs ("delete"), canDelete, map, calls.logs ("close"));
        content->preferredWidth = 334;
        content->setSize (334, content->getHeight());
        return content;
    }

    int viewY (PresetCalloutContent& content) { return content.getListBox().getViewport()->getViewPositionY(); }
}

// ---------------------------------------------------------------------------
// Rows and folders

TEST (PresetCallout, FoldersFoldTheirPresetsAndTheMapRemembers)
{
    Calls calls;
    PresetCalloutContent::FolderOpenState map { { "User", false } };
    auto content = make (library(), calls, &map);

    // A folder the map did not know is open, and learnt; a closed one hides
    // its presets; a loose preset before the first folder always shows.
    EXPECT_EQ (map, (PresetCalloutContent::FolderOpenState { { "Factory", true }, { "User", false } }));
    EXPECT_EQ (texts (*content), juce::StringArray ({ "Loose", "Factory", "Default", "Warm", "User", "", "Save Preset", "Delete Current Preset" }));
    EXPECT_EQ (content->getListBox().getSelectedRow(), 2) << "the current preset is selected";
    EXPECT_EQ (content->getNumRows(), 8);

    // A click on a folder header folds it: its presets go, no row stays
    // selected and the callout stays open.
    content->listBoxItemClicked (1, DialogTest::anyMouseEvent());
    EXPECT_EQ (texts (*content), juce::StringArray ({ "Loose", "Factory", "User", "", "Save Preset", "Delete Current Preset" }));
    EXPECT_EQ (map["Factory"], false);
    EXPECT_EQ (content->getListBox().getNumSelectedRows(), 0);
    EXPECT_TRUE (calls.log.isEmpty());

    // Unfolding shows them again; the folder click still leaves no selection.
    content->listBoxItemClicked (2, DialogTest::anyMouseEvent());
    EXPECT_EQ (map["User"], true);
    EXPECT_TRUE (texts (*content).contains ("Mine"));
    EXPECT_EQ (content->getListBox().getNumSelectedRows(), 0);

    // The next opening of the browser shows the folders as they were left.
    auto next = make (library(), calls, &map);
    EXPECT_EQ (texts (*next), juce::StringArray ({ "Loose", "Factory", "User", "Mine", "", "Save Preset", "Delete Current Preset" }));
    EXPECT_EQ (next->getListBox().getNumSelectedRows(), 0) << "the current preset sits in a closed folder";
}

TEST (PresetCallout, FolderKeysAndTheContentsOwnMap)
{
    Calls calls;
    // Two folders that show the same text but have their own keys, and one
    // whose key is its text.
    std::vector<PresetListItem> rows { folder ("Drums", "Packs/Drums"), preset ("Packs/Drums/Kick"),
                                       folder ("Drums", "Other/Drums"), preset ("Other/Drums/Snare"),
                                       folder ("Bass"), preset ("Bass/Sub") };

    PresetCalloutContent::FolderOpenState map;
    auto content = make (rows, calls, &map);
    EXPECT_EQ (map.size(), 3u);
    EXPECT_TRUE (map.count ("Packs/Drums") && map.count ("Other/Drums") && map.count ("Bass"));

    content->listBoxItemClicked (2, DialogTest::anyMouseEvent());
    EXPECT_EQ (texts (*content), juce::StringArray ({ "Drums", "Kick", "Drums", "Bass", "Sub" }));

    // Without the editor's map the content keeps the states itself.
    auto own = make (rows, calls, nullptr);
    own->listBoxItemClicked (4, DialogTest::anyMouseEvent());
    EXPECT_EQ (texts (*own), juce::StringArray ({ "Drums", "Kick", "Drums", "Snare", "Bass" }));
    own->listBoxItemClicked (4, DialogTest::anyMouseEvent());
    EXPECT_EQ (own->getNumRows(), 6);
    EXPECT_TRUE (map.at ("Bass")) << "the editor's map is not touched by a content without it";
}

TEST (PresetCallout, HeightFollowsTheVisibleRowsUpToTen)
{
    struct Case { int presets; int height; };
    const Case cases[] = { { 0, 8 }, { 1, 36 }, { 3, 92 }, { 10, 288 }, { 11, 288 }, { 40, 288 } };

    for (const auto& c : cases)
    {
        std::vector<PresetListItem> rows;
        for (int i = 0; i < c.presets; ++i)
            rows.push_back (preset ("P" + juce::String (i)));

        Calls calls;
        PresetCalloutContent content (rows, calls.chosen(), nullptr, nullptr, false, nullptr, nullptr);
        EXPECT_EQ (content.getHeight(), c.height) << c.presets << " rows";
        EXPECT_EQ (content.getWidth(), 0) << "no preferred width: the width stays";

        content.setSize (200, content.getHeight());
        EXPECT_EQ (content.getListBox().getBounds(), juce::Rectangle<int> (4, 4, 192, c.height - 8));
    }

    // Folding changes the height, at the preferred width.
    Calls calls;
    auto content = make (folders (2, 6), calls, nullptr);
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 334, 288));
    content->listBoxItemClicked (0, DialogTest::anyMouseEvent());
    EXPECT_EQ (content->getBounds(), juce::Rectangle<int> (0, 0, 334, 28 * 8 + 8));
}

TEST (PresetCallout, ScrollsToTheCurrentPresetAndToAFoldedHeader)
{
    struct Case { juce::String current; int selected; int view; };
    const Case cases[] = {
        { "A/P8", 9, 8 * 28 },  // one row below the top
        { "A/P0", 1, 0 },
        { "C/P11", 38, 28 * 39 - 280 }, // near the end: as far as the list goes
        { "", -1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.current);
        Calls calls;
        auto content = make (folders (3, 12, c.current), calls, nullptr);
        EXPECT_EQ (content->getListBox().getSelectedRow(), c.selected);
        EXPECT_EQ (viewY (*content), c.view);

        // Only the first layout scrolls to the current preset.
        content->getListBox().getViewport()->setViewPosition (0, 0);
        content->setSize (334, 200);
        EXPECT_EQ (viewY (*content), 0);
    }

    // The current preset in a closed folder: nothing selected, no scroll.
    Calls calls;
    PresetCalloutContent::FolderOpenState map { { "A", false } };
    auto closed = make (folders (3, 12, "A/P8"), calls, &map);
    EXPECT_EQ (closed->getListBox().getNumSelectedRows(), 0);
    EXPECT_EQ (viewY (*closed), 0);

    // Folding "B" (row 13) puts its header at the top of the list.
    auto content = make (folders (3, 12), calls, nullptr);
    content->listBoxItemClicked (13, DialogTest::anyMouseEvent());
    EXPECT_EQ (content->getVisibleRows()[13].text, "B");
    EXPECT_EQ (viewY (*content), 13 * 28);
    // ... and unfolding it again too.
    content->getListBox().getViewport()->setViewPosition (0, 0);
    content->listBoxItemClicked (13, DialogTest::anyMouseEvent());
    EXPECT_EQ (viewY (*content), 13 * 28);
}

// ---------------------------------------------------------------------------
// Clicks

TEST (PresetCallout, RowClicksReportThenClose)
{
    struct Case { int row; bool canDelete; juce::StringArray log; };
    const Case cases[] = {
        { 0, true, { "chosen Loose", "close" } },
        { 3, true, { "chosen Factory/Warm", "close" } },
        { 1, true, {} },                     // folder: stays open
        { 6, true, {} },                     // separator
        { 7, true, { "save", "close" } },
        { 8, true, { "delete", "close" } },
        { 8, false, { "close" } },           // dimmed delete row only closes
        { 9, true, {} },                     // outside the rows
        { -1, true, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.row);
        Calls calls;
        auto content = make (library(), calls, nullptr, c.canDelete);
        content->listBoxItemClicked (c.row, DialogTest::anyMouseEvent());
        EXPECT_EQ (calls.log, c.log);
    }

    // A chosen preset is selected while it is reported.
    int selectedWhileReported = -2;
    PresetCalloutContent* raw = nullptr;
    PresetCalloutContent content (library(), [&] (const juce::String&) { selectedWhileReported = raw->getListBox().getSelectedRow(); },
                                  nullptr, nullptr, true, nullptr, nullptr);
    raw = &content;
    content.listBoxItemClicked (5, DialogTest::anyMouseEvent());
    EXPECT_EQ (selectedWhileReported, 5);
}

TEST (PresetCallout, ACallbackThatDeletesTheContent)
{
    // Each row action closes the browser itself and so deletes the content:
    // the content must not close it again nor touch itself afterwards.
    for (const int row : { 0, 7, 8 })
    {
        SCOPED_TRACE (row);
        juce::StringArray log;
        auto holder = std::make_shared<PresetCalloutContent*>();
        auto kill = [holder, &log] (const char* what) { log.add (what); delete *holder; };

        *holder = new PresetCalloutContent (library(),
                                            [&] (const juce::String& key) { log.add (key); delete *holder; },
                                            [=] { kill ("save"); }, [=] { kill ("delete"); }, true, nullptr,
                                            [&] { log.add ("close"); });
        (*holder)->listBoxItemClicked (row, DialogTest::anyMouseEvent());

        EXPECT_EQ (log.size(), 1);
        EXPECT_FALSE (log.contains ("close"));
    }

    // onClose itself deletes the content (the callout going away).
    juce::StringArray log;
    auto holder = std::make_shared<PresetCalloutContent*>();
    *holder = new PresetCalloutContent (library(), [&] (const juce::String& key) { log.add (key); }, nullptr, nullptr, true, nullptr,
                                        [holder, &log] { log.add ("close"); delete *holder; });
    (*holder)->listBoxItemClicked (0, DialogTest::anyMouseEvent());
    EXPECT_EQ (log, juce::StringArray ({ "Loose", "close" }));
}

// ---------------------------------------------------------------------------
// Painting of single rows (headless)

namespace
{
    juce::Image paintRow (PresetCalloutContent& content, int row, bool selected, int width = 326)
    {
        juce::Image image (juce::Image::ARGB, width, 28, true);
        juce::Graphics g (image);
        content.paintListBoxItem (row, g, width, 28, selected);
        return image;
    }

    // Pixels in the area brighter than mid-grey (text, tick or icon strokes).
    int brightPixels (const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).getAlpha() > 200 && image.getPixelAt (x, y).getBrightness() > 0.7f)
                    ++n;
        return n;
    }

    juce::uint32 backgroundAt (const juce::Image& image)
    {
        // Inside the pill, right of any short text, above the separator's rule.
        return image.getPixelAt (image.getWidth() - 10, 6).getARGB();
    }
}

TEST (PresetCalloutPaint, RowBackgrounds)
{
    constexpr juce::uint32 none = 0, dark = 0xff1c1c1c, hover = 0xd98e8e8e;
    struct Case { const char* name; int row; bool canDelete; bool selected; bool hovered; juce::uint32 background; };
    const Case cases[] = {
        { "current preset", 2, true, true, false, dark },
        { "current preset under the mouse", 2, true, false, true, dark },
        { "preset", 3, true, false, false, none },
        { "preset under the mouse", 3, true, false, true, hover },
        { "selected preset (not current)", 3, true, true, false, none },
        { "folder under the mouse", 1, true, false, true, none },
        { "separator under the mouse", 6, true, true, true, none },
        { "save row selected", 7, true, true, false, dark },
        { "save row under the mouse", 7, true, false, true, hover },
        { "delete row selected", 8, true, true, false, dark },
        { "dimmed delete row selected", 8, false, true, false, none },
        { "dimmed delete row under the mouse", 8, false, true, true, hover },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Calls calls;
        auto content = make (library(), calls, nullptr, c.canDelete);
        content->getListBox().hoveredRow = c.hovered ? c.row : -1;
        const auto pixel = backgroundAt (paintRow (*content, c.row, c.selected));

        if (c.background == none)
        {
            EXPECT_EQ (pixel, 0u);
        }
        else
        {
            const auto expected = juce::Colour (c.background), got = juce::Colour (pixel);
            EXPECT_NEAR (got.getAlpha(), expected.getAlpha(), 1);
            EXPECT_NEAR (got.getRed(), expected.getRed(), 2);
            EXPECT_NEAR (got.getGreen(), expected.getGreen(), 2);
        }
    }
}

TEST (PresetCalloutPaint, TicksIconsTextAndSeparator)
{
    Calls calls;
    auto allowed = make (library(), calls, nullptr, true);
    auto dimmed = make (library(), calls, nullptr, false);
    const juce::Rectangle<int> tickBox { 12, 6, 12, 16 };

    // The tick marks the current preset only.
    EXPECT_GT (brightPixels (paintRow (*allowed, 2, true), tickBox), 4);
    EXPECT_EQ (brightPixels (paintRow (*allowed, 3, false), tickBox), 0);

    // Folder icon at the right end: brighter when the folder is open.
    const juce::Rectangle<int> iconBox { 326 - 30, 6, 20, 16 };
    auto alphaSum = [&] (const juce::Image& image)
    {
        int sum = 0;
        for (int y = iconBox.getY(); y < iconBox.getBottom(); ++y)
            for (int x = iconBox.getX(); x < iconBox.getRight(); ++x)
                sum += image.getPixelAt (x, y).getAlpha();
        return sum;
    };
    const int open = alphaSum (paintRow (*allowed, 1, false));
    allowed->listBoxItemClicked (1, DialogTest::anyMouseEvent());
    const int closed = alphaSum (paintRow (*allowed, 1, false));
    EXPECT_GT (closed, 0);
    EXPECT_NEAR ((double) closed / open, 0.45 / 0.9, 0.08);

    // The delete row's text: white when allowed, dark when not.
    const juce::Rectangle<int> textArea { 10, 0, 300, 28 };
    EXPECT_GT (brightPixels (paintRow (*make (library(), calls, nullptr, true), 8, false), textArea), 20);
    auto dimmedImage = paintRow (*dimmed, 8, false);
    EXPECT_EQ (brightPixels (dimmedImage, textArea), 0);
    int darkText = 0;
    for (int x = 10; x < 300; ++x)
        for (int y = 0; y < 28; ++y)
            if (dimmedImage.getPixelAt (x, y).getAlpha() > 200)
                ++darkText;
    EXPECT_GT (darkText, 20);

    // The separator: a black line across the middle, 8 px in from each end.
    PresetCalloutContent sep ({ separator() }, nullptr, nullptr, nullptr, true, nullptr, nullptr);
    auto line = paintRow (sep, 0, false);
    EXPECT_EQ (line.getPixelAt (100, 14).getBrightness(), 0.0f);
    EXPECT_GT (line.getPixelAt (100, 14).getAlpha(), 100);
    EXPECT_EQ (line.getPixelAt (4, 14).getAlpha(), 0);
    EXPECT_EQ (line.getPixelAt (322, 14).getAlpha(), 0);
    EXPECT_EQ (line.getPixelAt (100, 8).getAlpha(), 0);

    // Rows outside the list paint nothing.
    auto outside = paintRow (*allowed, 40, true);
    EXPECT_EQ (brightPixels (outside, outside.getBounds()), 0);
    EXPECT_EQ (backgroundAt (outside), 0u);
}
