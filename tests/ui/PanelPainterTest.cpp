/*
 * Checks panel drawing from the bottom up: the stack blur, the shadow image made with it, the
 * cache of those images, their placement, and the whole glossy panel with its styles. The blur is
 * compared byte for byte with a slow direct convolution built from normFor and referencePass,
 * which noiseImage feeds with repeatable input. The later tests compare drawn canvases, look at
 * chosen pixels, or use countPaintedOutside to show that nothing leaks past an outline. The shadow
 * cache outlives a single test, so its size is checked only relative to a starting count.
 */
#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"
#include "ui/PanelPainter.h"

#include <vector>

namespace
{
    // StackBlur is a triangular-weighted mean over 2r + 1 pixels with the edge
    // pixels repeated, normalised by the multiply-and-shift of its tables
    // after each pass. The reference convolves directly, pass by pass, with
    // the multiplier and shift computed from their definition.
    struct Norm { uint64_t mul; unsigned shift; };

    // The weights 1, 2, ... r + 1, ... 2, 1 add up to (r + 1) squared. Dividing by that sum is
    // replaced by a multiplication and a right shift. For r = 2 the sum is 9, the shift 12 and the
    // multiplier 4096 / 9 rounded up, 456.
    Norm normFor (int r)
    {
        const uint64_t weights = (uint64_t) (r + 1) * (uint64_t) (r + 1);
        unsigned s = 0;
        // Stops at the first power of two strictly above 256 * weights, which keeps the multiplier
        // between 257 and 512. For r = 1, 2^10 equals 256 * 4 and is passed over, so the shift is
        // 11 and the multiplier 512.
        while ((uint64_t (1) << s) <= 256 * weights)
            ++s;
        // Rounding up keeps flat areas unchanged. With r = 2 and all pixels 255 the sum is 2295:
        // 2295 * 456 >> 12 is 255, while a multiplier of 455 would give 254.
        return { ((uint64_t (1) << s) + weights - 1) / weights, s };
    }

    using Plane = std::vector<uint8_t>; // width * height * channels, rows packed

    // Blurs along one axis only, reading from in and writing to a separate plane, so a pixel never
    // sees neighbours that are already blurred.
    Plane referencePass (const Plane& in, int w, int h, int channels, int r, bool horizontal)
    {
        Plane out (in.size());
        const auto n = normFor (r);
        const int length = horizontal ? w : h;

        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c)
                {
                    uint64_t sum = 0;
                    for (int k = -r; k <= r; ++k)
                    {
                        // Positions beyond either end use the edge pixel, so the weights add up to
                        // the same total everywhere, even when the window is far wider than the
                        // image.
                        const int at = juce::jlimit (0, length - 1, (horizontal ? x : y) + k);
                        const int px = horizontal ? at : x, py = horizontal ? y : at;
                        // For r = 2 the weights for k = -2..2 are 1, 2, 3, 2, 1.
                        sum += (uint64_t) (r + 1 - std::abs (k)) * in[(size_t) ((py * w + px) * channels + c)];
                    }
                    // The shift drops the fraction after each pass. The blur under test must
                    // truncate at the same points to match exactly.
                    out[(size_t) ((y * w + x) * channels + c)] = (uint8_t) ((sum * n.mul) >> n.shift);
                }

