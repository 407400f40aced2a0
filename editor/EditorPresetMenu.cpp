#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "editor/MillisecondCounter.h"
#include "engine/MorrowvaleQORAudioProcessor.h"
#include "state/PresetManager.h"
#include "state/PresetReference.h"
#include "ui/PresetCalloutContent.h"
#include "ui/WindowCallout.h"

#include <algorithm>

namespace
{
    using KelDialog::PresetListItem;
    using KelDialog::PresetListItemKind;
    using MillisecondCounter::msUntil;

    const juce::String looseFolderKey ("User Presets");

    // A dirty-ignore deadline further ahead than any ignore window is stale
    // (never set, or the counter wrapped since it was set): it neither counts
    // as pending nor holds back a new one.
    constexpr juce::uint32 dirtyIgnoreStaleAfterMs = 60000;

    bool isUsablePresetFile (const juce::File& file)
    {
        return file != juce::File() && file.existsAsFile();
    }

    // What the callbacks of one opened menu share. They may run after the
    // box, the content or the window has gone, so they hold nothing but
    // copies and safe pointers; `settled` lets only the first of a row's
    // actions and the box's own dismissal act.
    struct OpenMenu
    {
        juce::Component::SafePointer<juce::CallOutBox> box;
        bool settled = false;
    };
}

//==============================================================================
// Preset list: the scan and its orders live in PresetList.

void MorrowvaleQORAudioProcessorEditor::rebuildPresetList()
{
    presetList.rebuildPresetList();
}

bool MorrowvaleQORAudioProcessorEditor::splitPresetPath (const juce::String& reference, juce::String& folder, juce::String& leaf)
{
    return PresetList::splitPresetPath (reference, folder, leaf);
}

juce::String MorrowvaleQORAudioProcessorEditor::findDefaultPresetEntry (const std::vector<PresetEntry>& entries)
{
    return PresetList::findDefaultPresetEntry (entries);
}

juce::String MorrowvaleQORAudioProcessorEditor::activePresetName() const
{
    return slotMirror[(size_t) audioProcessor.activeSlot()].name;
}

// The display shows the active slot's preset leaf, with " *" while the slot
// differs from its baseline.
void MorrowvaleQORAudioProcessorEditor::updatePresetDisplay()
{
    auto& mirror = slotMirror[(size_t) audioProcessor.activeSlot()];
    auto name = mirror.name;
    if (name.trim().isEmpty())
    {
        if (! presetListBuilt)
            rebuildPresetList();
        name = mirror.name = findDefaultPresetEntry (presetEntries);
    }

    // A name too long for the display is shortened, never the mark after
    // it: a changed preset must not look clean.
    const juce::String mark (" * ");
    const auto dirty = mirror.dirty.load();
    const auto text = " " + PresetReference::leafName (name) + (dirty ? mark : juce::String (" "));
    presetDisplay.keptEnding = dirty ? mark : juce::String();
    if (presetDisplay.getButtonText() != text)
        presetDisplay.setButtonText (text);
}

//==============================================================================
// The preset menu.

void MorrowvaleQORAudioProcessorEditor::addFolderHeaderRow (std::vector<KelDialog::PresetListItem>& rows, const juce::String& folder)
{
    const auto shown = folder.equalsIgnoreCase ("User") ? looseFolderKey : folder;
    rows.push_back ({ PresetListItemKind::folder, folder, shown.toUpperCase(), false });
}

void MorrowvaleQORAudioProcessorEditor::addPresetRow (std::vector<KelDialog::PresetListItem>& rows, const PresetEntry& entry) const
{
    rows.push_back ({ PresetListItemKind::preset, entry.name, entry.displayName, entry.name == activePresetName() });
}

