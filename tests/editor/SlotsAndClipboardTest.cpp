#include "tests/editor/PresetFlowFixture.h"

// The A/B switch, the state menu's rows and the clipboard shared by every
// window of the process, headless.

// A switch to the other slot brings its settings and name; the active
// slot's button changes nothing but the highlights are set again; bypass is
// never the slot's.
TEST_F (PresetFlowFixture, SwitchBringsTheOtherSlotAndKeepsBypass)
{
    processor->prepareToPlay (48000.0, 512);   // B holds the starting settings
    writeUserPreset ("User/Bright", 70.0f);
    auto& e = open();
    e.loadPresetEntry ("User/Bright");
    setReal (ParamIds::bypassOn, 1.0f);

    e.switchToSlot (1);
    EXPECT_FALSE (processor->isStateA.load());
    EXPECT_TRUE (e.slotBButton.highlighted);
    EXPECT_FALSE (e.slotAButton.highlighted);
    EXPECT_EQ (display (e), " Default ");

    setReal (ParamIds::tubeMix, 5.0f);
    e.switchToSlot (0);
    EXPECT_EQ (display (e), " Bright ");
    EXPECT_NEAR (real (ParamIds::tubeMix), 70.0f, 0.01f);
    EXPECT_EQ (real (ParamIds::bypassOn), 1.0f);

    e.slotAButton.setHighlighted (false);
    e.switchToSlot (0);
    EXPECT_TRUE (processor->isStateA.load());
    EXPECT_TRUE (e.slotAButton.highlighted);
    EXPECT_NEAR (real (ParamIds::tubeMix), 70.0f, 0.01f);

    e.switchToSlot (1);
    EXPECT_NEAR (real (ParamIds::tubeMix), 5.0f, 0.01f);
}

// The rows of a slot's menu: copy into the other slot (which flashes twice
// in red), reset (the inactive slot's reset leaves the live settings alone).
TEST_F (PresetFlowFixture, StateMenuCopiesIntoTheOtherSlotAndResets)
{
    writeUserPreset ("User/Bright", 70.0f);
    auto& e = open();
    e.loadPresetEntry ("User/Bright");

    e.showStateMenu (0, e.slotAButton);
    ASSERT_NE (stateMenu(), nullptr);
    EXPECT_EQ (stateMenu()->headerButton.getButtonText(), "Copy A to B");
    press (stateMenu()->headerButton);
    EXPECT_EQ (e.stateMenuCallout.getComponent(), nullptr);   // every row closes the menu
    EXPECT_EQ (processor->getSlotPresetName (1), "User/Bright");
    EXPECT_EQ (e.slotMirror[1].name, "User/Bright");
    EXPECT_EQ (e.buttonFlashOverlay.getBounds(), e.slotBButton.getBounds());
    EXPECT_EQ (e.buttonFlashOverlay.fillColour, juce::Colour (0xffb84444));
    EXPECT_EQ (e.buttonFlashOverlay.flashesLeft, 2);

    e.showStateMenu (1, e.slotBButton);
    ASSERT_NE (stateMenu(), nullptr);
    EXPECT_EQ (stateMenu()->headerButton.getButtonText(), "Copy B to A");
    press (stateMenu()->resetButton);
    EXPECT_EQ (processor->getSlotPresetName (1), "Factory/Default");
    EXPECT_NEAR (real (ParamIds::tubeMix), 70.0f, 0.01f);   // A is live and untouched
    EXPECT_EQ (display (e), " Bright ");

    e.switchToSlot (1);
    EXPECT_NEAR (real (ParamIds::tubeMix), 0.0f, 0.01f);
    EXPECT_EQ (display (e), " Default ");
}

// Opening the state menu closes the preset menu; opening it again replaces
// the open one.
TEST_F (PresetFlowFixture, StateMenuTakesThePlaceOfOtherMenus)
{
    auto& e = open();
    e.togglePresetMenu();
    ASSERT_NE (e.presetCallout.getComponent(), nullptr);

    e.showStateMenu (0, e.slotAButton);
    EXPECT_EQ (e.presetCallout.getComponent(), nullptr);
    juce::Component::SafePointer<juce::CallOutBox> first (e.stateMenuCallout.getComponent());
    ASSERT_NE (first.getComponent(), nullptr);

    first->setVisible (false);   // dismissed by a click elsewhere, deleted a message later
    e.showStateMenu (1, e.slotBButton);
    EXPECT_NE (e.stateMenuCallout.getComponent(), first.getComponent());
    ASSERT_NE (stateMenu(), nullptr);
    EXPECT_EQ (stateMenu()->headerButton.getButtonText(), "Copy B to A");

    // The window goes before the old box does.
    editor.reset();
    QorUiTest::pumpUntil ([&] { return first == nullptr; });
    EXPECT_EQ (first.getComponent(), nullptr);
}

