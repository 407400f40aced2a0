/*
 * Paints glossy rounded panels with blurred shadows. drawGlossyPanel clips to the panel outline
 * and layers shadows, fill, highlight, shade and border. drawPanelShadow takes each shadow image
 * from a cache filled on demand, where makeShadowImage draws a rounded rectangle on a padded
 * transparent image and blurs it in two passes, using tables built at compile time. The cache
 * belongs to the message thread, and its key, its image and the drawing offset must agree on the
 * radius used.
 */
#include "ui/PanelPainter.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace
{
    //==========================================================================
    // StackBlur's normalisation: a stack of radius r sums (r + 1)^2 weights,
    // and dividing by that is replaced by a multiply and a shift. The shift is
    // the smallest that keeps the multiplier above 256; the multiplier is
    // 2^shift / (r + 1)^2 rounded up. This reproduces the algorithm's
    // published 255-entry tables.
    constexpr int maxBlurRadius = 254;

    struct BlurTables
    {
        std::array<uint32_t, maxBlurRadius + 1> multiplier {};
        std::array<uint32_t, maxBlurRadius + 1> shift {};
    };

    constexpr BlurTables makeBlurTables()
    {
        BlurTables t;
        for (uint32_t r = 0; r <= (uint32_t) maxBlurRadius; ++r)
        {
            const uint64_t weights = (uint64_t) (r + 1) * (r + 1);
            uint32_t s = 0;
            while (((uint64_t) 1 << s) <= 256 * weights)
                ++s;
            t.shift[r] = s;
            // Rounding up keeps flat areas unchanged. At radius 2 a flat 100 sums to 900, and 900
            // * 456 >> 12 is 100; with 455 it would come out as 99.
            t.multiplier[r] = (uint32_t) ((((uint64_t) 1 << s) + weights - 1) / weights);
        }
        return t;
    }

    constexpr BlurTables blurTables = makeBlurTables();

    // Entries of the published tables, as a check on the rule above.
    static_assert (blurTables.multiplier[0] == 512 && blurTables.shift[0] == 9);
    // Radius 2 has 9 weights: 2^12 = 4096 is the first power of two above 256 * 9 = 2304, and 4096
    // / 9 rounds up to 456.
    static_assert (blurTables.multiplier[2] == 456 && blurTables.shift[2] == 12);
    static_assert (blurTables.multiplier[10] == 271 && blurTables.shift[10] == 15);
    static_assert (blurTables.multiplier[22] == 496 && blurTables.shift[22] == 18);
    static_assert (blurTables.multiplier[254] == 259 && blurTables.shift[254] == 24);

    // One pass along `count` lines of `length` pixels. `step` is the distance
    // between neighbouring pixels of a line, `lineStep` between lines.
    template <int channels>
    void blurPass (uint8_t* base, int length, int count, int step, int lineStep, int radius,
                   std::vector<uint8_t>& stack)
    {
        constexpr auto n = (size_t) channels;
        const auto mul = blurTables.multiplier[(size_t) radius];
        const auto shr = blurTables.shift[(size_t) radius];
        const int div = 2 * radius + 1;
        const int last = length - 1;

        for (int line = 0; line < count; ++line)
        {
            uint8_t* const start = base + (ptrdiff_t) line * lineStep;
            // sum is the weighted total, sumIn the plain total of the pixels ahead of the centre,
            // and sumOut that of the centre and the pixels behind it.
            uint32_t sum[n] = {}, sumIn[n] = {}, sumOut[n] = {};

            // Left half of the stack: the first pixel repeated r + 1 times.
            for (int i = 0; i <= radius; ++i)
            {
                uint8_t* slot = stack.data() + (ptrdiff_t) i * channels;
                for (size_t c = 0; c < n; ++c)
                {
                    slot[c] = start[c];
                    sum[c] += start[c] * (uint32_t) (i + 1);
                    sumOut[c] += start[c];
                }
            }

            // Right half: the next r pixels, the last one repeated past the end.
            const uint8_t* src = start;
            for (int i = 1; i <= radius; ++i)
            {
                if (i <= last)
                    src += step;
                uint8_t* slot = stack.data() + (ptrdiff_t) (i + radius) * channels;
                for (size_t c = 0; c < n; ++c)
                {
                    slot[c] = src[c];
                    sum[c] += src[c] * (uint32_t) (radius + 1 - i);
                    sumIn[c] += src[c];
                }
            }

            int stackPos = radius;
            int readPos = std::min (radius, last);
            src = start + (ptrdiff_t) readPos * step;
            uint8_t* dst = start;

            for (int i = 0; i < length; ++i)
            {
                // The line can be overwritten in place because the stack keeps the original values
                // that later pixels still need.
                for (size_t c = 0; c < n; ++c)
                    dst[c] = (uint8_t) (((uint64_t) sum[c] * mul) >> shr);
                dst += step;

                // Finds the oldest pixel, whose slot the new one takes: at radius 2 with stackPos
                // 2, 2 + 5 - 2 = 5 wraps to slot 0.
                int outgoing = stackPos + div - radius;
                if (outgoing >= div)
                    outgoing -= div;
                uint8_t* slot = stack.data() + (ptrdiff_t) outgoing * channels;

                if (readPos < last)
                {
                    src += step;
                    ++readPos;
                }

                for (size_t c = 0; c < n; ++c)
                {
                    // The order matters. Subtracting sumOut while the leaving pixel is still in it
                    // lowers each weight from the centre back by one; adding sumIn once the new
                    // pixel is in it raises each weight ahead by one.
                    sum[c] -= sumOut[c];
                    sumOut[c] -= slot[c];
                    slot[c] = src[c];
                    sumIn[c] += src[c];
                    sum[c] += sumIn[c];
                }

                if (++stackPos >= div)
                    stackPos = 0;
                slot = stack.data() + (ptrdiff_t) stackPos * channels;

                // The next pixel becomes the centre, so it passes from the total ahead to the
                // total behind.
                for (size_t c = 0; c < n; ++c)
                {
                    sumOut[c] += slot[c];
                    sumIn[c] -= slot[c];
                }
            }
        }
    }

    template <int channels>
    void stackBlur (juce::Image& image, juce::Image::PixelFormat format, int radius)
    {
        jassert (image.isNull() || image.getFormat() == format);
        // An image in another format is left untouched, since the channel count fixes how many
        // bytes the passes handle per pixel.
        if (image.isNull() || image.getFormat() != format || radius < 1)
            return;

        // The tables have no entry past 254.
        radius = std::min (radius, maxBlurRadius);

        juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readWrite);
        jassert (bitmap.pixelStride == channels);

        std::vector<uint8_t> stack ((size_t) (2 * radius + 1) * channels);
        blurPass<channels> (bitmap.data, bitmap.width, bitmap.height, bitmap.pixelStride, bitmap.lineStride, radius, stack);
        // Swapping sizes and strides makes this pass run down the columns of the already blurred
        // rows.
        blurPass<channels> (bitmap.data, bitmap.height, bitmap.width, bitmap.lineStride, bitmap.pixelStride, radius, stack);
    }

    //==========================================================================
    // Halfway cases go to the even neighbour for pixel sizes, positions and
    // cache keys (the default floating-point rounding mode).
    int roundHalfEven (double v) { return (int) std::lrint (v); }

    // The blur spreads r pixels outwards, so this leaves a clear border beyond it; radius 52 gives
    // 110 on each side.
    int shadowPadding (int radius) { return std::max (2 * radius + 6, 6); }

    struct ShadowCacheKey
    {
        int width, height, cornerHundredths, blurRadius;
        juce::uint32 colour;

        // A value that changes the image must take part here, or two different shadows would share
        // one entry.
        bool operator< (const ShadowCacheKey& other) const
        {
            return std::tie (width, height, cornerHundredths, blurRadius, colour)
                 < std::tie (other.width, other.height, other.cornerHundredths, other.blurRadius, other.colour);
        }
    };

    // Blurred shadows, kept for every paint after the first. Message thread
    // only (painting), so no lock. Held as a framework-shutdown object so the
    // images go when the framework does, not at some later static teardown.
    class ShadowCache final : private juce::DeletedAtShutdown
    {
    public:
        ShadowCache() = default;
        // Clears the singleton's pointer, so that nobody is handed the deleted cache afterwards.
        ~ShadowCache() override { clearSingletonInstance(); }

        std::map<ShadowCacheKey, juce::Image> images;

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_INLINE (ShadowCache, false)
        JUCE_DECLARE_NON_COPYABLE (ShadowCache)
    };
}