void MorrowvaleQORAudioProcessorEditor::showPresetMenu()
{
    closeStateMenu();
    if (isClosing)
        return;

    if (! presetListBuilt)
        rebuildPresetList();

    std::vector<PresetListItem> rows;
    rows.reserve (256);
    for (const auto& section : presetList.menuSections())
    {
        if (section.folder.isNotEmpty())
            addFolderHeaderRow (rows, section.folder);
        else
            rows.push_back ({ PresetListItemKind::folder, looseFolderKey, looseFolderKey.toUpperCase(), false });
        for (const auto& entry : section.entries)
            addPresetRow (rows, entry);
    }
    rows.push_back ({ PresetListItemKind::separator, {}, {}, false });
    rows.push_back ({ PresetListItemKind::saveAction, {}, {}, false });
    rows.push_back ({ PresetListItemKind::deleteAction, {}, {}, false });

    const auto canDeleteCurrent = ! PresetReference::isFactory (activePresetName());

    int visibleRows = 0;
    bool folderOpen = true;
    for (const auto& row : rows)
    {
        if (row.kind == PresetListItemKind::folder)
        {
            const auto it = folderOpenState.find (row.folderKey());
            folderOpen = it == folderOpenState.end() || it->second;
        }
        else if (row.kind == PresetListItemKind::preset && ! folderOpen)
        {
            continue;
        }
        ++visibleRows;
    }
    using Content = KelDialog::PresetCalloutContent;
    const auto height = Content::rowHeight * std::min (visibleRows, Content::maxVisibleRows) + 8;

    const juce::Component::SafePointer<MorrowvaleQORAudioProcessorEditor> safeThis (this);
    const auto menu = std::make_shared<OpenMenu>();

    // A row acts only while its box is still up and nothing else has acted:
    // a box that dismissed itself (outside click, Escape, lost focus) takes
    // no late choice, and a chosen row's own close finds nothing left to do.
    auto takeAction = [safeThis, menu]() -> MorrowvaleQORAudioProcessorEditor*
    {
        auto* editor = safeThis.getComponent();
        auto* box = menu->box.getComponent();
        if (editor == nullptr || menu->settled || box == nullptr || ! box->isVisible())
            return nullptr;
        menu->settled = true;
        return editor;
    };
    auto closeOwnMenu = [safeThis, menu]
    {
        if (auto* editor = safeThis.getComponent())
            if (menu->box != nullptr && editor->presetCallout.getComponent() == menu->box.getComponent())
                editor->closePresetMenu();
    };

    auto content = std::make_unique<Content> (
        std::move (rows),
        [takeAction] (const juce::String& reference)
        {
            if (auto* editor = takeAction())
                editor->loadPresetEntry (reference);
        },
        [takeAction, closeOwnMenu]
        {
            if (auto* editor = takeAction())
            {
                closeOwnMenu();
                editor->savePresetAs();
            }
        },
        [takeAction, closeOwnMenu]
        {
            if (auto* editor = takeAction())
            {
                closeOwnMenu();
                editor->deleteSelectedPreset();
            }
        },
        canDeleteCurrent,
        &folderOpenState,
        closeOwnMenu);

    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", true);
    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        button->animateHoverTo (1.0f);

    const auto x = prevPresetButton.getX();
    const auto y = presetDisplay.getBottom() + presetMenuGap;
    content->calloutX = x;
    content->calloutY = y;
    content->preferredWidth = presetMenuWidth;
    content->setSize (presetMenuWidth, height);

    auto& box = KelDialog::launchWindowCallout (std::move (content), { x, y, presetMenuWidth, 1 }, *this);
    menu->box = &box;
    if (&box.getLookAndFeel() != calloutLookAndFeel.get())
        box.setLookAndFeel (calloutLookAndFeel.get());
    box.setArrowSize (0.0f);
    box.addComponentListener (this);
    box.setSize (presetMenuWidth, height);
    box.setTopLeftPosition (x, y);

    // The box places itself once more when it settles; put it back.
    juce::Timer::callAfterDelay (1, [safeBox = menu->box, x, y]
    {
        if (auto* b = safeBox.getComponent())
            b->setTopLeftPosition (x, y);
    });

    box.setAlpha (0.0f);
    juce::Desktop::getInstance().getAnimator().fadeIn (&box, 150);

    presetCallout = &box;
    raiseOverlays();
}

