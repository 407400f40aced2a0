/*
 * Decodes the embedded picture on demand and scales each sized copy from that original, never from
 * another copy.
 */
#include "editor/BackgroundPicture.h"

#include <BinaryData.h>

juce::Image BackgroundPicture::full()
{
    auto& self = *getInstance();
    if (! self.decoded)
    {
        // Set before the outcome is known, so a failed decode is not retried on every call.
        self.decoded = true;
        self.picture = juce::ImageFileFormat::loadFrom (BinaryData::QOR_BG_png, (size_t) BinaryData::QOR_BG_pngSize);
    }
    return self.picture;
}

juce::Image BackgroundPicture::at (int width, int height)
{
    const auto source = full();
    if (! source.isValid() || width <= 0 || height <= 0)
        return {};

    // A new size inserts an invalid image here, which the check below fills.
    auto& image = getInstance()->resampled[{ width, height }];
    if (! image.isValid())
        image = source.rescaled (width, height, juce::Graphics::highResamplingQuality);
    return image;
}
