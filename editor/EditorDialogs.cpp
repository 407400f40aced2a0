#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/PresetFileIdentity.h"
#include "state/PresetManager.h"
#include "state/PresetPaths.h"
#include "state/PresetReference.h"
#include "ui/ConfirmContent.h"
#include "ui/EmbeddedDialogHost.h"
#include "ui/PresetNameContent.h"

#include <algorithm>
#include <filesystem>

//==============================================================================
// Embedded dialogs: every open host is known to the window, which keeps it in
// front and deletes it (and its content) when the window closes first.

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

// Every open dialog answered as its cancel, the newest first. An answer may
// open a follow-up in its place; cancelling that one too ends the chain, and
// one that still stays after a few rounds is deleted unanswered.
void MorrowvaleQORAudioProcessorEditor::cancelOpenDialogs()
{
    for (int round = 0; round < 8 && ! openDialogHosts.empty(); ++round)
    {
        const auto hosts = openDialogHosts;
        for (auto it = hosts.rbegin(); it != hosts.rend(); ++it)
            if (auto* dialog = dynamic_cast<KelDialog::EmbeddedDialogHost*> (it->getComponent()))
                dialog->cancel();
        openDialogHosts.erase (std::remove_if (openDialogHosts.begin(), openDialogHosts.end(),
                                               [] (const auto& open) { return open == nullptr; }),
                               openDialogHosts.end());
    }

    if (! openDialogHosts.empty())
        deleteOpenDialogs();
}

//==============================================================================
// The dialog builders. Every path that ends a dialog (its buttons, Return in
// its field, the host's Escape and Return) calls one function, which reports
// the first result only: the copies share one done flag. The result handler
// runs while the dialog still shows, so a follow-up dialog it opens is in
// place before this one goes; then the host and its content are deleted.

template <typename Content>
void MorrowvaleQORAudioProcessorEditor::showEmbeddedDialog (
    juce::Component* parent, std::function<std::unique_ptr<Content>()> makeContent,
    std::function<void (Content&, juce::Component&, std::function<void (int)>)> wire,
    std::function<void (Content*, int)> onResult)
{
    if (parent == nullptr || makeContent == nullptr)
        return;

    auto made = makeContent();
    if (made == nullptr)
        return;

    // The host shows the content without owning it: the content is deleted
    // after the host, by finish below or by a window closing first.
    auto* content = made.release();
    auto* host = new KelDialog::EmbeddedDialogHost (content, nullptr);

    const auto done = std::make_shared<std::atomic<bool>> (false);
    const juce::Component::SafePointer<juce::Component> safeParent (parent);
    const juce::Component::SafePointer<Content> safeContent (content);
    const juce::Component::SafePointer<juce::Component> safeHost (host);
    const juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeEditor (this);
    const auto parentIsEditor = parent == this;

    std::function<void (int)> finish = [done, safeParent, safeContent, safeHost, safeEditor, parentIsEditor, onResult] (int result)
    {
        if (done->exchange (true))
            return;

        if (onResult != nullptr && safeContent != nullptr)
            onResult (safeContent.getComponent(), result);

        auto* hostNow = safeHost.getComponent();
        if (hostNow == nullptr)
            return;

        // The host may draw with the content's look-and-feel; it goes first.
        hostNow->setLookAndFeel (nullptr);
        if (auto* parentNow = safeParent.getComponent())
        {
            if (parentIsEditor)
                if (auto* editor = safeEditor.getComponent())
                    editor->unregisterDialogHost (hostNow);
            parentNow->removeChildComponent (hostNow);
        }

        std::unique_ptr<juce::Component> contentNow (safeContent.getComponent());
        delete hostNow;
        contentNow.reset();
    };

    host->setOnResult (finish);
    host->setVisible (true);
    parent->addChildComponent (host);
    host->setBounds (parent->getLocalBounds());
    host->toFront (true);
    host->grabKeyboardFocus();

    if (parentIsEditor)
        registerDialogHost (host);
    if (wire != nullptr)
        wire (*content, *host, finish);
    raiseOverlays();
}

