/*
 * Runs a popup list whose rows are derived, on every fold or unfold, from one item list plus a map
 * of folder states. rebuildVisibleRows() filters items into visibleRows; painting and clicks use
 * indices into visibleRows, so a row number holds only until the next rebuild. Each rebuild also
 * refits the content, and the callout around it, to the row count. A click on a folder toggles it,
 * while one on a preset or action row runs its callback and then asks the owner to close. As a
 * callback may delete the content, that last step goes through a safe pointer.
 */
#include "ui/PresetCalloutContent.h"

#include "ui/Fonts.h"
#include "ui/KelColours.h"
#include "ui/PanelPainter.h"

namespace KelDialog
{
    namespace
    {
        const juce::Colour darkRow { 0xff1c1c1c };
        const juce::Colour hoverRow = juce::Colour (0xff8e8e8e).withAlpha (0.85f);

        // The points are fractions of the box, so the tick scales with it: in a 12 x 16 box at
        // (12, 6) it runs from (13.8, 14.8) down to (16.8, 18.8) and up to (22.2, 9.2).
        void drawTick (juce::Graphics& g, juce::Rectangle<float> box)
        {
            juce::Path tick;
            tick.startNewSubPath (box.getX() + 0.15f * box.getWidth(), box.getY() + 0.55f * box.getHeight());
            tick.lineTo (box.getX() + 0.4f * box.getWidth(), box.getY() + 0.8f * box.getHeight());
            tick.lineTo (box.getX() + 0.85f * box.getWidth(), box.getY() + 0.2f * box.getHeight());
            g.setColour (juce::Colours::white);
            g.strokePath (tick, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        void drawFolderIcon (juce::Graphics& g, juce::Rectangle<float> box, float alpha)
        {
            // The icon fills the largest square that fits, centred in the box: 20 x 16 gives s =
            // 16 with 2 pixels free left and right.
            const float s = juce::jmin (box.getWidth(), box.getHeight());
            const float r = juce::jmin (0.18f * s, 3.0f);
            const float left = box.getX() + (box.getWidth() - s) / 2.0f;
            const float top = box.getY() + (box.getHeight() - s) / 2.0f;
            const float right = left + s, bottom = top + s;
            const float b = top + 0.33f * s; // body top
            const float a = top + 0.18f * s; // tab top

            juce::Path p;
            p.startNewSubPath (left + r, b);
            p.lineTo (left + 0.1f * s, b);
            p.lineTo (left + 0.2f * s, a);
            p.lineTo (left + 0.65f * s, a);
            p.lineTo (left + 0.75f * s, b);
            p.lineTo (right - r, b);
            p.quadraticTo (right, b, right, b + r);
            p.lineTo (right, bottom - r);
            p.quadraticTo (right, bottom, right - r, bottom);
            p.lineTo (left + r, bottom);
            p.quadraticTo (left, bottom, left, bottom - r);
            p.lineTo (left, b + r);
            p.quadraticTo (left, b, left + r, b);

            g.setColour (juce::Colours::white.withAlpha (alpha));
            g.strokePath (p, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        juce::Rectangle<float> box (int x, int y, int w, int h)
        {
            return juce::Rectangle<int> (x, y, w, h).toFloat();
        }
    }

    // folderOpenState may be null, and ownFolderState then serves instead; a lent map must outlive
    // this content, because only its pointer is kept.
    PresetCalloutContent::PresetCalloutContent (std::vector<PresetListItem> rows,
                                                std::function<void (const juce::String&)> presetChosen,
                                                std::function<void()> save,
                                                std::function<void()> deleteCurrent,
                                                bool deleteAllowed,
                                                FolderOpenState* folderOpenState,
                                                std::function<void()> close)
        : items (std::move (rows)),
          folderMap (folderOpenState),
          onClose (std::move (close)),
          onPresetChosen (std::move (presetChosen)),
          onSave (std::move (save)),
          onDelete (std::move (deleteCurrent)),
          canDeleteCurrent (deleteAllowed)
    {
        addAndMakeVisible (list);
        list.setRowHeight (rowHeight);
        list.setMultipleSelectionEnabled (false);
        list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
        list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
        list.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
        list.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colour (0xff383838));
        setOpaque (false);

        // The editor's map learns every folder it has shown; new ones start open.
        auto& map = folderMap != nullptr ? *folderMap : ownFolderState;
        // emplace leaves an existing entry alone, so a folder folded during an earlier opening
        // stays folded.
        for (const auto& item : items)
            if (item.kind == PresetListItemKind::folder)
                map.emplace (item.folderKey(), true);

        rebuildVisibleRows();

        if (firstCurrentPresetRow() >= 0)
        {
            selectCurrentPreset();
            // Set only after the rebuild, whose setSize() has already run resized() while the
            // width was still 0; the scroll is left for the next resize.
            initialScrollPending = true;
        }

        setWantsKeyboardFocus (true);
    }

    PresetCalloutContent::~PresetCalloutContent() = default;

    // A key missing from the map counts as open, like the default the constructor enters.
    bool PresetCalloutContent::isFolderOpen (const PresetListItem& item) const
    {
        const auto& map = folderMap != nullptr ? *folderMap : ownFolderState;
        const auto it = map.find (item.folderKey());
        return it == map.end() || it->second;
    }

    // Searches only the rows on show, so a current preset inside a folded folder gives -1, just as
    // having none does.
    int PresetCalloutContent::firstCurrentPresetRow() const
    {
        for (size_t i = 0; i < visibleRows.size(); ++i)
            if (visibleRows[i].kind == PresetListItemKind::preset && visibleRows[i].isCurrent)
                return (int) i;

        return -1;
    }

    void PresetCalloutContent::selectCurrentPreset()
    {
        const int row = firstCurrentPresetRow();

        // The list selects by index, so after a rebuild the selection could sit on an unrelated
        // row; it moves to the current preset, or is dropped if that is hidden. The first true
        // stops selectRow() from scrolling.
        if (row >= 0)
            list.selectRow (row, true, true);
        else
            list.deselectAllRows();
    }

    void PresetCalloutContent::rebuildVisibleRows()
    {
        auto* viewport = list.getViewport();
        // Read before the content changes, because updateContent() and the resize below may move
        // the view.
        const auto oldView = viewport != nullptr ? viewport->getViewPosition() : juce::Point<int>();

        visibleRows.clear();
        visibleRows.reserve (items.size());

        bool folderOpen = true; // presets before the first folder always show
        for (const auto& item : items)
        {
            // A folder's state governs the presets up to the next folder, and nothing but presets
            // is hidden: A (folded), p1, p2, separator, save becomes A, separator, save.
            if (item.kind == PresetListItemKind::folder)
            {
                folderOpen = isFolderOpen (item);
                visibleRows.push_back (item);
            }
            else if (item.kind != PresetListItemKind::preset || folderOpen)
            {
                visibleRows.push_back (item);
            }
        }

        list.updateContent();
        fitCalloutToRows();

        int viewY = oldView.y;
        // After a toggle the view goes to the folder's row instead of the old position: row 3
        // gives 3 * 28 = 84. The viewport limits this to its scroll range, so near the end of the
        // list the folder may stand lower. Clearing the target makes it serve one rebuild only.
        if (scrollTargetFolder.isNotEmpty())
        {
            for (size_t i = 0; i < visibleRows.size(); ++i)
            {
                if (visibleRows[i].kind == PresetListItemKind::folder && visibleRows[i].folderKey() == scrollTargetFolder)
                {
                    viewY = (int) i * rowHeight;
                    break;
                }
            }

            scrollTargetFolder.clear();
        }

        if (viewport != nullptr)
            viewport->setViewPosition (oldView.x, viewY);

        selectCurrentPreset();
        repaint();
    }

    void PresetCalloutContent::toggleFolder (int row)
    {
        const auto& item = visibleRows[(size_t) row];
        // Copied, since item refers into visibleRows, which rebuildVisibleRows() clears.
        const auto key = item.folderKey();
        const bool open = isFolderOpen (item);

        auto& map = folderMap != nullptr ? *folderMap : ownFolderState;
        map[key] = ! open;

        scrollTargetFolder = key;
        rebuildVisibleRows();
    }

    void PresetCalloutContent::fitCalloutToRows()
    {
        // The 8 covers the 4 pixel margins resized() leaves above and below the list. 4 rows give
        // 28 * 4 + 8 = 120; 12 rows stop at 28 * 10 + 8 = 288 and the list scrolls.
        const int height = rowHeight * juce::jmin ((int) visibleRows.size(), maxVisibleRows) + 8;
        const int width = preferredWidth > 0 ? preferredWidth : getWidth();

        if (getWidth() != width || getHeight() != height)
            setSize (width, height);

        // While the constructor runs the content has no parent, so no box is found and only the
        // content's own size is set.
        auto* box = findParentComponentOfClass<juce::CallOutBox>();
        if (box == nullptr)
            return;

        if (box->getWidth() != width || box->getHeight() != height)
            box->setSize (width, height);

        // Copied so that the delayed call needs nothing from this content, which may be gone by
        // then. While either is negative, the box is not moved from here.
        const int x = calloutX, y = calloutY;
        if (x >= 0 && y >= 0)
            box->setTopLeftPosition (x, y);

        // The box places itself again when its content changes size; put it
        // back once that has settled. Nothing happens if it has gone since.
        juce::Timer::callAfterDelay (1, [safeBox = juce::Component::SafePointer<juce::CallOutBox> (box), x, y]
        {
            if (safeBox != nullptr && x >= 0 && y >= 0)
                safeBox->setTopLeftPosition (x, y);
        });
    }

    void PresetCalloutContent::paint (juce::Graphics& g)
    {
        auto style = panelStyleFromBase (KelColours::parse (KelColours::panelGrey));
        style.cornerSize = 12.0f;
        drawGlossyPanel (g, getLocalBounds().toFloat(), style);
    }

    void PresetCalloutContent::resized()
    {
        // The list needs its bounds before the scroll below, as the viewport limits positions to
        // what its size allows.
        list.setBounds (4, 4, juce::jmax (getWidth() - 8, 0), juce::jmax (getHeight() - 8, 0));

        if (! initialScrollPending)
            return;

        // Cleared at once, so that later resizes, such as those from folding, do not jump back to
        // the current preset.
        initialScrollPending = false;

        // The current preset one row below the top, so the row above it shows.
        const int row = firstCurrentPresetRow();
        if (row < 0)
            return;

        list.selectRow (row, true, true);

        // Row 5 puts the view at 4 * 28 = 112; row 0 has nothing above it and gives 0.
        if (auto* viewport = list.getViewport())
            viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (row - 1, 0) * rowHeight);
    }

    int PresetCalloutContent::getNumRows()
    {
        return (int) visibleRows.size();
    }

    void PresetCalloutContent::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
    {
        if (row < 0 || row >= (int) visibleRows.size())
            return;

        const auto& item = visibleRows[(size_t) row];
        const auto kind = item.kind;
        const bool actionRow = kind == PresetListItemKind::saveAction || kind == PresetListItemKind::deleteAction;

        juce::Colour background;
        // The order decides: the current preset stays dark even under the mouse, and a selected
        // delete row is dark only when deletion is allowed. Rows that match no case, such as
        // folders and separators, keep the default transparent colour and are not filled.
        if (kind == PresetListItemKind::preset && item.isCurrent)
            background = darkRow;
        else if (rowIsSelected && (kind == PresetListItemKind::saveAction || (kind == PresetListItemKind::deleteAction && canDeleteCurrent)))
            background = darkRow;
        else if ((kind == PresetListItemKind::preset || actionRow) && row == list.hoveredRow)
            background = hoverRow;

        if (! background.isTransparent())
        {
            g.setColour (background);
            g.fillRoundedRectangle (box (4, 2, juce::jmax (width - 8, 0), juce::jmax (height - 4, 0)), 12.0f);
        }

        const int t = juce::jmax (width - 20, 0);
        const int h = juce::jmax (height, 0);
        const auto textFlags = juce::Justification::centredLeft;

        switch (kind)
        {
            case PresetListItemKind::folder:
                g.setFont (montserratBoldFontNoFallback (18.0f));
                g.setColour (juce::Colours::white);
                // At width 300, t is 280: the text runs from 10 to 264 and the icon box from 270
                // to 290. The jmin keeps the text width from going negative in a narrow row.
                g.drawText (item.text, box (10, 0, t - juce::jmin (t, 26), h), textFlags, true);
                drawFolderIcon (g, box (t - 10, 6, 20, juce::jmax (height - 12, 0)), isFolderOpen (item) ? 0.9f : 0.45f);
                break;

            case PresetListItemKind::preset:
                g.setFont (montserratMediumFont (17.0f));
                g.setColour (juce::Colours::white);
                if (item.isCurrent)
                {
                    const int tickW = juce::jmin (t, 16);
                    drawTick (g, box (12, 6, juce::jmax (tickW - 4, 0), juce::jmax (height - 12, 0)));
                    g.setColour (juce::Colours::white);
                    // The text box starts further right to clear the tick but ends where the other
                    // presets' does: at width 300 it spans 26 to 290.
                    g.drawText ("  " + item.text, box (tickW + 10, 0, t - tickW, h), textFlags, true);
                }
                else
                {
                    g.drawText ("       " + item.text, box (10, 0, t, h), textFlags, true);
                }
                break;

            case PresetListItemKind::separator:
                g.setColour (juce::Colours::black);
                g.drawLine (8.0f, (float) (height / 2), (float) (width - 8), (float) (height / 2), 1.0f);
                break;

            case PresetListItemKind::saveAction:
                g.setFont (montserratMediumFont (17.0f));
                g.setColour (juce::Colours::white);
                g.drawText ("Save Preset", box (10, 0, t, h), textFlags, true);
                break;

            case PresetListItemKind::deleteAction:
                g.setFont (montserratMediumFont (17.0f));
                g.setColour (canDeleteCurrent ? juce::Colours::white : darkRow);
                g.drawText ("Delete Current Preset", box (10, 0, t, h), textFlags, true);
                break;
        }
    }

    void PresetCalloutContent::listBoxItemClicked (int row, const juce::MouseEvent&)
    {
        if (row < 0 || row >= (int) visibleRows.size())
            return;

        // Every callback below may close the callout and delete this content:
        // each runs from a copy, and afterwards only the safe pointer is used.
        const juce::Component::SafePointer<PresetCalloutContent> self (this);

        switch (visibleRows[(size_t) row].kind)
        {
            case PresetListItemKind::folder:
                toggleFolder (row);
                // The rebuild inside toggleFolder() has just selected the current preset again, so
                // this must come after it to leave no row selected. The current preset still shows
                // dark, as that depends on isCurrent.
                list.deselectAllRows();
                break;

            case PresetListItemKind::separator:
                list.deselectAllRows();
                break;

            case PresetListItemKind::preset:
            {
                list.selectRow (row, true, true);
                // Copied, as visibleRows may be gone before the callback has finished with the
                // key.
                const auto key = visibleRows[(size_t) row].key;
                if (const auto chosen = onPresetChosen)
                    chosen (key);
                dismissCallout (self);
                break;
            }

            case PresetListItemKind::saveAction:
                if (const auto save = onSave)
                    save();
                dismissCallout (self);
                break;

            case PresetListItemKind::deleteAction:
                // With deletion not allowed the callback is skipped, but the click still closes
                // the callout.
                if (canDeleteCurrent)
                    if (const auto remove = onDelete)
                        remove();
                dismissCallout (self);
                break;
        }
    }

    // Static, so it can be called after a callback has deleted the content; the pointer is then
    // null and onClose is not run.
    void PresetCalloutContent::dismissCallout (juce::Component::SafePointer<PresetCalloutContent> content)
    {
        if (auto* c = content.getComponent())
            if (const auto close = c->onClose)
                close();
    }
}
