#include "gui/browsers/ModulationSlider.h"
#include "gui/dialogs/DialogTestSupport.h"
#include <gtest/gtest.h>

namespace
{
const juce::Colour liveBar (0xFFA90000);

juce::Image draw (ModulationSlider& s) { return s.createComponentSnapshot (s.getLocalBounds(), true, 1.0f); }

// First and last column of the live bar's colour on one pixel row, or {-1, -1}.
std::pair<int, int> redSpan (const juce::Image& image, int y)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y).getARGB() == liveBar.getARGB())
        {
            if (first < 0)
                first = x;
            last = x;
        }
    return { first, last };
}
} // namespace

TEST (ModulationSlider, ScaleMapsMinusOneToPlusOneBetweenThumbHalves)
{
    ModulationSlider s;
    s.setSize (642, 30);
    EXPECT_EQ (s.getValue(), 0.0);
    EXPECT_EQ (s.getMinimum(), -1.0);
    EXPECT_EQ (s.getMaximum(), 1.0);
    EXPECT_EQ (s.getInterval(), 0.0001);
    EXPECT_EQ (s.getTextBoxWidth(), 0);
    EXPECT_FLOAT_EQ (s.getPositionOfValue (-1.0), 8.0f);
    EXPECT_FLOAT_EQ (s.getPositionOfValue (1.0), 634.0f);
    EXPECT_FLOAT_EQ (s.getPositionOfValue (0.0), 321.0f);
    // Values from the program are snapped to the grid of 0.0001.
    s.setValue (0.33333, juce::dontSendNotification);
    EXPECT_NEAR (s.getValue(), 0.3333, 1.0e-9);
}

TEST (ModulationSlider, LiveBarIsAmountTimesSourceValueFromTheCentre)
{
    // W 642: centre 321, track 626 long; the bar lies 10 below the centre line,
    // under the centre tick (320..322) and the thumb.
    struct Case
    {
        double value;
        float live;
        int first, last;
    };
    const Case cases[] = {
        { 1.0, 1.0f, 323, 632 }, // to W - 8, the right end of the scale
        { -0.5, 1.0f, 166, 319 }, // to the left, a quarter of the track
        { -1.0, -0.25f, 323, 398 }, // both negative: to the right
        { 0.5, 0.0f, -1, -1 }, // a resting source: no bar
        { 0.0, 1.0f, -1, -1 }, // no amount: no bar
    };
    for (const auto& c : cases)
    {
        ModulationSlider s;
        s.setSize (642, 30);
        s.setValue (c.value, juce::dontSendNotification);
        s.setLiveValue (c.live);
        const auto span = redSpan (draw (s), 25);
        EXPECT_NEAR (span.first, c.first, 1) << c.value << " x " << c.live;
        EXPECT_NEAR (span.second, c.last, 1) << c.value << " x " << c.live;
    }
}

TEST (ModulationSlider, ThumbIsAWhiteWedgeOverTheValue)
{
    ModulationSlider s;
    s.setSize (642, 30);
    for (const double value : { -1.0, 0.0, 0.5 })
    {
        s.setValue (value, juce::dontSendNotification);
        const auto image = draw (s);
        const int x = juce::roundToInt (s.getPositionOfValue (value));
        EXPECT_EQ (image.getPixelAt (x, 18).getARGB(), 0xFFFFFFFFu) << value; // inside the wedge
        EXPECT_EQ (image.getPixelAt (x + 5, 25).getARGB() == 0xFFFFFFFFu, false) << value; // narrowing to its tip
    }
    // The track and the ticks are black: the track runs from x 6 at y 27..29.
    const auto image = draw (s);
    EXPECT_EQ (image.getPixelAt (100, 28).getARGB(), 0xFF000000u);
    EXPECT_EQ (image.getPixelAt (6, 15).getARGB(), 0xFF000000u); // the -1.0 tick
    dialogtest::saveImage (image, "ModulationSlider");
}