namespace
{
    // Runs a copy: the call deletes the button that holds the original.
    std::function<void()> answer (const std::function<void (int)>& finish, int result)
    {
        return [finish, result]
        {
            const auto f = finish;
            f (result);
        };
    }

    void useContentLookAndFeel (juce::Component& host, KelDialog::KelModalContent& content)
    {
        if (&host.getLookAndFeel() != &content.dialogLookAndFeel)
            host.setLookAndFeel (&content.dialogLookAndFeel);
    }
}

void MorrowvaleQORAudioProcessorEditor::wireConfirmButtons (KelDialog::ConfirmContent& content, juce::Component& host,
                                                            std::function<void (int)> finish)
{
    content.confirmButton.onClick = answer (finish, 1);
    content.cancelButton.onClick = answer (finish, 0);
    useContentLookAndFeel (host, content);
}

void MorrowvaleQORAudioProcessorEditor::wirePresetNameButtons (KelDialog::PresetNameContent& content, juce::Component& host,
                                                               std::function<void (int)> finish)
{
    content.confirmButton.onClick = answer (finish, 1);
    content.cancelButton.onClick = answer (finish, 0);
    useContentLookAndFeel (host, content);

    // Typing replaces the proposed name.
    content.textEditor.grabKeyboardFocus();
    content.textEditor.setCaretPosition (0);
    content.textEditor.selectAll();
    content.onSubmit = answer (finish, 1);
}

void MorrowvaleQORAudioProcessorEditor::showConfirmDialog (const juce::String& title, const juce::String& message,
                                                           const juce::String& confirmText, const juce::String& cancelText,
                                                           std::function<void (int)> onResult)
{
    using Content = KelDialog::ConfirmContent;
    showEmbeddedDialog<Content> (
        this,
        [title, message, confirmText, cancelText] { return std::make_unique<Content> (title, message, confirmText, cancelText); },
        wireConfirmButtons,
        [onResult] (Content*, int result)
        {
            if (onResult != nullptr)
                onResult (result);
        });
}

void MorrowvaleQORAudioProcessorEditor::showPresetNameDialog (const juce::String& title, const juce::String& message,
                                                              const juce::String& initialText,
                                                              std::function<void (int, const juce::String&)> onResult)
{
    using Content = KelDialog::PresetNameContent;
    showEmbeddedDialog<Content> (
        this,
        [title, message, initialText] { return std::make_unique<Content> (title, message, initialText); },
        wirePresetNameButtons,
        [onResult] (Content* content, int result)
        {
            if (onResult != nullptr)
                onResult (result, content != nullptr ? content->textEditor.getText() : juce::String());
        });
}

// A message with a single button, answered by nothing.
void MorrowvaleQORAudioProcessorEditor::showNotice (const juce::String& title, const juce::String& message)
{
    showConfirmDialog (title, message, "OK", {}, nullptr);
}

//==============================================================================
// Saving and deleting presets.

namespace
{
    const juce::String invalidNameMessage ("That preset name is not valid on macOS/Windows. "
                                           "Remove reserved characters or trailing dots/spaces.");
    const juce::String refusedNameMessage ("A preset name cannot start with \"~\". Remove it or choose another name.");
    const juce::String deleteTitle ("Delete Preset");
}

std::pair<juce::String, juce::String> MorrowvaleQORAudioProcessorEditor::saveFailureNotice (int code)
{
    switch (code)
    {
        case PresetResult::invalidName:   return { "Invalid Name", invalidNameMessage };
        case PresetResult::folderError:   return { "Preset Folder Error", "The preset folder could not be created." };
        case PresetResult::noWriteAccess: return { "No Write Access", "This preset location is not writable. Check folder permissions." };
        case PresetResult::tempFileError: return { "Temporary File Error", "A temporary preset file could not be created." };
        case PresetResult::writeError:    return { "Write Error", "The preset data could not be written to disk." };
        case PresetResult::commitError:   return { "Commit Error", "The preset file could not replace the target file." };
        default:                          return { "Save Failed", "The preset could not be saved." };
    }
}

