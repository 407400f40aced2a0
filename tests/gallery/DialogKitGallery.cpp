#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"

#include "ui/ConfirmContent.h"
#include "ui/EmbeddedDialogHost.h"
#include "ui/KelStateMenu.h"
#include "ui/PresetNameContent.h"
#include "ui/TextInputContent.h"

using namespace KelDialog;

namespace
{
    // Something like the editor under the dimming: a dark window with a few
    // lighter panels, so the half-black cover shows.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            g.fillAll (juce::Colour (0xff2d2d2d));
            g.setColour (juce::Colour (0xff4c4c4c));
            // A corner radius of half the side turns each square into a circle. The last one spans
            // x = 630 to 720, inside the 752 wide window.
            for (int i = 0; i < 6; ++i)
                g.fillRoundedRectangle ((float) (30 + i * 120), 240.0f, 90.0f, 90.0f, 45.0f);
            g.fillRoundedRectangle (172.0f, 14.0f, 408.0f, 34.0f, 12.0f);
        }
    };

    void save (const juce::Image& image, const juce::String& name)
    {
        // A failed ASSERT returns from this helper only. The calling test is marked as failed but
        // goes on to its remaining pictures.
        ASSERT_TRUE (QorUiTest::writePng (image, QorUiTest::artefactDir ("dialogs").getChildFile (name + ".png")));
    }

    // A dialog as the editor shows it: the host over the whole window, the
    // content's look-and-feel on the host.
    template <typename Content>
    juce::Image renderDialog (Content& content, float scale = 1.0f)
    {
        Backdrop window;
        window.setSize (752, 384);
        // The host must leave the content alive, because callers keep it on the stack and pass it
        // in again. Content can be any type with a dialogLookAndFeel member.
        EmbeddedDialogHost host (&content, nullptr);
        host.setLookAndFeel (&content.dialogLookAndFeel);
        window.addAndMakeVisible (host);
        host.setBounds (window.getLocalBounds());
        auto image = QorUiTest::paintComponent (window, scale);
        window.removeChildComponent (&host);
        // The look-and-feel belongs to the content, so the host lets go of it before the host
        // itself is destroyed on return.
        host.setLookAndFeel (nullptr);
        return image;
    }

    juce::Image renderOnDark (juce::Component& c, int pad, float scale)
    {
        struct Plain : juce::Component
        {
            void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2d2d2d)); }
        } back;
        // The margin is on all four sides: a 160 by 128 menu with a pad of 16 gives a picture of
        // 192 by 160 before scaling.
        back.setSize (c.getWidth() + 2 * pad, c.getHeight() + 2 * pad);
        back.addAndMakeVisible (c);
        c.setTopLeftPosition (pad, pad);
        auto image = QorUiTest::paintComponent (back, scale);
        // Detached again so that the caller can change the component and render it once more.
        back.removeChildComponent (&c);
        return image;
    }
}

TEST (DialogKitGallery, Dialogs)
{
    ConfirmContent overwrite ("Overwrite Preset", "A preset named \"Warm Bus\" already exists. Replace it?", "Overwrite", "Cancel");
    auto image = renderDialog (overwrite);
    save (image, "confirm-two-buttons");
    // Dimmed outside, the panel inside.
    const auto dimmed = image.getPixelAt (4, 4);
    EXPECT_EQ (dimmed.getAlpha(), 255);
    // Half-black over 0x2d (45) gives about 22, and the tolerance of 1 allows for rounding. The
    // point (4, 4) lies outside the shapes Backdrop draws, so only its plain fill is under the
    // cover.
    EXPECT_NEAR (dimmed.getRed(), 0x2d / 2, 1);

    // Set directly in place of a mouse. It stays set on this content, so a picture at rest has to
    // be taken before it.
    overwrite.confirmButton.hoverAmount = 1.0f;
    save (renderDialog (overwrite, 2.0f), "confirm-two-buttons-confirm-hovered-2x");

    ConfirmContent notice ("Save Failed", "The preset could not be written to the User folder.", "", "");
    save (renderDialog (notice), "confirm-one-button");

    // The longest notices a delete gives, with a long preset name.
    ConfirmContent changed ("Delete Preset", "\"Drums/Room Kit Parallel Squash Long\" has changed since you were asked. Nothing was deleted.", "", "");
    save (renderDialog (changed), "notice-delete-changed");
    save (renderDialog (changed, 2.0f), "notice-delete-changed-2x");
    ConfirmContent gone ("Delete Preset", "\"User/Warm\" is no longer there. Nothing was deleted.", "", "");
    save (renderDialog (gone), "notice-delete-gone");

    TextInputContent notes ("Notes", "Describe this setting", "Warm tape on the bus,\nlimiter gentle.", false);
    save (renderDialog (notes), "text-input-multi-line");

    PresetNameContent name ("Save Preset", "Enter a name for the new preset", "Warm Bus");
    save (renderDialog (name), "preset-name");
    save (renderDialog (name, 2.0f), "preset-name-2x");
}

TEST (DialogKitGallery, PresetNameWithFocus)
{
    if (! QorUiTest::haveDisplay())
        QOR_SKIP_WINDOW_TEST ("the focus outline needs a display");

    Backdrop window;
    window.setSize (752, 384);
    window.addToDesktop (0);
    window.setVisible (true);
    // A component can take the keyboard focus only while it is showing, so the message loop runs
    // until the window is up.
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return window.isShowing(); }));

    PresetNameContent name ("Save Preset", "Enter a name for the new preset", "Warm Bus");
    EmbeddedDialogHost host (&name, nullptr);
    host.setLookAndFeel (&name.dialogLookAndFeel);
    window.addAndMakeVisible (host);
    host.setBounds (window.getLocalBounds());
    window.toFront (true);
    name.textEditor.grabKeyboardFocus();
    // The focus may arrive later than the request. Passing true also accepts a child of the editor
    // as its holder.
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return name.textEditor.hasKeyboardFocus (true); }));
    name.textEditor.moveCaretToEnd();
    // The end of the range is exclusive, so this selects the first four characters, "Warm" when
    // the field holds "Warm Bus".
    name.textEditor.setHighlightedRegion ({ 0, 4 });

    save (QorUiTest::paintComponent (window, 1.0f), "preset-name-focused");
    save (QorUiTest::paintComponent (window, 2.0f), "preset-name-focused-2x");

    window.removeChildComponent (&host);
    host.setLookAndFeel (nullptr);
}

TEST (DialogKitGallery, StateMenu)
{
    for (const bool canPaste : { true, false })
    {
        // A new menu for each case, so the hover set at the end of one pass does not reach the
        // next. The callbacks can be null because nothing is clicked.
        KelStateMenu menu ("State A", canPaste, nullptr, nullptr, nullptr, nullptr, nullptr);
        menu.setSize (160, 128);
        const auto suffix = canPaste ? juce::String ("paste-enabled") : juce::String ("paste-disabled");
        save (renderOnDark (menu, 16, 1.0f), "state-menu-" + suffix);
        save (renderOnDark (menu, 16, 2.0f), "state-menu-" + suffix + "-2x");

        menu.copyButton.hoverAmount = 1.0f;
        menu.pasteButton.hoverAmount = 1.0f; // a disabled row ignores it
        save (renderOnDark (menu, 16, 2.0f), "state-menu-" + suffix + "-rows-hovered-2x");
    }
}
