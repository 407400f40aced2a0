#include <gtest/gtest.h>

#include "tests/support/UiTestUtils.h"

// The picture path every widget test relies on: a component painted
// headless into an image, written as PNG where a person can look at it.
TEST (UiHarness, PaintsAComponentIntoAPng)
{
    struct Swatch : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff4c4c4c)); }
    } swatch;
    swatch.setSize (20, 10);

    auto image = QorUiTest::paintComponent (swatch, 2.0f);
    ASSERT_EQ (image.getWidth(), 40);
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xff4c4c4cu);

    auto file = QorUiTest::artefactDir ("harness").getChildFile ("swatch.png");
    EXPECT_TRUE (QorUiTest::writePng (image, file));
    EXPECT_GT (file.getSize(), 0);
}
