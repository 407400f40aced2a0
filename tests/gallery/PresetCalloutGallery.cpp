#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"

#include "ui/PresetCalloutContent.h"

using namespace KelDialog;
using Kind = PresetListItemKind;

namespace
{
    // A library as the editor hands it over: loose presets, two folders,
    // the separator and the action rows.
    std::vector<PresetListItem> library (const juce::String& current)
    {
        std::vector<PresetListItem> rows;
        auto add = [&] (Kind kind, const juce::String& key, const juce::String& text)
        {
            rows.push_back ({ kind, key, text, kind == Kind::preset && key == current });
        };

        add (Kind::preset, "Default", "Default");
        add (Kind::folder, "Factory", "Factory");
        for (auto name : { "Air Lift", "Bus Glue", "Clean Master", "Dusty Tape", "Gentle Tilt", "Warm Tubes",
                           "A Very Long Preset Name That Does Not Fit In The Row At All" })
            add (Kind::preset, juce::String ("Factory/") + name, name);
        add (Kind::folder, "User", "User");
        for (auto name : { "Drum Bus", "Mix Bus", "Vocal Warmth" })
            add (Kind::preset, juce::String ("User/") + name, name);
        add (Kind::separator, {}, {});
        add (Kind::saveAction, {}, "Save Preset");
        add (Kind::deleteAction, {}, "Delete Current Preset");
        return rows;
    }

    juce::Image render (PresetCalloutContent& content, float scale)
    {
        struct Back : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2d2d2d)); }
        } back;
        back.setSize (content.getWidth() + 40, content.getHeight() + 40);
        back.addAndMakeVisible (content);
        content.setTopLeftPosition (20, 20);
        auto image = QorUiTest::paintComponent (back, scale);
        back.removeChildComponent (&content);
        return image;
    }

    void save (PresetCalloutContent& content, const juce::String& name)
    {
        const auto dir = QorUiTest::artefactDir ("preset-callout");
        ASSERT_TRUE (QorUiTest::writePng (render (content, 1.0f), dir.getChildFile (name + ".png")));
        ASSERT_TRUE (QorUiTest::writePng (render (content, 2.0f), dir.getChildFile (name + "-2x.png")));
    }

    std::unique_ptr<PresetCalloutContent> make (const juce::String& current, bool canDelete, PresetCalloutContent::FolderOpenState* map)
    {
        auto content = std::make_unique<PresetCalloutContent> (library (current), nullptr, nullptr, nullptr, canDelete, map, nullptr);
        content->preferredWidth = 334;
        content->setSize (334, content->getHeight());
        return content;
    }
}

TEST (PresetCalloutGallery, States)
{
    // All folders open, the current preset ticked and scrolled to.
    PresetCalloutContent::FolderOpenState map;
    auto open = make ("Factory/Dusty Tape", true, &map);
    save (*open, "folders-open-current-scrolled-to");

    // A row under the mouse (not the current one).
    open->getListBox().hoveredRow = 6;
    open->getListBox().repaint();
    save (*open, "folders-open-row-hovered");

    // Factory folded, so the list is short: the action rows show, the delete
    // row dimmed because the current preset cannot be deleted.
    map["Factory"] = false;
    auto folded = make ("Factory/Dusty Tape", false, &map);
    save (*folded, "factory-closed-delete-dimmed");
    folded->getListBox().hoveredRow = 8; // the dimmed delete row
    save (*folded, "factory-closed-delete-dimmed-hovered");

    // Both folders open, a user preset current, scrolled to the end.
    map["Factory"] = true;
    map["User"] = true;
    auto end = make ("User/Mix Bus", true, &map);
    end->getListBox().getViewport()->setViewPosition (0, 1000);
    save (*end, "scrolled-to-the-end");

    // Both folded, nothing current, the save row selected.
    map["Factory"] = false;
    map["User"] = false;
    auto closed = make ({}, true, &map);
    closed->getListBox().selectRow (4, true, true);
    save (*closed, "folders-closed-save-selected");
}
