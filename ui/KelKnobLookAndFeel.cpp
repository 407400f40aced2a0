/*
 * Draws rotary sliders as a turned knob image and picks the typeface for a font. The constructor
 * fills the image map once; each draw looks up the slider's knob_type in it and hands over to the
 * framework's own knob when that finds no usable image.
 */
#include "ui/KelKnobLookAndFeel.h"

#include "ui/Fonts.h"

#include "BinaryData.h"

KelKnobLookAndFeel::KelKnobLookAndFeel()
{
    preloadTypefaces();

    // Decoded once and shared through the framework's image cache, keyed by
    // the data's address.
    const auto load = [] (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); };
    // The keys are matched exactly, case included, against the slider's property.
    knobImages["red"]    = load (BinaryData::QOR_Knob_Red_png,    BinaryData::QOR_Knob_Red_pngSize);
    knobImages["orange"] = load (BinaryData::QOR_Knob_Orange_png, BinaryData::QOR_Knob_Orange_pngSize);
    knobImages["black"]  = load (BinaryData::QOR_Knob_Black_png,  BinaryData::QOR_Knob_Black_pngSize);
    knobImages["white"]  = load (BinaryData::QOR_Knob_White_png,  BinaryData::QOR_Knob_White_pngSize);
}

juce::Typeface::Ptr KelKnobLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    preloadTypefaces();

    if (auto typeface = typefaceForFont (font))
        return typeface;
    return montserratMediumTypeface();
}

void KelKnobLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider)
{
    // A slider without the property yields an empty string, which is not a key in the map.
    const auto type = slider.getProperties()["knob_type"].toString();
    const auto found = knobImages.find (type);

    // The size test also keeps the divisions by the image's width and height below away from zero.
    if (found == knobImages.end() || ! found->second.isValid()
        || found->second.getWidth() < 1 || found->second.getHeight() < 1)
    {
        LookAndFeel_V4::drawRotarySlider (g, x, y, width, height, sliderPos, rotaryStartAngle, rotaryEndAngle, slider);
        return;
    }

    const auto& image = found->second;
    const float iw = (float) image.getWidth(), ih = (float) image.getHeight();
    const float sw = (float) slider.getWidth(), sh = (float) slider.getHeight();

    // The whole slider area, not the text-box-reduced one the framework
    // hands in: the image fills the shorter side, centred along the longer.
    const float angle = rotaryStartAngle + sliderPos * (rotaryEndAngle - rotaryStartAngle);
    const float scale = std::min (sh / ih, sw / iw);

    // Rotation comes first, about the image's own centre in image pixels, then scaling, then
    // centring in the slider. A 200 x 200 image in a 60 x 80 slider is scaled by 0.3 to 60 x 60
    // and moved down by 10.
    const auto transform = juce::AffineTransform::rotation (angle, iw * 0.5f, ih * 0.5f)
                               .scaled (scale)
                               .translated ((sw - scale * iw) * 0.5f, (sh - scale * ih) * 0.5f);

    if (! g.isClipEmpty())
        g.drawImageTransformed (image, transform, false);
}
