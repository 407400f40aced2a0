#include "tests/editor/EditorFixture.h"

#include "ui/Fonts.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The value a knob shows over itself while it turns: the knob's own display
// settings (two decimals, or whole numbers with a percent sign), the cut
// filters' "OFF" and whole hertz, in text that fits the knob at its value
// font. Hosts keep reading the parameters' own texts.
namespace
{
    struct KnobValues
    {
        const char* name;
        InteractiveSlider MorrowvaleQORAudioProcessorEditor::* knob;
        std::vector<std::pair<double, const char*>> values;  // value, text shown
    };

    using E = MorrowvaleQORAudioProcessorEditor;

    // Every knob of the window at the ends of its range and in between.
    const std::vector<KnobValues>& everyKnob()
    {
        static const std::vector<KnobValues> knobs {
            { "tube", &E::tubeMixKnob, { { 0.0, "0.00" }, { 20.0, "20.00" }, { 100.0, "100.00" } } },
            { "tape", &E::tapeMixKnob, { { 0.0, "0.00" }, { 78.7, "78.70" }, { 100.0, "100.00" } } },
            { "input", &E::inputGainKnob, { { -24.0, "-24.00" }, { -0.001, "0.00" }, { 24.0, "24.00" } } },
            { "tone", &E::toneTiltKnob, { { 0.0, "0%" }, { 37.4, "37%" }, { 100.0, "100%" } } },
            { "output", &E::outputGainKnob, { { -24.0, "-24.00" }, { 6.5, "6.50" }, { 24.0, "24.00" } } },
            { "hpf", &E::outLowCutKnob, { { 0.0, "OFF" }, { 120.0, "120" }, { 20000.0, "20000" } } },
            { "mix", &E::globalMixKnob, { { 0.0, "0%" }, { 55.5, "56%" }, { 100.0, "100%" } } },
            { "lpf", &E::outHighCutKnob, { { 10.0, "10" }, { 8000.0, "8000" }, { 20001.0, "OFF" } } },
            { "v3-amount", &E::analogAmountKnob, { { 0.0, "0.00" }, { 1.25, "1.25" }, { 5.0, "5.00" } } },
            { "trafo-drive", &E::trafoDriveKnob, { { 50.0, "50%" }, { 100.0, "100%" }, { 150.0, "150%" } } },
        };
        return knobs;
    }

    // The knob and a margin of 12 px around it, in the window.
    juce::Rectangle<int> knobArea (MorrowvaleQORAudioProcessorEditor& e, InteractiveSlider& knob)
    {
        return e.getLocalArea (knob.getParentComponent(), knob.getBounds()).expanded (12);
    }

    // A painted picture as RGB numbers, read once.
    struct KnobPicture
    {
        explicit KnobPicture (const juce::Image& image) : width (image.getWidth()), height (image.getHeight())
        {
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
            rgb.reserve ((size_t) (width * height * 3));
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const auto c = pixels.getPixelColour (x, y);
                    rgb.insert (rgb.end(), { (float) c.getRed(), (float) c.getGreen(), (float) c.getBlue() });
                }
        }

        const float* at (int x, int y) const { return rgb.data() + 3 * (y * width + x); }

        // Bilinear, for a picture turned about a point.
        void sample (double x, double y, float out[3]) const
        {
            const auto x0 = juce::jlimit (0, width - 2, (int) std::floor (x));
            const auto y0 = juce::jlimit (0, height - 2, (int) std::floor (y));
            const auto fx = (float) juce::jlimit (0.0, 1.0, x - x0), fy = (float) juce::jlimit (0.0, 1.0, y - y0);
            for (int c = 0; c < 3; ++c)
                out[c] = (at (x0, y0)[c] * (1 - fx) + at (x0 + 1, y0)[c] * fx) * (1 - fy)
                         + (at (x0, y0 + 1)[c] * (1 - fx) + at (x0 + 1, y0 + 1)[c] * fx) * fy;
        }

