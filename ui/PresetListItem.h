#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace KelDialog
{
    // What one row of the preset browser is.
    enum class PresetListItemKind : std::int32_t
    {
        folder = 0,       // folder header: a click folds or unfolds the presets after it
        preset = 1,
        separator = 2,
        saveAction = 3,   // "Save Preset"
        deleteAction = 4  // "Delete Current Preset"
    };

    // One row of the preset browser, built ready-made by the editor.
    struct PresetListItem
    {
        PresetListItemKind kind = PresetListItemKind::preset;
        juce::String key;        // preset reference, or folder key
        juce::String text;       // what the row shows
        bool isCurrent = false;  // preset rows: the active slot's preset

        // Folders are remembered by key, falling back to the shown text.
        juce::String folderKey() const { return key.isNotEmpty() ? key : text; }
    };
}