        return out;
    }

    // Copies the stored bytes into a packed plane, leaving out any padding between pixels or rows.
    // For ARGB these are the premultiplied bytes as they lie in memory, not the values getPixelAt
    // returns.
    Plane readPlane (const juce::Image& image, int channels)
    {
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        Plane p;
        for (int y = 0; y < data.height; ++y)
            for (int x = 0; x < data.width; ++x)
                for (int c = 0; c < channels; ++c)
                    p.push_back (data.getPixelPointer (x, y)[c]);
        return p;
    }

    // The same seed gives the same bytes on each run, so a failure can be repeated. ARGB noise may
    // hold colour bytes larger than the alpha, which premultiplied pixels would not have, so
    // compare it as raw bytes and not as colours.
    juce::Image noiseImage (juce::Image::PixelFormat format, int w, int h, int seed)
    {
        juce::Image image (format, w, h, false);
        juce::Random random (seed);
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
        // Each byte of a pixel is written, up to the pixel stride, because the image was created
        // without being cleared.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < data.pixelStride; ++c)
                    data.getPixelPointer (x, y)[c] = (uint8_t) random.nextInt (256);
        return image;
    }

    // Pixels whose centre lies more than `margin` outside the path must be
    // untouched (transparent) on a transparent canvas.
    int countPaintedOutside (const juce::Image& canvas, const juce::Path& outline, float margin)
    {
        int painted = 0;
        for (int y = 0; y < canvas.getHeight(); ++y)
            for (int x = 0; x < canvas.getWidth(); ++x)
            {
                const juce::Point<float> centre ((float) x + 0.5f, (float) y + 0.5f);
                // Pixels without alpha and those with their centre inside the path are skipped
                // before the slower nearest-point search.
                if (canvas.getPixelAt (x, y).getAlpha() == 0 || outline.contains (centre))
                    continue;
                juce::Point<float> nearest;
                outline.getNearestPoint (centre, nearest);
                // An empty path has no nearest point, so with one each painted pixel counts. For
                // other paths the margin lets the partly covered pixels along the edge pass.
                if (outline.isEmpty() || nearest.getDistanceFrom (centre) > margin)
                    ++painted;
            }
        return painted;
    }
}

TEST (StackBlur, MatchesADirectConvolutionExactlyInEveryFormat)
{
    // Ties each pixel format to its blur function and to the number of bytes per pixel that are
    // compared.
    struct Format { juce::Image::PixelFormat format; int channels; void (*blur) (juce::Image&, int); const char* name; };
    const Format formats[] = { { juce::Image::SingleChannel, 1, stackBlurSingleChannel, "single channel" },
                               { juce::Image::RGB,           3, stackBlurRGB,           "RGB" },
                               { juce::Image::ARGB,          4, stackBlurARGB,          "ARGB" } };

    // Sizes from a single pixel up, narrower and wider than the stack, and
    // radii from the smallest to the largest the tables hold.
    struct Case { int w, h, radius; };
    // With radius 254 the window spans 509 pixels, so in the 1 x 1, 3 x 260 and 300 x 2 cases it
    // reaches past the image on both sides at once, where the repeated edge pixels matter most.
    const Case cases[] = { { 1, 1, 2 }, { 1, 1, 254 }, { 1, 7, 3 }, { 9, 1, 4 }, { 2, 3, 1 },
                           { 5, 4, 2 }, { 17, 11, 3 }, { 6, 40, 9 }, { 64, 3, 31 },
                           { 23, 29, 52 }, { 3, 260, 254 }, { 300, 2, 254 } };

    for (const auto& f : formats)
        for (const auto& c : cases)
        {
            // The seed is built from the case: 17 x 11 with radius 3 gives 17113.
            auto image = noiseImage (f.format, c.w, c.h, c.w * 1000 + c.h * 10 + c.radius);
            ASSERT_EQ (image.getFormat(), f.format);

            // The input has to be read before f.blur runs, since the blur works in place.
            auto expected = readPlane (image, f.channels);
            // Horizontal comes before vertical. Each pass truncates, so the other order could
            // change some bytes.
            expected = referencePass (expected, c.w, c.h, f.channels, c.radius, true);
            expected = referencePass (expected, c.w, c.h, f.channels, c.radius, false);

            f.blur (image, c.radius);
            EXPECT_EQ (readPlane (image, f.channels), expected)
                << f.name << ", " << c.w << " x " << c.h << ", radius " << c.radius;
        }
}

TEST (StackBlur, RadiusOutsideTheTablesIsLimited)
{
    // Nothing below 1; the largest table entry above 254.
    auto original = noiseImage (juce::Image::ARGB, 12, 9, 5);

    for (int radius : { 0, -3 })
    {
        // createCopy is needed because plain juce::Image copies share their pixels, and blurring
        // one would change the original too.
        auto image = original.createCopy();
        stackBlurARGB (image, radius);
        EXPECT_EQ (readPlane (image, 4), readPlane (original, 4)) << radius;
    }

    auto big = original.createCopy(), largest = original.createCopy();
    stackBlurARGB (big, 300);
    stackBlurARGB (largest, 254);
    EXPECT_EQ (readPlane (big, 4), readPlane (largest, 4));
}

