#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/PresetManager.h"
#include "ui/EmbeddedDialogHost.h"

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
// A/B slot mirrors.

void MorrowvaleQORAudioProcessorEditor::refreshSlotState (int slot)
{
    if (slot < 0 || slot > 1)
        return;

    auto& mirror = slotMirror[(size_t) slot];
    if (mirror.hasBaseline.load())
    {
        updatePresetDisplay();
        return;
    }

    if (mirror.name.trim().isEmpty())
    {
        if (! presetListBuilt)
            rebuildPresetList();
        mirror.name = findDefaultPresetEntry (presetEntries).trim();
        if (mirror.name.isEmpty())
            mirror.name = "Factory/Default";
        audioProcessor.setSlotPresetName (slot, mirror.name);
    }

    if (! audioProcessor.slotHasBaseline[(size_t) slot].load())
        audioProcessor.captureBaseline (slot);

    for (size_t i = 0; i < mirror.baselines.size(); ++i)
        mirror.baselines[i] = audioProcessor.slotBaseline[(size_t) slot][i].load();
    mirror.dirty.store (audioProcessor.slotDirty[(size_t) slot].load());
    mirror.hasBaseline.store (audioProcessor.slotHasBaseline[(size_t) slot].load());
    updatePresetDisplay();
}

void MorrowvaleQORAudioProcessorEditor::syncSlotFromProcessor (int slot)
{
    const auto index = (size_t) juce::jlimit (0, 1, slot);
    auto& mirror = slotMirror[index];
    mirror.name = audioProcessor.getSlotPresetName ((int) index);
    mirror.dirty.store (audioProcessor.slotDirty[index].load());
    mirror.hasBaseline.store (audioProcessor.slotHasBaseline[index].load());
    for (size_t i = 0; i < mirror.baselines.size(); ++i)
        mirror.baselines[i] = audioProcessor.slotBaseline[index][i].load();
    updatePresetDisplay();
}

//==============================================================================
// The preset menu, the state menu, the embedded dialogs and the buttons'
// actions are built on top of these entry points; until then they only keep
// the window's bookkeeping straight.

void MorrowvaleQORAudioProcessorEditor::buttonClicked (juce::Button*) {}

void MorrowvaleQORAudioProcessorEditor::showStateMenu (int, juce::Component&) {}

void MorrowvaleQORAudioProcessorEditor::closeStateMenu()
{
    if (auto* box = stateMenuCallout.getComponent())
    {
        box->removeComponentListener (this);
        box->setLookAndFeel (nullptr);
        box->dismiss();
    }
    stateMenuCallout = nullptr;
}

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

void MorrowvaleQORAudioProcessorEditor::registerDialogHost (juce::Component* host)
{
    activeDialogHost = host;
    openDialogHosts.emplace_back (host);
    openDialogCount.fetch_add (1);
    if (host != nullptr)
    {
        host->setBounds (getLocalBounds());
        bringToFrontWithFocus (*host);
    }
}

void MorrowvaleQORAudioProcessorEditor::unregisterDialogHost (juce::Component* host)
{
    if (activeDialogHost.getComponent() == host)
        activeDialogHost = nullptr;
    openDialogHosts.erase (std::remove_if (openDialogHosts.begin(), openDialogHosts.end(),
                                           [host] (const auto& open) { return open == nullptr || open == host; }),
                           openDialogHosts.end());
    if (openDialogCount.fetch_sub (1) <= 1)
        openDialogCount.store (0);
}

//==============================================================================
// Teardown helpers.

void MorrowvaleQORAudioProcessorEditor::deleteOpenDialogs()
{
    auto hosts = std::move (openDialogHosts);
    openDialogHosts.clear();
    activeDialogHost = nullptr;
    openDialogCount.store (0);

    for (auto& open : hosts)
    {
        std::unique_ptr<juce::Component> host (open.getComponent());
        if (host == nullptr)
            continue;
        std::unique_ptr<juce::Component> content;
        if (auto* dialog = dynamic_cast<KelDialog::EmbeddedDialogHost*> (host.get()))
            content.reset (dialog->getContent());
        if (auto* parent = host->getParentComponent())
            parent->removeChildComponent (host.get());
        host.reset();   // the host goes before the content it shows
    }
}

void MorrowvaleQORAudioProcessorEditor::cancelOwnDesktopAnimations()
{
    auto& shared = juce::Desktop::getInstance().getAnimator();
    for (auto* box : { presetCallout.getComponent(), stateMenuCallout.getComponent() })
        if (box != nullptr)
            shared.cancelAnimation (box, true);
}

// A callout box that is still fading out after it was dismissed keeps the
// look-and-feel it was given; hand it back to the default one before that
// object goes, wherever the box now lives.
void MorrowvaleQORAudioProcessorEditor::releaseCalloutLookAndFeel()
{
    auto* laf = calloutLookAndFeel.get();
    if (laf == nullptr)
        return;

    auto release = [laf] (juce::Component* c)
    {
        if (c != nullptr && &c->getLookAndFeel() == laf)
            c->setLookAndFeel (nullptr);
    };

    for (auto* child : getChildren())
        release (child);
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        release (desktop.getComponent (i));
}