// One clipboard for every window of the process: copied in one plug-in
// instance's window, pasted in another's, also after the first window and
// its processor are gone. Paste is offered only for a usable state.
TEST_F (PresetFlowFixture, ClipboardCarriesASlotBetweenInstances)
{
    emptyClipboard();
    auto& target = open();
    target.showStateMenu (0, target.slotAButton);
    ASSERT_NE (stateMenu(), nullptr);
    EXPECT_FALSE (stateMenu()->pasteButton.isEnabled());
    target.closeStateMenu();

    writeUserPreset ("User/Bright", 70.0f);
    target.rebuildPresetList();
    {
        auto source = std::make_unique<MorrowvaleQORAudioProcessor>();
        auto sourceEditor = std::make_unique<MorrowvaleQORAudioProcessorEditor> (*source);
        sourceEditor->loadPresetEntry ("User/Bright");
        TestUtils::setReal (*source, ParamIds::tapeMix, 42.0f);   // copy takes the live settings
        TestUtils::setReal (*source, ParamIds::bypassOn, 1.0f);
        ASSERT_TRUE (sourceEditor->copySlotToClipboard (0));
        sourceEditor.reset();
        source.reset();
    }

    target.showStateMenu (1, target.slotBButton);
    ASSERT_NE (stateMenu(), nullptr);
    EXPECT_TRUE (stateMenu()->pasteButton.isEnabled());
    press (stateMenu()->pasteButton);
    EXPECT_EQ (processor->getSlotPresetName (1), "User/Bright");
    EXPECT_EQ (target.buttonFlashOverlay.getBounds(), target.slotBButton.getBounds());

    target.switchToSlot (1);
    EXPECT_NEAR (real (ParamIds::tubeMix), 70.0f, 0.01f);
    EXPECT_NEAR (real (ParamIds::tapeMix), 42.0f, 0.01f);
    EXPECT_EQ (real (ParamIds::bypassOn), 0.0f);
    EXPECT_EQ (display (target), " Bright * ");

    // Pasting into the live slot changes the live settings, bypass aside.
    target.switchToSlot (0);
    ASSERT_TRUE (target.pasteSlotFromClipboard (0));
    EXPECT_NEAR (real (ParamIds::tapeMix), 42.0f, 0.01f);
    EXPECT_EQ (real (ParamIds::bypassOn), 0.0f);
}

// A clipboard holding something that is not a slot state (written by a
// damaged or foreign build) is never offered and never pasted.
TEST_F (PresetFlowFixture, ClipboardWithoutAUsableStatePastesNothing)
{
    auto& e = open();
    setReal (ParamIds::tubeMix, 25.0f);

    const auto foreign = [&]
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHING_ELSE"), blob);
        return blob;
    }();

    for (const auto& blob : { juce::MemoryBlock ("not xml", 7), foreign, juce::MemoryBlock() })
    {
        {
            auto& clipboard = getStateClipboard();
            const juce::ScopedLock lock (clipboard.clipboardLock);
            clipboard.blob = blob;
            clipboard.presetName = "User/Whatever";
        }

        e.showStateMenu (0, e.slotAButton);
        ASSERT_NE (stateMenu(), nullptr);
        EXPECT_FALSE (stateMenu()->pasteButton.isEnabled());
        e.closeStateMenu();

        EXPECT_FALSE (e.pasteSlotFromClipboard (0));
        EXPECT_FALSE (e.pasteSlotFromClipboard (1));
        EXPECT_NEAR (real (ParamIds::tubeMix), 25.0f, 0.01f);
        EXPECT_EQ (processor->getSlotPresetName (0), "Factory/Default");
        EXPECT_EQ (processor->getSlotPresetName (1), "Factory/Default");
    }
}