void stackBlurSingleChannel (juce::Image& image, int radius) { stackBlur<1> (image, juce::Image::SingleChannel, radius); }
void stackBlurRGB (juce::Image& image, int radius)           { stackBlur<3> (image, juce::Image::RGB, radius); }
void stackBlurARGB (juce::Image& image, int radius)          { stackBlur<4> (image, juce::Image::ARGB, radius); }

juce::Image makeShadowImage (int width, int height, float cornerSize, juce::Colour colour, int radius)
{
    const int w = std::max (width, 1);
    const int h = std::max (height, 1);
    const int pad = shadowPadding (radius);

    juce::Image image (juce::Image::ARGB, w + 2 * pad, h + 2 * pad, true);

    {
        // The block ends the graphics context before the blur works on the same pixels directly.
        juce::Graphics g (image);
        g.setColour (colour);
        g.fillRoundedRectangle ((float) pad, (float) pad, (float) w, (float) h, cornerSize);
    }

    // Radius 0 keeps the sharp shape and radius 1 is blurred as 2; beyond 254 only the padding
    // keeps growing.
    if (image.getWidth() > 0 && image.getHeight() > 0 && radius > 0)
        stackBlurARGB (image, juce::jlimit (2, maxBlurRadius, radius));

    return image;
}

// Corner sizes are keyed in hundredths, so 12.001 and 12.004 share the image made for whichever
// came first. The returned reference survives later insertions, because a map does not move its
// entries, and ends with the cache.
const juce::Image& getCachedShadowImage (int width, int height, float cornerSize, juce::Colour colour, int radius)
{
    JUCE_ASSERT_MESSAGE_THREAD

    const ShadowCacheKey key { std::max (width, 1), std::max (height, 1),
                               roundHalfEven ((double) cornerSize * 100.0),
                               std::max (radius, 2), colour.getARGB() };

    auto& images = ShadowCache::getInstance()->images;
    auto found = images.find (key);

    if (found == images.end())
        found = images.emplace (key, makeShadowImage (key.width, key.height, cornerSize, colour, key.blurRadius)).first;

    return found->second;
}