TEST (StackBlur, RefusesAnImageOfAnotherFormat)
{
    // A mismatch of format must leave the image as it was. Both calls act on the same image, so
    // the single check at the end covers them together.
    auto image = noiseImage (juce::Image::RGB, 8, 8, 3);
    const auto before = readPlane (image, 3);
    stackBlurARGB (image, 4);
    stackBlurSingleChannel (image, 4);
    EXPECT_EQ (readPlane (image, 3), before);
}

TEST (ShadowImage, IsThePaddedRoundedShapeBlurred)
{
    // 240 x 288 panel, spread 8, radius 52: the shape is 256 x 304 and the
    // pad 2 * 52 + 6 = 110 on every side.
    const auto colour = juce::Colour (0x7A000000u);
    auto image = makeShadowImage (256, 304, 18.0f, colour, 52);
    ASSERT_EQ (image.getFormat(), juce::Image::ARGB);
    // The pad of 110 appears on the left and the right, which adds 220 to the width; the height
    // grows in the same way.
    EXPECT_EQ (image.getWidth(), 256 + 220);
    EXPECT_EQ (image.getHeight(), 304 + 220);

    // Fully inside the shape the blur keeps the colour; at the image border
    // it has died away; it is symmetric left to right.
    EXPECT_EQ (image.getPixelAt (image.getWidth() / 2, image.getHeight() / 2).getAlpha(), 0x7A);
    // The corner lies 110 pixels from the shape in each direction, beyond the 52 that the blur
    // reaches.
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, image.getHeight() / 2).getAlpha(), 0);
    // Columns 110 and 476 - 111 = 365 are the first and last of the 256-wide shape. Row 262 is 110
    // + 304 / 2, halfway down, so the rounded corners have no influence.
    EXPECT_EQ (image.getPixelAt (110, 262).getAlpha(), image.getPixelAt (image.getWidth() - 111, 262).getAlpha());
    const auto edge = image.getPixelAt (110, 262).getAlpha();
    // At the edge about half of the blur window lies inside the shape, so the alpha should be near
    // 61, half of 122. The limits are 30 and 91.
    EXPECT_GT (edge, 0x7A / 4);
    EXPECT_LT (edge, 0x7A * 3 / 4);

    // Degenerate shapes still give an image of one pixel plus padding.
    auto empty = makeShadowImage (0, -5, 18.0f, colour, 2);
    // Width 0 and height -5 both count as 1, and radius 2 gives a pad of 2 * 2 + 6 = 10 on every
    // side, hence 21 x 21.
    EXPECT_EQ (empty.getWidth(), 1 + 20);
    EXPECT_EQ (empty.getHeight(), 1 + 20);
}

