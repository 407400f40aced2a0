/*
 * Shows a dialog content centred on a dimmed backdrop and turns Escape and Return into results for
 * one callback. Keys the content leaves unhandled reach keyPressed, which passes 0 or 1 to
 * deliver(). The content is held through a safe pointer, so layout and Return do nothing once it
 * is gone.
 */
#include "ui/EmbeddedDialogHost.h"

#include "ui/KelModalContent.h"

namespace KelDialog
{
    namespace
    {
        constexpr int defaultWidth = 640;
        constexpr int defaultHeight = 384;
    }

    EmbeddedDialogHost::EmbeddedDialogHost (juce::Component* contentToShow, std::function<void (int)> callback)
        : content (contentToShow), onResult (std::move (callback))
    {
        setOpaque (false);
        setInterceptsMouseClicks (true, true);
        setMouseClickGrabsKeyboardFocus (false);
        setWantsKeyboardFocus (true);

        if (contentToShow != nullptr)
            addAndMakeVisible (contentToShow);
    }

    EmbeddedDialogHost::~EmbeddedDialogHost() = default;

    void EmbeddedDialogHost::setOnResult (std::function<void (int)> callback)
    {
        onResult = std::move (callback);
    }

    void EmbeddedDialogHost::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colour (0x80000000));
    }

    void EmbeddedDialogHost::resized()
    {
        auto* c = content.getComponent();
        if (c == nullptr)
            return;

        // The content keeps its own size; the default stands in for a dimension that is still
        // zero. A 480 by 180 content in an 800 by 600 host lands at 160, 210.
        const int w = c->getWidth() > 0 ? c->getWidth() : defaultWidth;
        const int h = c->getHeight() > 0 ? c->getHeight() : defaultHeight;
        c->setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
    }

    bool EmbeddedDialogHost::keyPressed (const juce::KeyPress& key)
    {
        if (key.isKeyCode (juce::KeyPress::escapeKey))
        {
            deliver (0);
            return true;
        }

        if (key.isKeyCode (juce::KeyPress::returnKey))
        {
            auto* c = content.getComponent();
            if (c == nullptr)
                return false;

            const auto* modal = dynamic_cast<const KelModalContent*> (c);
            // Content that is not a KelModalContent has no say in this, so plain Return confirms
            // it.
            const bool confirms = modal == nullptr || modal->confirmsOnReturn();

            if (confirms || key.getModifiers().isCtrlDown())
            {
                // The callback may delete this host, so only a constant is returned afterwards.
                deliver (1);
                return true;
            }
        }

        return false;
    }

    void EmbeddedDialogHost::deliver (int result) const
    {
        if (const auto callback = onResult)
            callback (result);
    }
}
