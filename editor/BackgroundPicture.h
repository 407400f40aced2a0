#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <utility>

// The window's background picture, decoded once per process and kept until
// the framework shuts down (for the plug-in: when the host unloads the
// module), with one resampled copy per pixel size it has been painted at.
// Every window of the process shares it. Message thread only.
class BackgroundPicture : public juce::DeletedAtShutdown
{
public:
    ~BackgroundPicture() override { clearSingletonInstance(); }

    // The full picture (1504 x 768); invalid when it does not decode.
    static juce::Image full();

    // The picture resampled to width x height pixels, made on first use.
    static juce::Image at (int width, int height);

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL_INLINE (BackgroundPicture)

private:
    BackgroundPicture() = default;

    juce::Image picture;
    bool decoded = false;
    std::map<std::pair<int, int>, juce::Image> resampled;
};
