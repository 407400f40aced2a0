#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/PresetManager.h"

//==============================================================================
// Preset list: every ".kel" file under the preset root and the legacy roots,
// as references relative to the root they lie in.

void MorrowvaleQORAudioProcessorEditor::rebuildPresetList()
{
    if (presetManager == nullptr)
        return;

    presetEntries.clear();

    auto scanRoot = presetManager->presetRoot;
    if (! scanRoot.isDirectory())
        scanRoot = presetManager->findPresetFile ("Factory/Default").getParentDirectory();

    juce::StringArray names;
    auto scan = [&names] (const juce::File& folder)
    {
        if (folder == juce::File() || ! folder.isDirectory())
            return;
        const auto files = folder.findChildFiles (juce::File::findFiles, true, "*.kel");
        names.ensureStorageAllocated (names.size() + files.size());
        for (const auto& file : files)
        {
            auto name = file.getRelativePathFrom (folder).replaceCharacter ('\\', '/');
            const auto cut = name.lastIndexOf (".kel");
            if (cut >= 0)
                name = name.substring (0, cut);
            names.add (name);
        }
    };

    scan (scanRoot);
    for (const auto& legacy : presetManager->findLegacyPresetRoots())
        scan (legacy);

    juce::StringArray kept;
    for (const auto& name : names)
        if (! kept.contains (name, false))
            kept.add (name);

    for (const auto& name : kept)
        presetEntries.push_back ({ name, name, name.startsWith ("Factory/") });

    std::sort (presetEntries.begin(), presetEntries.end(),
               [] (const PresetEntry& a, const PresetEntry& b) { return a.name.compareNatural (b.name) < 0; });
    presetListBuilt = true;
}

bool MorrowvaleQORAudioProcessorEditor::splitPresetPath (const juce::String& reference, juce::String& folder, juce::String& leaf)
{
    const auto first = reference.indexOfChar ('/');
    if (first <= 0 || first == reference.length() - 1)
        return false;
    folder = reference.substring (0, first);
    leaf = reference.fromLastOccurrenceOf ("/", false, false);
    return folder.isNotEmpty() && leaf.isNotEmpty();
}

juce::String MorrowvaleQORAudioProcessorEditor::findDefaultPresetEntry (const std::vector<PresetEntry>& entries)
{
    for (const auto& entry : entries)
        if (entry.name.equalsIgnoreCase ("Factory/Default"))
            return entry.name;
    for (const auto& entry : entries)
        if (entry.name.equalsIgnoreCase ("Default"))
            return entry.name;
    if (! entries.empty() && entries.front().name.isNotEmpty())
        return entries.front().name;
    return "Default";
}

// The display shows the active slot's preset leaf, with " *" while the slot
// differs from its baseline.
void MorrowvaleQORAudioProcessorEditor::updatePresetDisplay()
{
    auto& mirror = slotMirror[(size_t) audioProcessor.activeSlot()];
    auto name = mirror.name.trim();
    if (name.isEmpty())
    {
        if (! presetListBuilt)
            rebuildPresetList();
        name = mirror.name = findDefaultPresetEntry (presetEntries);
    }

    juce::String folder, leaf;
    auto shown = splitPresetPath (name, folder, leaf) ? leaf : name;
    if (mirror.dirty.load())
        shown << " *";

    const auto text = " " + shown + " ";
    if (presetDisplay.getButtonText() != text)
        presetDisplay.setButtonText (text);
}

//==============================================================================
// The preset menu and the preset bar.

void MorrowvaleQORAudioProcessorEditor::togglePresetMenu() {}

void MorrowvaleQORAudioProcessorEditor::stepPreset (int) {}

void MorrowvaleQORAudioProcessorEditor::loadPresetEntry (const juce::String&) {}

void MorrowvaleQORAudioProcessorEditor::closePresetMenu()
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;

    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        if (! isClosing)
        {
            juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
            juce::MessageManager::callAsync ([safeThis]
            {
                if (auto* editor = safeThis.getComponent())
                    editor->closePresetMenu();
            });
        }
        return;
    }

    if (auto* box = presetCallout.getComponent())
    {
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        box->dismiss();
    }
    presetCallout = nullptr;
    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", false);
}

void MorrowvaleQORAudioProcessorEditor::clearMenuHoverLock()
{
    if (auto* box = presetCallout.getComponent())
        if (box->isShowing())
            return;

    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", false);
}