void MorrowvaleQORAudioProcessorEditor::savePresetAs()
{
    if (isDialogOpen())
        return;

    closeStateMenu();
    if (! presetListBuilt)
        rebuildPresetList();

    // A user preset proposes its own name (its leaf), so saving again after
    // an edit is one Return and an overwrite confirmation away.
    const auto slot = audioProcessor.activeSlot();
    juce::String initialText ("My Preset");
    const auto active = slotMirror[(size_t) slot].name.trim();
    if (active.isNotEmpty() && ! PresetReference::isFactory (active))
    {
        juce::String folder, leaf;
        if (splitPresetPath (active, folder, leaf))
            initialText = leaf;
        else if (PresetReference::isLoose (active) || ! active.containsChar ('/'))
            initialText = PresetReference::shownName (active);
    }

    const juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
    showPresetNameDialog ("Save Preset", "Enter a name for the new preset", initialText,
                          [safeThis, slot] (int result, const juce::String& text)
                          {
                              if (auto* editor = safeThis.getComponent())
                                  editor->confirmPresetOverwrite (result, text, slot);
                          });
}

void MorrowvaleQORAudioProcessorEditor::confirmPresetOverwrite (int result, const juce::String& text, int slot)
{
    if (result != 1 || presetManager == nullptr)
    {
        repaint();
        return;
    }

    const auto cleaned = PresetManager::sanitisePresetName (text);
    if (cleaned.isEmpty() || PresetManager::isRefusedUserPresetName (cleaned))
    {
        showNotice ("Invalid Name", cleaned.isEmpty() ? invalidNameMessage : refusedNameMessage);
        repaint();
        return;
    }

    // The file the save writes, by the store's own rule from the same typed
    // text. The question names it as the display does when it is the preset
    // the slot names; any other preset it names as the menu and the delete
    // question do, folder and all ("User/Kick" while "Drums/Kick" is on
    // screen), so the answer is never read as one about the preset on screen.
    const auto target = presetManager->userPresetFile (text);
    if (target.existsAsFile())
    {
        const auto reference = PresetReference::forFile (target, presetManager->presetRoot);
        const auto onScreen = presetManager->findNamedPresetFile (slotMirror[(size_t) slot].name) == target;
        const auto shown = onScreen ? PresetReference::leafName (reference) : PresetReference::shownName (reference);
        const juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
        showConfirmDialog ("Overwrite Preset", "\"" + shown + "\" already exists. Overwrite it?", "Overwrite", "Cancel",
                           [safeThis, text, slot] (int answer)
                           {
                               if (auto* editor = safeThis.getComponent())
                               {
                                   if (answer == 1)
                                       editor->commitPresetSave (text, slot);
                                   editor->repaint();
                               }
                           });
        return;
    }

    commitPresetSave (text, slot);
    repaint();
}

// `typedName` as the user typed it: the store cleans it, once, by the same
// rule that chose the file the overwrite question looked at.
void MorrowvaleQORAudioProcessorEditor::commitPresetSave (const juce::String& typedName, int slot)
{
    if (presetManager == nullptr)
        return;

    // The file gets the settings of the slot the name was asked for, and
    // that slot takes the new preset.
    if (! makeSlotActive (slot))
        return;

    juce::String reference, path;
    const auto result = storeUserPreset != nullptr ? storeUserPreset (typedName, reference)
                                                   : presetManager->saveUserPreset (typedName, reference, path);
    if (! result.wasOk())
    {
        const auto [title, message] = saveFailureNotice (result.code);
        showNotice (title, message);
        return;
    }

    // Every slot that names the file, in this window's other slot and in
    // every other instance of the host, is judged against what it holds now.
    MorrowvaleQORAudioProcessor::presetFileWritten (presetManager->userPresetFile (typedName));

    rebuildPresetList();
    loadPresetEntry (reference.isNotEmpty() ? reference
                                            : PresetReference::forFile (presetManager->userPresetFile (typedName), presetManager->presetRoot));
}

