#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The framework's look with one change: every font resolves to one of the
// embedded typefaces. Base of the dialog look-and-feel and of the editor's
// callout look-and-feel.
class KelGlobalLNF : public juce::LookAndFeel_V4
{
public:
    KelGlobalLNF() = default;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

private:
    JUCE_DECLARE_NON_COPYABLE (KelGlobalLNF)
};
