#pragma once

#include "ui/HoverListBox.h"
#include "ui/PresetListItem.h"

#include <functional>
#include <map>
#include <vector>

namespace KelDialog
{
    // The preset browser shown in a callout: folder headers that fold and
    // unfold, preset rows with a tick on the current one, a separator and the
    // save and delete rows. Folder states live in a map the editor lends, so
    // they survive from one opening to the next.
    class PresetCalloutContent : public juce::Component,
                                 public juce::ListBoxModel
    {
    public:
        using FolderOpenState = std::map<juce::String, bool>;

        PresetCalloutContent (std::vector<PresetListItem> items,
                              std::function<void (const juce::String&)> onPresetChosen,
                              std::function<void()> onSave,
                              std::function<void()> onDelete,
                              bool canDeleteCurrent,
                              FolderOpenState* folderOpenState,
                              std::function<void()> onClose);
        ~PresetCalloutContent() override;

        void paint (juce::Graphics&) override;
        void resized() override;

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics&, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent&) override;

        const std::vector<PresetListItem>& getVisibleRows() const noexcept { return visibleRows; }
        HoverListBox& getListBox() noexcept { return list; }

        static constexpr int rowHeight = 28;
        static constexpr int maxVisibleRows = 10;

        // Where the callout stays, and its width; set by the editor.
        int calloutX = -1, calloutY = -1;
        int preferredWidth = 0;

    private:
        bool isFolderOpen (const PresetListItem&) const;
        void rebuildVisibleRows();
        void toggleFolder (int row);
        void fitCalloutToRows();
        int firstCurrentPresetRow() const;
        void selectCurrentPreset();

        static void dismissCallout (juce::Component::SafePointer<PresetCalloutContent>);

        std::vector<PresetListItem> items;
        std::vector<PresetListItem> visibleRows;
        FolderOpenState* folderMap = nullptr;
        FolderOpenState ownFolderState;
        std::function<void()> onClose;
        std::function<void (const juce::String&)> onPresetChosen;
        std::function<void()> onSave;
        std::function<void()> onDelete;
        bool canDeleteCurrent = false;
        bool initialScrollPending = false;
        juce::String scrollTargetFolder;
        HoverListBox list { "PresetList", this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCalloutContent)
    };
}
