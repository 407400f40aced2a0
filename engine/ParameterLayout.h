#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The eleven host parameters in their three groups, in host order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