// Message thread only: a safe pointer made on another thread would race with
// the window's destruction, and nothing calls this from elsewhere.
void MorrowvaleQORAudioProcessorEditor::closePresetMenu()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr)
        return;
    if (! messageManager->isThisTheMessageThread())
    {
        jassertfalse;
        return;
    }

    if (auto* box = presetCallout.getComponent())
    {
        juce::Desktop::getInstance().getAnimator().cancelAnimation (box, true);
        box->removeComponentListener (this);
        // Hidden at once, as the box hides itself on an outside click, so it
        // never shows a frame without its look-and-feel before it goes.
        box->setVisible (false);
        if (&box->getLookAndFeel() == calloutLookAndFeel.get())
            box->setLookAndFeel (nullptr);
        box->dismiss();
    }
    presetCallout = nullptr;

    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", false);

    if (isClosing)
    {
        for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
            button->repaint();
    }
    else
    {
        stopPresetBarHover();
    }
}

// "A box still there" means it still exists, not that it is showing: an
// outside click on the display hides the box at once and deletes it a
// message later, and the same click then arrives here. It must close, not
// reopen.
void MorrowvaleQORAudioProcessorEditor::togglePresetMenu()
{
    if (isClosing)
        return;

    if (presetCallout != nullptr)
    {
        closePresetMenu();
        blockMenuReopen();
        return;
    }

    if (! isMenuReopenBlocked())
        showPresetMenu();
}

void MorrowvaleQORAudioProcessorEditor::blockMenuReopen()
{
    menuReopenBlockedUntil = MillisecondCounter::deadlineAfter (juce::Time::getMillisecondCounter(), (juce::uint32) menuReopenBlockMs);
}

bool MorrowvaleQORAudioProcessorEditor::isMenuReopenBlocked() const
{
    return msUntil (menuReopenBlockedUntil, juce::Time::getMillisecondCounter(), (juce::uint32) menuReopenBlockMs) > 0;
}

void MorrowvaleQORAudioProcessorEditor::clearMenuHoverLock()
{
    if (auto* box = presetCallout.getComponent())
        if (box->isShowing())
            return;

    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        button->getProperties().set ("menuHoverLock", false);
    stopPresetBarHover();
}

void MorrowvaleQORAudioProcessorEditor::stopPresetBarHover()
{
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt();
    for (auto* button : { &prevPresetButton, &presetDisplay, &nextPresetButton })
        if (! button->getScreenBounds().contains (mouse))
            button->animateHoverTo (0.0f);
}

//==============================================================================
// Stepping and loading.

void MorrowvaleQORAudioProcessorEditor::stepPreset (int direction)
{
    if (! presetListBuilt)
        rebuildPresetList();
    if (presetManager == nullptr || presetEntries.empty())
        return;

    // The presets in the order the menu lists them. The references are
    // copied: a rebuild on the way must not change what is tried.
    std::vector<juce::String> order;
    order.reserve (presetEntries.size());
    for (const auto& section : presetList.menuSections())
        for (const auto& entry : section.entries)
            order.push_back (entry.name);

    // The current entry: the one spelled as the slot names it, else the row
    // of the file that name loads (a bare name from an older version names
    // the row "User/Warm" or "./Warm"). A name that is not listed (its
    // preset deleted, say) is where it sorted: between two rows, or past
    // the last.
    auto name = activePresetName();
    if (name.trim().isEmpty())
        name = order.front();
    auto current = std::find (order.begin(), order.end(), name);
    if (current == order.end())
        if (const auto listedAs = presetList.listedReference (name); listedAs.isNotEmpty())
            current = std::find (order.begin(), order.end(), listedAs);
    const auto listed = current != order.end();
    const auto place = listed ? (int) (current - order.begin())
                              : (int) (std::lower_bound (order.begin(), order.end(), name, PresetList::menuLess) - order.begin());

    // An entry that does not load is passed over, so every press makes
    // progress; once around the list at most, never back onto the current
    // preset (that would only drop its changes). From a listed entry the
    // first try is its neighbour; from a place between rows, the row on that
    // side of it.
    const auto n = (int) order.size();
    const auto step = direction < 0 ? -1 : 1;
    const auto first = listed ? place + step : (step > 0 ? place : place - 1);
    const auto tries = listed && n > 1 ? n - 1 : n;
    std::vector<juce::String> tried;
    tried.reserve ((size_t) tries);
    for (int i = 0; i < tries; ++i)
        tried.push_back (order[(size_t) (((first + step * i) % n + n) % n)]);

    for (const auto& reference : tried)
        if (loadPresetEntry (reference))
            return;
}

