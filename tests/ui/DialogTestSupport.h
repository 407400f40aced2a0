#pragma once

#include "tests/support/UiTestUtils.h"

#include "ui/EmbeddedDialogHost.h"

#include <atomic>
#include <memory>
#include <vector>

// Real windows, clicks, keys and wheel notches for the dialog and callout
// tests, all sent through the window's peer as the X event loop would.
namespace DialogTest
{
    // A window on the desktop that shows its children and holds the X focus.
    struct DesktopWindow : juce::Component
    {
        DesktopWindow (int w, int h)
        {
            setSize (w, h);
            addToDesktop (0);
            setVisible (true);
        }

        ~DesktopWindow() override { deleteAllChildren(); }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2d2d2d)); }

        // Waits for the window to show and take the keyboard focus.
        bool showAndFocus()
        {
            if (! QorUiTest::pumpUntil ([this] { return isShowing() && getPeer() != nullptr; }))
                return false;

            toFront (true);
            getPeer()->grabFocus();
            return QorUiTest::pumpUntil ([this] { return getPeer() != nullptr && getPeer()->isFocused(); });
        }
    };

    inline juce::Point<float> peerPosition (juce::Component& target, juce::Point<int> local)
    {
        auto& top = target.getPeer()->getComponent();
        return top.getLocalPoint (&target, local).toFloat();
    }

    // One left click at a point of the component, through the peer.
    inline void click (juce::Component& target, juce::Point<int> local)
    {
        static juce::int64 clock = juce::Time::currentTimeMillis();
        clock += 1000; // never a double click
        auto* peer = target.getPeer();
        const auto pos = peerPosition (target, local);
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        const auto pressure = juce::MouseInputSource::defaultPressure;
        const auto orientation = juce::MouseInputSource::defaultOrientation;

        peer->handleMouseEvent (mouse, pos, {}, pressure, orientation, clock);
        peer->handleMouseEvent (mouse, pos, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), pressure, orientation, clock + 10);
        peer->handleMouseEvent (mouse, pos, {}, pressure, orientation, clock + 20);
    }

    inline void clickCentre (juce::Component& target)
    {
        click (target, target.getLocalBounds().getCentre());
    }

    inline void moveMouse (juce::Component& target, juce::Point<int> local)
    {
        target.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPosition (target, local), {},
                                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                            juce::Time::currentTimeMillis());
    }

    // One wheel notch as the X11 peer reports it (down for negative).
    inline void wheelNotch (juce::Component& target, juce::Point<int> local, float direction)
    {
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = direction * 50.0f / 256.0f;
        target.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, peerPosition (target, local),
                                            juce::Time::currentTimeMillis(), wheel);
    }

    // For calling a list model's click handler directly.
    inline const juce::MouseEvent& anyMouseEvent()
    {
        static juce::Component dummy;
        static const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                         &dummy, &dummy, juce::Time(), {}, juce::Time(), 1, false);
        return e;
    }

    inline bool pressKey (juce::Component& inWindow, const juce::KeyPress& key)
    {
        return inWindow.getPeer()->handleKeyPress (key);
    }

    // What the editor's dialog builder does: the host over the whole parent,
    // focused; one result per dialog, guarded by a shared done flag; the
    // host and then the content deleted as soon as the first result comes.
    struct Dialog
    {
        juce::Component::SafePointer<KelDialog::EmbeddedDialogHost> host;
        juce::Component::SafePointer<juce::Component> content;
        std::shared_ptr<std::vector<int>> results = std::make_shared<std::vector<int>>();
        std::function<void (int)> finish;
    };

    template <typename Content>
    Dialog showDialog (juce::Component& parent, Content* content)
    {
        Dialog d;
        auto done = std::make_shared<std::atomic<bool>> (false);
        auto* host = new KelDialog::EmbeddedDialogHost (content, nullptr);
        d.host = host;
        d.content = content;

        d.finish = [done, results = d.results, safeParent = juce::Component::SafePointer<juce::Component> (&parent),
                    safeHost = d.host, safeContent = d.content] (int result)
        {
            if (done->exchange (true))
                return;

            results->push_back (result);

            if (safeHost == nullptr)
                return;

            safeHost->setLookAndFeel (nullptr);
            if (safeParent != nullptr)
                safeParent->removeChildComponent (safeHost.getComponent());

            delete safeHost.getComponent();
            delete safeContent.getComponent();
        };

        host->setOnResult (d.finish);
        host->setLookAndFeel (&content->dialogLookAndFeel);
        parent.addAndMakeVisible (host);
        host->setBounds (parent.getLocalBounds());
        host->toFront (true);
        host->grabKeyboardFocus();

        auto finish = d.finish;
        content->confirmButton.onClick = [finish] { const auto f = finish; f (1); };
        content->cancelButton.onClick = [finish] { const auto f = finish; f (0); };
        return d;
    }
}