TEST (ShadowCache, SharesEntriesByRoundedKeyAndMakesNoneForEmptyShadows)
{
    const auto colour = juce::Colour (0x3B000000u);
    // Other tests in the same process may already have filled the cache, so only growth from here
    // is checked. The keys used below must not be requested by another test, or the counts would
    // fall short.
    const auto sizeBefore = shadowCacheSize();

    // These references are read again after further entries are added, so the test relies on the
    // cache keeping its images in place as it grows.
    const auto& a = getCachedShadowImage (123, 45, 12.0f, colour, 32);
    const auto& b = getCachedShadowImage (123, 45, 12.004f, colour, 32);
    // Equal pixel data pointers show that both calls return the same image and not merely two that
    // look alike.
    EXPECT_EQ (a.getPixelData(), b.getPixelData()) << "12.004 rounds to the same hundredth as 12";
    EXPECT_EQ (shadowCacheSize(), sizeBefore + 1);

    const auto& c = getCachedShadowImage (123, 45, 12.006f, colour, 32);
    // 12.006 rounds to 12.01 and so gets an entry of its own.
    EXPECT_NE (c.getPixelData(), a.getPixelData());
    EXPECT_EQ (shadowCacheSize(), sizeBefore + 2);

    // Radius 0 and 1 are kept as 2; 300 is padded for 300 but blurred with 254.
    const auto& r0 = getCachedShadowImage (10, 10, 4.0f, colour, 0);
    const auto& r1 = getCachedShadowImage (10, 10, 4.0f, colour, 1);
    const auto& r2 = getCachedShadowImage (10, 10, 4.0f, colour, 2);
    EXPECT_EQ (r0.getPixelData(), r2.getPixelData());
    EXPECT_EQ (r1.getPixelData(), r2.getPixelData());
    // Radius 2 pads by 10 on each side, giving a width of 30.
    EXPECT_EQ (r2.getWidth(), 10 + 2 * 10);
    const auto& r300 = getCachedShadowImage (10, 10, 4.0f, colour, 300);
    // The pad follows the requested radius: 2 * 300 + 6 = 606 on each side, giving a width of
    // 1222.
    EXPECT_EQ (r300.getWidth(), 10 + 2 * 606);
    // Two entries come from the corner sizes 12.00 and 12.01, one is shared by radii 0, 1 and 2,
    // and one is for radius 300.
    EXPECT_EQ (shadowCacheSize(), sizeBefore + 4);

    // A shadow without alpha neither draws nor caches anything.
    juce::Image canvas (juce::Image::ARGB, 200, 200, true);
    {
        juce::Graphics g (canvas);
        // With a spread of 4 the shape would be 105 x 69 and radius 32, a key not used above, so a
        // wrongly cached entry would show in the count.
        drawPanelShadow (g, { 20.0f, 20.0f, 97.0f, 61.0f }, 12.0f, colour.withAlpha ((juce::uint8) 0), 32, 4.0f, 5.0f);
    }
    EXPECT_EQ (shadowCacheSize(), sizeBefore + 4);
    // With an empty outline this counts every painted pixel on the canvas.
    EXPECT_EQ (countPaintedOutside (canvas, {}, 0.0f), 0);
}

TEST (PanelShadow, IsPlacedFromTheRoundedSpreadShape)
{
    // 240 x 288 panel at (30.5, 20): its primary shadow is the cached
    // 476 x 524 image drawn at (30.5 - 8 rounded to even, 20 - 8 + 16) - 110.
    const juce::Rectangle<float> panel (30.5f, 20.0f, 240.0f, 288.0f);
    const auto colour = juce::Colour (0x7A000000u);

    // The shadow starts at (-88, -82), so its top left part is cut off, but it ends at 388 across
    // and 442 down. Its right and bottom borders therefore fit on the 400 x 450 canvas.
    juce::Image drawn (juce::Image::ARGB, 400, 450, true), expected (juce::Image::ARGB, 400, 450, true);
    {
        juce::Graphics g (drawn);
        drawPanelShadow (g, panel, 18.0f, colour, 52, 8.0f, 16.0f);
    }
    {
        const auto& image = getCachedShadowImage (256, 304, 18.0f, colour, 52);
        // Confirms the padded size that the offset of 110 below depends on: 256 + 220 by 304 +
        // 220.
        ASSERT_EQ (image.getWidth(), 476);
        ASSERT_EQ (image.getHeight(), 524);
        juce::Graphics g (expected);
        // The last argument makes the image's alpha a mask for the current brush. A new Graphics
        // paints in opaque black, so this gives the right picture only because the shadow colour
        // is black too.
        g.drawImageAt (image, 22 - 110, 28 - 110, true);
    }

    EXPECT_EQ (readPlane (drawn, 4), readPlane (expected, 4));
}