bool MorrowvaleQORAudioProcessorEditor::loadPresetEntry (const juce::String& reference)
{
    if (presetManager == nullptr)
        return false;

    // The reference as the list spelled it: white space and dots can be
    // part of a file's name. Only an empty one stands for the default.
    auto ref = reference;
    if (ref.trim().isEmpty())
    {
        if (! presetListBuilt)
            rebuildPresetList();
        ref = findDefaultPresetEntry (presetEntries);
    }

    // A file that is gone changes nothing, like one that does not load: a
    // look-alike (another letter case, a space less) is another preset and
    // never loads under this one's name.
    const auto file = presetManager->findNamedPresetFile (ref, PresetManager::LetterCase::asTheFileSystemReads);
    if (! isUsablePresetFile (file))
        return false;

    const auto slot = audioProcessor.activeSlot();
    auto& mirror = slotMirror[(size_t) slot];

    if (presetCallout != nullptr)
        closePresetMenu();

    ignoreDirtyChangesFor (80);

    // Bypass is the user's, not the preset's: it is left untouched rather
    // than restored afterwards, so no block runs un-bypassed and the host
    // never sees it go off and on again.
    if (! presetManager->loadPresetFile (file, ParamIds::bypassOn))
        return false;   // damaged or unreadable: the settings did not change, so neither does the name

    // The slot names the file by the one rule for slot names: where the file
    // system opened another spelling (a save under another letter case keeps
    // the one on disk), as its folder spells it, the name every other path
    // reads. Both readings start from the spelling as written, so that name
    // is this file's.
    if (const auto named = presetManager->slotNameFor (ref); named.isNotEmpty())
        ref = named;
    else
        ref = presetManager->trimmedReference (ref);

    mirror.name = ref;
    audioProcessor.setSlotPresetName (slot, ref);

    auto& flash = presetFlashOverlay;
    flash.setBounds (presetDisplay.getBounds());
    flash.toFront (false);
    flash.holdAtPeak = false;
    flash.fadeInMs = 50;
    flash.fadeOutMs = 300;
    flash.peakAlpha = 0.4f;
    flash.flashesLeft = 1;
    flash.startFlash();

    if (openDialogCount.load() > 0)
        if (auto* host = activeDialogHost.getComponent())
            bringToFrontWithFocus (*host);

    captureSlotBaseline (slot);
    updateClipModeButton();
    updateAdvancedButtons();
    updatePresetDisplay();
    return true;
}

//==============================================================================
// The editor's copy of the slot state.

juce::uint32 MorrowvaleQORAudioProcessorEditor::ignoreDirtyChangesFor (int milliseconds)
{
    // Whatever the window lets pass meanwhile, the display reads the
    // processor's flags again when it ends.
    dirtyHeldBack.store (true);
    const auto span = (juce::uint32) std::max (milliseconds, 1);
    const auto now = juce::Time::getMillisecondCounter();
    const auto target = MillisecondCounter::deadlineAfter (now, span);

    auto current = dirtyIgnoreUntil.load();
    while (msUntil (current, now, dirtyIgnoreStaleAfterMs) < span
           && ! dirtyIgnoreUntil.compare_exchange_weak (current, target))
    {
    }
    return current;
}

bool MorrowvaleQORAudioProcessorEditor::isIgnoringDirtyChanges() const
{
    return msUntil (dirtyIgnoreUntil.load(), juce::Time::getMillisecondCounter(), dirtyIgnoreStaleAfterMs) > 0;
}

void MorrowvaleQORAudioProcessorEditor::captureSlotBaseline (int slot)
{
    if (slot != 0 && slot != 1)
        return;

    audioProcessor.captureBaseline (slot);
    takeSlotFlags ((size_t) slot, true);
    requestPresetDisplayUpdate();
}

void MorrowvaleQORAudioProcessorEditor::requestPresetDisplayUpdate()
{
    presetDisplayPending.store (true);
    triggerAsyncUpdate();
}
