#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A glossy floating panel that the editor places its own controls on (the
// information, side and advanced panels).
class InfoPanel : public juce::Component
{
public:
    static constexpr float cornerSize = 12.0f;

    void paint (juce::Graphics&) override;
};