        int width, height;
        std::vector<float> rgb;
    };

    // The direction the knob's pointer shows, clockwise from straight up
    // on screen. The knob's face is the same all round but for its pointer:
    // the pointer is the direction whose spoke, from a third of the knob's
    // radius to three quarters, is furthest from the face's usual
    // brightness, be the pointer lighter or darker than the face.
    double pointerDirection (const KnobPicture& picture, double knobRadius)
    {
        const auto cx = picture.width / 2.0, cy = picture.height / 2.0;
        std::vector<double> spokes;
        for (int step = 0; step < 720; ++step)
        {
            const auto direction = juce::degreesToRadians (step * 0.5);
            double sum = 0.0;
            int samples = 0;
            for (auto r = 0.33 * knobRadius; r <= 0.75 * knobRadius; r += 0.5, ++samples)
            {
                float rgb[3];
                picture.sample (cx - 0.5 + r * std::sin (direction), cy - 0.5 - r * std::cos (direction), rgb);
                sum += 0.299 * rgb[0] + 0.587 * rgb[1] + 0.114 * rgb[2];
            }
            spokes.push_back (sum / samples);
        }

        auto sorted = spokes;
        std::nth_element (sorted.begin(), sorted.begin() + (long) sorted.size() / 2, sorted.end());
        const auto usual = sorted[sorted.size() / 2];
        size_t pointer = 0;
        for (size_t i = 1; i < spokes.size(); ++i)
            if (std::abs (spokes[i] - usual) > std::abs (spokes[pointer] - usual))
                pointer = i;
        return juce::degreesToRadians ((double) pointer * 0.5);
    }

    // Where a picture differs clearly from the same knob without its value
    // shown: the bounds of that ink, and the mean colour of its most
    // changed pixels (the glyphs' cores rather than their edges).
    struct Ink
    {
        juce::Rectangle<double> bounds;
        double colour[3] {};
    };

    Ink valueInk (const KnobPicture& without, const KnobPicture& with)
    {
        Ink ink;
        std::vector<float> change ((size_t) (with.width * with.height));
        float most = 0.0f;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x)
            {
                float d = 0.0f;
                for (int c = 0; c < 3; ++c)
                    d = std::max (d, std::abs (with.at (x, y)[c] - without.at (x, y)[c]));
                change[(size_t) (y * with.width + x)] = d;
                most = std::max (most, d);
            }

        int left = with.width, right = -1, top = with.height, bottom = -1, cores = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x)
            {
                const auto d = change[(size_t) (y * with.width + x)];
                if (d <= 48.0f)
                    continue;
                left = std::min (left, x), right = std::max (right, x);
                top = std::min (top, y), bottom = std::max (bottom, y);
                if (d >= 0.75f * most)
                {
                    ++cores;
                    for (int c = 0; c < 3; ++c)
                        ink.colour[c] += with.at (x, y)[c];
                }
            }

        if (right < 0)
            return ink;
        ink.bounds = { (double) left, (double) top, (double) (right - left + 1), (double) (bottom - top + 1) };
        for (auto& c : ink.colour)
            c /= juce::jmax (1, cores);
        return ink;
    }
}

TEST_F (EditorFixture, KnobsShowTheirValuesInTextThatFitsTheKnob)
{
    auto& e = open();

    for (const auto& k : everyKnob())
    {
        auto& knob = e.*(k.knob);
        const auto font = knob.valueFontForKnobType();

        for (const auto& [value, text] : k.values)
        {
            SCOPED_TRACE (juce::String (k.name) + " at " + juce::String (value));
            knob.setValue (value, juce::sendNotificationSync);
            ASSERT_NEAR (knob.getValue(), value, 1.0e-3);

            EXPECT_EQ (knob.getOverlayText(), juce::String (text));
            EXPECT_LE (textWidth (knob.getOverlayText(), font), knob.getWidth());
        }
    }

    // What hosts read stays the parameters' own text.
    setReal (ParamIds::tubeMix, 20.0f);
    EXPECT_EQ (param (ParamIds::tubeMix).getCurrentValueAsText(), "20.0000000");
    setReal (ParamIds::outLowCutFreq, 0.0f);
    EXPECT_EQ (param (ParamIds::outLowCutFreq).getCurrentValueAsText(), "OFF");
}

// A value set by the host shows in the knob's form too.
TEST_F (EditorFixture, KnobFollowingTheHostShowsItsOwnText)
{
    auto& e = open();
    setReal (ParamIds::inputGain, -7.25f);
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return std::abs (e.inputGainKnob.getValue() + 7.25) < 1.0e-4; }));
    EXPECT_EQ (e.inputGainKnob.getOverlayText(), "-7.25");
}