size_t shadowCacheSize()
{
    // Asking for the size does not create the cache.
    if (auto* cache = ShadowCache::getInstanceWithoutCreating())
        return cache->images.size();
    return 0;
}

void drawPanelShadow (juce::Graphics& g, juce::Rectangle<float> bounds, float cornerSize,
                      juce::Colour colour, int radius, float spread, float offsetY)
{
    if (colour.getAlpha() == 0)
        return;

    // The spread counts on both sides: width 300 with spread 8 gives 316. A negative spread
    // shrinks the shape, but not below 1.
    const int sw = std::max (roundHalfEven (std::max ((double) bounds.getWidth()  + 2.0 * spread, 0.0)), 1);
    const int sh = std::max (roundHalfEven (std::max ((double) bounds.getHeight() + 2.0 * spread, 0.0)), 1);

    const auto& image = getCachedShadowImage (sw, sh, cornerSize, colour, radius);
    // The same lower limit of 2 as in the cache key; with another radius the padding would differ
    // from the image's and the shadow would land off its place.
    const int pad = shadowPadding (std::max (radius, 2));

    const int x0 = roundHalfEven ((double) bounds.getX() - spread);
    const int y0 = roundHalfEven ((double) bounds.getY() - spread + offsetY);

    if (! g.isClipEmpty())
        g.drawImageAt (image, x0 - pad, y0 - pad, true);
}

void drawGlossyPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const PanelStyle& style)
{
    const float x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    const float c = style.cornerSize;

    juce::Path outline;
    outline.addRoundedRectangle (x, y, w, h, c);

    juce::Graphics::ScopedSaveState saved (g);
    // Set before the shadows, so they show only inside the outline, where the fill is translucent.
    // It also trims the square corners of the highlight and shade rectangles.
    g.reduceClipRegion (outline);

    for (const auto* shadow : { &style.primaryShadow, &style.secondaryShadow })
        drawPanelShadow (g, bounds, c, shadow->colour, shadow->blurRadius, shadow->spread, shadow->offsetY);

    g.setGradientFill (juce::ColourGradient (style.fillTop, x, y, style.fillBottom, x, y + h, false));
    g.fillRoundedRectangle (bounds, c);

    const float left = x + 1.5f, top = y + 1.5f;
    // On panels under 3 pixels the inner size stops at 0 instead of going negative.
    const float bw = std::max (w - 3.0f, 0.0f);
    const float inner = std::max (h - 3.0f, 0.0f);
    const float midX = left + bw / 2.0f;

    // At h = 200 the highlight fades out from 1.5 to 93.5 below the panel's top and the shade
    // grows from 94.5 to 198.5. On very low panels both are limited to the inner height.
    const float hh = std::min (inner, 0.46f * h);
    g.setGradientFill (juce::ColourGradient (style.topHighlight, midX, top,
                                             style.topHighlight.withAlpha ((juce::uint8) 0), midX, top + hh, false));
    g.fillRect (juce::Rectangle<float> (left, top, bw, hh));

    const float hs = std::min (inner, 0.52f * h);
    const float yb = top + inner - hs;
    g.setGradientFill (juce::ColourGradient (style.bottomShade.withAlpha ((juce::uint8) 0), midX, yb,
                                             style.bottomShade, midX, yb + hs, false));
    g.fillRect (juce::Rectangle<float> (left, yb, bw, hs));

    g.setColour (style.border);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f),
                            c, style.borderThickness);
}

PanelStyle defaultPanelStyle()
{
    // The fill alphas, 0xDE and 0xD1, let what lies beneath show through. cornerSize and
    // borderThickness are not set here and keep what PanelStyle starts them with.
    PanelStyle s;
    s.primaryShadow = { juce::Colour (0x7A000000u), 52, 8.0f, 16.0f };
    s.secondaryShadow = { juce::Colour (0x3B000000u), 32, 4.0f, 5.0f };
    s.fillTop = juce::Colour (0xDE0F0F12u);
    s.fillBottom = juce::Colour (0xD1030305u);
    s.border = juce::Colour (0x33FFFFFFu);
    s.topHighlight = juce::Colour (0x1AFFFFFFu);
    s.bottomShade = juce::Colour (0x3D000000u);
    return s;
}

PanelStyle panelStyleFromBase (juce::Colour base)
{
    // withAlpha replaces the alpha instead of scaling it, so the alpha of base has no effect on
    // the style.
    PanelStyle s;
    s.primaryShadow = { juce::Colour (0x4C000000u), 36, 5.0f, 10.0f };
    s.secondaryShadow = { base.brighter (0.24f).withAlpha ((juce::uint8) 0x24), 24, 2.0f, 2.0f };
    s.fillTop = base.brighter (0.16f).withAlpha ((juce::uint8) 0xE6);
    s.fillBottom = base.darker (0.24f).withAlpha ((juce::uint8) 0xD6);
    s.border = juce::Colour (0x2EFFFFFFu);
    s.topHighlight = juce::Colour (0x08FFFFFFu);
    s.bottomShade = juce::Colour (0x2E000000u);
    return s;
}