void MorrowvaleQORAudioProcessorEditor::deleteSelectedPreset()
{
    if (isDialogOpen())
        return;

    closeStateMenu();
    if (! presetListBuilt)
        rebuildPresetList();

    const auto slot = audioProcessor.activeSlot();
    const auto reference = slotMirror[(size_t) slot].name;
    if (reference.isEmpty())
    {
        showNotice (deleteTitle, "No preset selected. Select a preset to delete.");
        return;
    }
    if (PresetReference::isFactory (reference))
    {
        showNotice (deleteTitle, "Factory presets cannot be deleted.");
        return;
    }

    // The question is about the file the slot's preset names in its own
    // spelling, as it is now. A look-alike (another letter case, a space
    // less) is another preset and never stands in for it.
    const auto shown = PresetReference::shownName (reference);
    const auto file = presetManager != nullptr ? presetManager->findNamedPresetFile (reference) : juce::File();
    if (file == juce::File())
    {
        rebuildPresetList();
        showNotice (deleteTitle, goneMessage (shown));
        return;
    }

    const auto asked = PresetFileIdentity::of (file);
    const juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
    showConfirmDialog (deleteTitle, "Are you sure you want to permanently delete\n\"" + shown + "\"?",
                       "Delete", "Cancel",
                       [safeThis, file, asked, reference, slot] (int result)
                       {
                           if (auto* editor = safeThis.getComponent())
                               editor->deletePresetConfirmed (result, file, asked, reference, slot);
                       });
}

void MorrowvaleQORAudioProcessorEditor::deletePresetConfirmed (int result, const juce::File& file, const PresetFileIdentity& asked,
                                                               const juce::String& reference, int slot)
{
    if (result != 1)
    {
        repaint();
        return;
    }

    // The slot keeps its preset and settings unless the file really went.
    // Every slot in the process that named it is marked then: no file gives
    // its settings any more.
    auto outcome = PresetRemoval::failed;
    MorrowvaleQORAudioProcessor::removePresetFileAndMarkSlots (file, [&]
    {
        outcome = removeUserPresetFile (file, asked);
        return outcome == PresetRemoval::removed;
    });
    if (outcome != PresetRemoval::removed)
    {
        if (outcome == PresetRemoval::gone || outcome == PresetRemoval::changed)
            rebuildPresetList();
        showNotice (deleteTitle, removalFailureMessage (outcome, PresetReference::shownName (reference)));
        repaint();
        return;
    }

    rebuildPresetList();

    // The host may have restored a project while the question was open: a
    // slot that now holds another preset keeps it, with its settings.
    if (audioProcessor.getSlotPresetName (slot) != reference)
    {
        repaint();
        return;
    }
    if (makeSlotActive (slot) && ! loadPresetEntry (PresetReference::defaultReference()) && ! loadPresetEntry ("Default"))
    {
        // No default to load: the slot at least stops naming the file that is
        // gone. It keeps that preset's settings, which are compared with the
        // preset it names now, never with the one deleted.
        auto& mirror = slotMirror[(size_t) slot];
        mirror.name = findDefaultPresetEntry (presetEntries);
        audioProcessor.setSlotPresetName (slot, mirror.name);
        audioProcessor.rejudgeSlot (slot);
        takeSlotFlags ((size_t) slot, true);
        updatePresetDisplay();
    }
    repaint();
}

juce::String MorrowvaleQORAudioProcessorEditor::goneMessage (const juce::String& shown)
{
    return "\"" + shown + "\" is no longer there. Nothing was deleted.";
}