TEST (GlossyPanel, PaintsNothingOutsideItsOutline)
{
    struct Case { juce::Rectangle<float> bounds; float corner; };
    // Besides a plain panel the cases cover fractional bounds, a panel only 2 pixels high with a
    // corner size of 12, and one with no area.
    const Case cases[] = { { { 40.0f, 30.0f, 240.0f, 160.0f }, 12.0f },
                           { { 20.25f, 10.5f, 120.5f, 60.75f }, 18.0f },
                           { { 50.0f, 50.0f, 30.0f, 2.0f }, 12.0f },
                           { { 50.0f, 50.0f, 0.0f, 0.0f }, 12.0f } };

    // Both styles have blurred shadows that would reach well beyond the panel, so a count of zero
    // also shows that the shadows are clipped to the outline.
    for (auto style : { defaultPanelStyle(), panelStyleFromBase (juce::Colour (0xFF4C4C4Cu)) })
        for (const auto& c : cases)
        {
            // The style must use the corner size of the outline built below, or the two shapes
            // would differ at the corners.
            style.cornerSize = c.corner;
            juce::Image canvas (juce::Image::ARGB, 340, 240, true);
            {
                juce::Graphics g (canvas);
                drawGlossyPanel (g, c.bounds, style);
            }

            juce::Path outline;
            outline.addRoundedRectangle (c.bounds.getX(), c.bounds.getY(), c.bounds.getWidth(), c.bounds.getHeight(), c.corner);
            EXPECT_EQ (countPaintedOutside (canvas, outline, 1.0f), 0) << c.bounds.toString();
        }
}

TEST (GlossyPanel, ShadowsAreBlackCoverageSeenThroughTheOutline)
{
    // Only the default style's shadows, on a transparent canvas: every pixel
    // is black, no stronger than both layers together, and the primary
    // layer's blurred edge is strongest at the bottom (it hangs 16 px lower).
    auto style = defaultPanelStyle();
    // A default Colour is fully transparent, so the fills, border and edge shading add nothing and
    // only the two shadows remain.
    style.fillTop = style.fillBottom = style.border = style.topHighlight = style.bottomShade = {};
    style.cornerSize = 12.0f;

    const juce::Rectangle<float> bounds (30.0f, 30.0f, 200.0f, 140.0f);
    juce::Image canvas (juce::Image::ARGB, 260, 200, true);
    {
        juce::Graphics g (canvas);
        drawGlossyPanel (g, bounds, style);
    }

    // The alpha of one layer over the other: 255 - (133 * 196) / 255 = 255 - 102 = 153. The checks
    // below allow one step either way for rounding.
    const int strongest = 255 - ((255 - 0x7A) * (255 - 0x3B)) / 255;
    int blackPixels = 0;
    for (int y = 0; y < canvas.getHeight(); ++y)
        for (int x = 0; x < canvas.getWidth(); ++x)
        {
            const auto p = canvas.getPixelAt (x, y);
            ASSERT_EQ (p.getRed() | p.getGreen() | p.getBlue(), 0) << x << ", " << y;
            ASSERT_LE (p.getAlpha(), strongest + 1) << x << ", " << y;
            blackPixels += p.getAlpha() > 0 ? 1 : 0;
        }
    // Half of the panel's 28000 pixels must be painted, so an empty canvas cannot pass the limits
    // above.
    EXPECT_GT (blackPixels, 200 * 140 / 2);

    // Both rows lie equally deep inside the panel, which covers rows 30 to 169. The primary shape
    // runs from 30 - 8 + 16 = 38 to 170 + 8 + 16 = 194, so row 32 is above it while row 167 is
    // well inside.
    const auto top = canvas.getPixelAt (130, 32).getAlpha();
    const auto bottom = canvas.getPixelAt (130, 167).getAlpha();
    EXPECT_GT (bottom, top);
    // Row 100 is 62 pixels below the top of the primary shape and 69 below that of the secondary
    // one, more than their radii of 52 and 32, so neither is weakened by its blurred edge.
    EXPECT_GE (canvas.getPixelAt (130, 100).getAlpha(), strongest - 1) << "full coverage in the middle";

    juce::Path outline;
    outline.addRoundedRectangle (bounds, 12.0f);
    EXPECT_EQ (countPaintedOutside (canvas, outline, 1.0f), 0);
}