// Pictures of every knob showing values, at 1x and 2x, in
// artefacts/knob-values/: one strip per knob with its values side by side.
// Each picture is measured against the same knob painted without its value:
// the pointer has turned by the value's share of the knob's travel, and the
// text sits in the middle of the knob, in the knob's text colour, about as
// wide as the value's text set in the knob's font.
TEST_F (EditorFixture, PaintsEveryKnobShowingItsValues)
{
    auto& e = open();
    e.sidePanelButton.triggerClick();
    ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return still (e) && e.sidePanel.isVisible(); }));

    for (const auto& k : everyKnob())
    {
        SCOPED_TRACE (k.name);
        auto& knob = e.*(k.knob);
        const bool advanced = knob.getParentComponent() == &e.advancedPanel;
        if (advanced != e.advancedPanel.isVisible())
        {
            e.toggleAdvancedPanel();
            ASSERT_TRUE (QorUiTest::pumpUntil ([&] { return still (e); }));
        }

        // A fresh window shows no value until the knob is touched: these are
        // the knob alone.
        ASSERT_EQ (knob.getOverlayAlpha(), 0.0f);
        std::vector<KnobPicture> plain[2];
        for (const auto& [value, text] : k.values)
        {
            knob.setValue (value, juce::sendNotificationSync);
            plain[0].emplace_back (e.createComponentSnapshot (knobArea (e, knob), true, 1.0f));
            plain[1].emplace_back (e.createComponentSnapshot (knobArea (e, knob), true, 2.0f));
        }

        // The pointer turns with the value (measured at 1x).
        const auto rotary = knob.getRotaryParameters();
        const auto travel = (double) (rotary.endAngleRadians - rotary.startAngleRadians);
        const auto firstShare = knob.valueToProportionOfLength (k.values.front().first);
        const auto radius = 0.5 * std::min (knob.getWidth(), knob.getHeight());
        for (size_t i = 1; i < k.values.size(); ++i)
        {
            const auto expected = (knob.valueToProportionOfLength (k.values[i].first) - firstShare) * travel;
            const auto measured = pointerDirection (plain[0][i], radius) - pointerDirection (plain[0][0], radius);
            const auto off = std::remainder (juce::radiansToDegrees (measured - expected), 360.0);
            EXPECT_LT (std::abs (off), 4.0) << "pointer at " << k.values[i].first << " turned "
                                            << juce::radiansToDegrees (measured) << " degrees, not " << juce::radiansToDegrees (expected);
        }

        for (int s = 0; s < 2; ++s)
        {
            const auto scale = (float) (s + 1);
            std::vector<juce::Image> shots;
            for (size_t i = 0; i < k.values.size(); ++i)
            {
                const auto& [value, text] = k.values[i];
                SCOPED_TRACE (juce::String (text) + " at " + juce::String (scale) + "x");
                knob.setValue (value, juce::sendNotificationSync);
                knob.restartValueOverlay();
                shots.push_back (e.createComponentSnapshot (knobArea (e, knob), true, scale));

                const auto ink = valueInk (plain[s][i], KnobPicture (shots.back()));
                ASSERT_FALSE (ink.bounds.isEmpty()) << "no value text";
                const auto centre = juce::Point<double> (12.0 + knob.getWidth() / 2.0, 12.0 + knob.getHeight() / 2.0) * (double) scale;
                const auto font = knob.valueFontForKnobType();
                EXPECT_NEAR (ink.bounds.getCentreX(), centre.x, 1.5 * scale + 1.0);
                EXPECT_NEAR (ink.bounds.getCentreY(), centre.y, 0.25 * font.getHeight() * scale);
                const auto setWidth = textWidth (text, font) * (double) scale;
                EXPECT_GE (ink.bounds.getWidth(), 0.7 * setWidth);
                EXPECT_LE (ink.bounds.getWidth(), setWidth + 2.0 * scale);
                EXPECT_LE (ink.bounds.getWidth(), knob.getWidth() * (double) scale);
                const auto colour = knob.findColour (juce::Slider::textBoxTextColourId);
                EXPECT_NEAR (ink.colour[0], colour.getRed(), 48.0);
                EXPECT_NEAR (ink.colour[1], colour.getGreen(), 48.0);
                EXPECT_NEAR (ink.colour[2], colour.getBlue(), 48.0);
            }

            juce::Image strip (juce::Image::ARGB, shots.front().getWidth() * (int) shots.size(), shots.front().getHeight(), true);
            {
                juce::Graphics g (strip);
                for (size_t i = 0; i < shots.size(); ++i)
                    g.drawImageAt (shots[i], (int) i * shots.front().getWidth(), 0);
            }
            const auto file = QorUiTest::artefactDir ("knob-values")
                                  .getChildFile (juce::String (k.name) + "@" + juce::String ((int) scale) + "x.png");
            EXPECT_TRUE (QorUiTest::writePng (strip, file)) << file.getFullPathName();
        }
    }
}