juce::String MorrowvaleQORAudioProcessorEditor::removalFailureMessage (PresetRemoval outcome, const juce::String& shown)
{
    switch (outcome)
    {
        case PresetRemoval::gone:    return goneMessage (shown);
        case PresetRemoval::changed: return "\"" + shown + "\" has changed since you were asked. Nothing was deleted.";
        case PresetRemoval::refused: return "Only your own presets in the preset folder can be deleted.";
        case PresetRemoval::failed:
        case PresetRemoval::removed: break;
    }
    return "The preset file could not be deleted. Check folder permissions.";
}

// Only the entry asked about goes, and only while it is still that entry:
// not another file renamed onto its path, a folder or link put in its place,
// or new content. The entry must lie in the preset folder as it is listed,
// outside its factory folder; a folder on the way may be a link (a user
// folder kept in a synced place), and the entry is judged where that leads
// too: never in the factory folder or an older version's folder, so a row
// listed from an older version's folder stays, even where a linked folder
// leads there or from there into the current one. What the entry reads must
// be a regular file in one of those places, so a link file that leads out
// of them stays. A link that passes is itself removed, never what it points at.
MorrowvaleQORAudioProcessorEditor::PresetRemoval
MorrowvaleQORAudioProcessorEditor::removeUserPresetFile (const juce::File& file, const PresetFileIdentity& asked)
{
    const auto now = PresetFileIdentity::of (file);
    if (! now.exists())
        return PresetRemoval::gone;
    if (now != asked)
        return PresetRemoval::changed;

    if (presetManager == nullptr || ! file.isAChildOf (presetManager->presetRoot))
        return PresetRemoval::refused;
    const auto listedRoot = presetManager->presetRoot;
    const auto relative = file.getRelativePathFrom (listedRoot).replaceCharacter (juce::File::getSeparatorChar(), '/');
    if (relative.upToFirstOccurrenceOf ("/", false, false).equalsIgnoreCase ("Factory"))
        return PresetRemoval::refused;

    // The places the listed path passes through, each where it really is.
    juce::Array<juce::File> places;
    for (auto folder = file.getParentDirectory(); folder != listedRoot.getParentDirectory(); folder = folder.getParentDirectory())
    {
        const auto real = PresetPaths::realLocation (folder);
        if (real == juce::File())
            return PresetRemoval::refused;
        places.addIfNotAlreadyThere (real);
        if (folder == listedRoot)
            break;
    }
    juce::Array<juce::File> forbidden { PresetPaths::realLocation (listedRoot.getChildFile ("Factory")) };
    for (const auto& legacyRoot : presetManager->findLegacyPresetRoots())
        forbidden.add (PresetPaths::realLocation (legacyRoot));

    const auto within = [] (const juce::File& f, const juce::File& place)
    {
        return place != juce::File() && (f == place || f.isAChildOf (place));
    };
    const auto ownFolderOnly = [&] (const juce::File& f)
    {
        return std::any_of (places.begin(), places.end(), [&] (const juce::File& p) { return within (f, p); })
            && std::none_of (forbidden.begin(), forbidden.end(), [&] (const juce::File& p) { return within (f, p); });
    };
    const auto entry = PresetPaths::realEntryLocation (file);
    const auto reads = PresetPaths::realLocation (file);
    std::error_code error;
    if (! ownFolderOnly (entry) || ! ownFolderOnly (reads)
        || ! std::filesystem::is_regular_file (std::filesystem::u8path (reads.getFullPathName().toStdString()), error))
        return PresetRemoval::refused;

    if (removePresetFile != nullptr)
        removePresetFile (entry);
    else
        entry.deleteFile();

    return entry.exists() || entry.isSymbolicLink() ? PresetRemoval::failed : PresetRemoval::removed;
}

// The flows act on the slot their dialog was opened for. Slot switches wait
// while a dialog is open, but a host restore may still have switched.
bool MorrowvaleQORAudioProcessorEditor::makeSlotActive (int slot)
{
    if (audioProcessor.activeSlot() != slot)
        applySlotSwitch (slot);
    return audioProcessor.activeSlot() == slot;
}
