#include "editor/MorrowvaleQORAudioProcessorEditor.h"

#include "engine/MorrowvaleQORAudioProcessor.h"
#include "ui/EmbeddedDialogHost.h"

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

//==============================================================================
// Saving and deleting presets.

void MorrowvaleQORAudioProcessorEditor::savePresetAs() {}

void MorrowvaleQORAudioProcessorEditor::deleteSelectedPreset() {}
