#pragma once

#include "tests/editor/EditorFixture.h"

#include "editor/StateClipboard.h"
#include "state/PresetManager.h"
#include "ui/ConfirmContent.h"
#include "ui/EmbeddedDialogHost.h"
#include "ui/KelStateMenu.h"
#include "ui/PresetCalloutContent.h"
#include "ui/PresetNameContent.h"

// The window with its preset library (below the test's own home folder) and
// what a person sees of the dialog that is open: its title, its message, its
// buttons, its field.
struct PresetFlowFixture : EditorFixture
{
    // The library lives as long as the test process: every test starts from
    // the installed one, without user presets, loose presets or old folders.
    void SetUp() override
    {
        library = processor->presetManager->presetRoot;
        clearLibrary();
    }
    void TearDown() override
    {
        EditorFixture::TearDown();
        clearLibrary();
    }

    void clearLibrary() const
    {
        const auto presets = library;
        presets.getChildFile ("User").deleteRecursively();
        presets.getChildFile ("User").createDirectory();
        for (const auto& loose : presets.findChildFiles (juce::File::findFiles, false, "*"))
            loose.deleteFile();
        presets.getParentDirectory().getParentDirectory().getChildFile ("Kelvane QOR").deleteRecursively();
    }

    juce::File library;
    juce::File root() const { return library; }
    juce::File userFile (const juce::String& name) const { return root().getChildFile ("User").getChildFile (name + ".kel"); }

    // A preset file holding the live settings with one value changed.
    void writeUserPreset (const juce::String& relativePath, float tubeMix)
    {
        auto state = processor->valueTreeState.copyState();
        for (auto child : state)
            if (child["id"].toString() == ParamIds::tubeMix)
                child.setProperty ("value", tubeMix, nullptr);
        auto file = root().getChildFile (relativePath + ".kel");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithText (state.createXml()->toString()));
    }

    KelDialog::EmbeddedDialogHost* dialogHost() const
    {
        return editor == nullptr ? nullptr : dynamic_cast<KelDialog::EmbeddedDialogHost*> (editor->activeDialogHost.getComponent());
    }

    template <typename Content>
    Content* dialog() const
    {
        auto* host = dialogHost();
        return host == nullptr ? nullptr : dynamic_cast<Content*> (host->getContent());
    }

    KelDialog::ConfirmContent* question() const { return dialog<KelDialog::ConfirmContent>(); }
    KelDialog::PresetNameContent* nameDialog() const { return dialog<KelDialog::PresetNameContent>(); }

    // A button pressed as a click delivers it: through the message queue.
    static void press (juce::Button& button)
    {
        button.triggerClick();
        EXPECT_TRUE (QorUiTest::deliverQueued());
    }

    // Types a name into the open name dialog and confirms it.
    void saveAs (const juce::String& name)
    {
        auto* d = nameDialog();
        ASSERT_NE (d, nullptr) << "no name dialog";
        d->textEditor.setText (name);
        press (d->confirmButton);
    }

    float real (const char* id) { return param (id).convertFrom0to1 (param (id).getValue()); }

    static juce::String display (const MorrowvaleQORAudioProcessorEditor& e) { return e.presetDisplay.getButtonText(); }

    // The state menu open over a slot button, or null.
    KelDialog::KelStateMenu* stateMenu() const
    {
        auto* box = editor == nullptr ? nullptr : editor->stateMenuCallout.getComponent();
        return box == nullptr ? nullptr : dynamic_cast<KelDialog::KelStateMenu*> (box->getChildComponent (0));
    }

    // The state menu is up and has finished fading in.
    bool menuFadedIn() const
    {
        auto* box = editor == nullptr ? nullptr : editor->stateMenuCallout.getComponent();
        return stateMenu() != nullptr && stateMenu()->isShowing() && box->getAlpha() >= 1.0f;
    }

    // Leaves the process-wide clipboard as a fresh process has it.
    static void emptyClipboard()
    {
        auto& clipboard = getStateClipboard();
        const juce::ScopedLock lock (clipboard.clipboardLock);
        clipboard.blob.reset();
        clipboard.presetName = {};
        clipboard.dirty = clipboard.hasBaseline = false;
        clipboard.baseline.clear();
    }
};
