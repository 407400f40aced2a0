#pragma once

#include "tests/editor/EditorFixture.h"
#include "tests/ui/DialogTestSupport.h"

#include "state/PresetManager.h"
#include "ui/PresetCalloutContent.h"

#include <vector>

// Shared by the preset menu tests: reading the open menu, a preset file's
// values, and user preset files that go again at the end of a test (the
// test program keeps one home for all its tests).
namespace PresetMenuTest
{
    using Content = KelDialog::PresetCalloutContent;
    using Kind = KelDialog::PresetListItemKind;

    inline Content* openContent (MorrowvaleQORAudioProcessorEditor& e)
    {
        if (auto* box = e.presetCallout.getComponent())
            for (auto* child : box->getChildren())
                if (auto* content = dynamic_cast<Content*> (child))
                    return content;
        return nullptr;
    }

    // The visible rows, one text each: "[FOLDER]", "preset", "preset (current)",
    // "--", "save", "delete".
    inline std::vector<juce::String> rowTexts (Content& content)
    {
        std::vector<juce::String> texts;
        for (const auto& row : content.getVisibleRows())
        {
            switch (row.kind)
            {
                case Kind::folder:       texts.push_back ("[" + row.text + "]"); break;
                case Kind::preset:       texts.push_back (row.text + (row.isCurrent ? " (current)" : "")); break;
                case Kind::separator:    texts.push_back ("--"); break;
                case Kind::saveAction:   texts.push_back ("save"); break;
                case Kind::deleteAction: texts.push_back ("delete"); break;
            }
        }
        return texts;
    }

    // The references in the order the menu lists them, which "<" and ">" walk.
    inline std::vector<juce::String> menuOrder (const MorrowvaleQORAudioProcessorEditor& e)
    {
        std::vector<juce::String> names;
        for (const auto& section : e.presetList.menuSections())
            for (const auto& entry : section.entries)
                names.push_back (entry.name);
        return names;
    }

    inline int rowOf (Content& content, const juce::String& key)
    {
        const auto& rows = content.getVisibleRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].kind == Kind::preset && rows[i].key == key)
                return (int) i;
        return -1;
    }

    inline void clickRow (Content& content, int row)
    {
        content.listBoxItemClicked (row, DialogTest::anyMouseEvent());
    }

    // The value a preset file gives a parameter, as text.
    inline float fileValue (const juce::File& file, const juce::String& id)
    {
        const auto xml = juce::parseXML (file);
        if (xml != nullptr)
            for (auto* param : xml->getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == id)
                    return (float) param->getDoubleAttribute ("value");
        return -1.0f;
    }

    // A file taken off the disk for as long as this lives (the factory
    // default deleted by hand, say), its bytes put back on exit.
    struct FileTakenAway
    {
        explicit FileTakenAway (const juce::File& f) : file (f)
        {
            removed = file.loadFileAsData (bytes) && file.deleteFile();
        }
        ~FileTakenAway()
        {
            if (removed)
                file.replaceWithData (bytes.getData(), bytes.getSize());
        }

        const juce::File file;
        juce::MemoryBlock bytes;
        bool removed = false;
    };

    // Preset files written below the preset root, removed again on exit
    // (with every folder that only they made).
    struct ScopedPresetFiles
    {
        explicit ScopedPresetFiles (const juce::File& presetRoot) : root (presetRoot) {}
        ~ScopedPresetFiles()
        {
            for (auto it = made.rbegin(); it != made.rend(); ++it)
                it->isDirectory() ? it->deleteRecursively() : it->deleteFile();
        }

        juce::File write (const juce::String& path, const juce::String& text)
        {
            const auto file = root.getChildFile (path);
            for (auto dir = file.getParentDirectory(); dir != root && ! dir.exists(); dir = dir.getParentDirectory())
                firstNewFolder = dir;
            if (firstNewFolder != juce::File())
            {
                made.push_back (firstNewFolder);
                firstNewFolder = juce::File();
            }
            file.getParentDirectory().createDirectory();
            file.replaceWithText (text);
            made.push_back (file);
            return file;
        }

        // A preset holding `tubeMix` (and bypass off), so a load shows which
        // file it read.
        juce::File writePreset (const juce::String& path, float tubeMix)
        {
            return write (path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QORParamsV3_RESET filterOffSentinelsVersion=\"1\">\n"
                                "  <PARAM id=\"bypassOn\" value=\"0.0\"/>\n  <PARAM id=\"tubeMix\" value=\""
                                    + juce::String (tubeMix) + "\"/>\n</QORParamsV3_RESET>\n");
        }

        const juce::File root;
        juce::File firstNewFolder;
        std::vector<juce::File> made;
    };
}