TEST (PanelStyles, CarryTheirValues)
{
    const auto hex = [] (juce::Colour c) { return c.getARGB(); };

    // A default-constructed style has sizes and offsets but only transparent colours.
    const PanelStyle plain;
    EXPECT_EQ (hex (plain.primaryShadow.colour), 0u);
    EXPECT_EQ (plain.primaryShadow.blurRadius, 52);
    EXPECT_EQ (plain.primaryShadow.spread, 8.0f);
    EXPECT_EQ (plain.primaryShadow.offsetY, 16.0f);
    EXPECT_EQ (plain.secondaryShadow.blurRadius, 28);
    EXPECT_EQ (plain.secondaryShadow.spread, 2.0f);
    EXPECT_EQ (plain.secondaryShadow.offsetY, 3.0f);
    // The OR is zero only if all five colours are zero, alpha included.
    EXPECT_EQ (hex (plain.fillTop) | hex (plain.fillBottom) | hex (plain.border) | hex (plain.topHighlight) | hex (plain.bottomShade), 0u);
    EXPECT_EQ (plain.cornerSize, 18.0f);
    EXPECT_EQ (plain.borderThickness, 1.0f);

    // The rows below fill this by position, so the order of these fields must stay in step with
    // the table.
    struct Expected
    {
        PanelStyle style;
        juce::uint32 primary; int primaryRadius; float primarySpread, primaryOffset;
        juce::uint32 secondary; int secondaryRadius; float secondarySpread, secondaryOffset;
        juce::uint32 fillTop, fillBottom, border, topHighlight, bottomShade;
    };
    // The base 4C4C4C gives a lighter top fill, 646464, a darker bottom fill, 3D3D3D, and a grey
    // secondary shadow instead of a black one. The last two rows differ only in the alpha of the
    // base.
    const Expected table[] = {
        { defaultPanelStyle(), 0x7A000000, 52, 8, 16, 0x3B000000, 32, 4, 5, 0xDE0F0F12, 0xD1030305, 0x33FFFFFF, 0x1AFFFFFF, 0x3D000000 },
        { panelStyleFromBase (juce::Colour::fromString ("FF4C4C4C")),
                               0x4C000000, 36, 5, 10, 0x246E6E6E, 24, 2, 2, 0xE6646464, 0xD63D3D3D, 0x2EFFFFFF, 0x08FFFFFF, 0x2E000000 },
        // The base's own alpha does not count.
        { panelStyleFromBase (juce::Colour::fromString ("104C4C4C")),
                               0x4C000000, 36, 5, 10, 0x246E6E6E, 24, 2, 2, 0xE6646464, 0xD63D3D3D, 0x2EFFFFFF, 0x08FFFFFF, 0x2E000000 },
    };

    for (const auto& e : table)
    {
        const auto& s = e.style;
        EXPECT_EQ (hex (s.primaryShadow.colour), e.primary);
        EXPECT_EQ (s.primaryShadow.blurRadius, e.primaryRadius);
        EXPECT_EQ (s.primaryShadow.spread, e.primarySpread);
        EXPECT_EQ (s.primaryShadow.offsetY, e.primaryOffset);
        EXPECT_EQ (hex (s.secondaryShadow.colour), e.secondary);
        EXPECT_EQ (s.secondaryShadow.blurRadius, e.secondaryRadius);
        EXPECT_EQ (s.secondaryShadow.spread, e.secondarySpread);
        EXPECT_EQ (s.secondaryShadow.offsetY, e.secondaryOffset);
        EXPECT_EQ (hex (s.fillTop), e.fillTop);
        EXPECT_EQ (hex (s.fillBottom), e.fillBottom);
        EXPECT_EQ (hex (s.border), e.border);
        EXPECT_EQ (hex (s.topHighlight), e.topHighlight);
        EXPECT_EQ (hex (s.bottomShade), e.bottomShade);
        // Neither way of making a style changes the default corner size or border thickness, so
        // these two are not in the table.
        EXPECT_EQ (s.cornerSize, 18.0f);
        EXPECT_EQ (s.borderThickness, 1.0f);
    }
}
