/*
 * Draws a slider from -1 to 1 with a labelled scale, a wedge as thumb and a bar for the product of
 * amount and live source value. resized measures the labels and works out the track, and the
 * nested look-and-feel reads those numbers at each paint, so scale and thumb agree only if both
 * use the same thumb width. The look belongs to the slider it draws.
 */
#include "gui/browsers/ModulationSlider.h"
#include "gui/widgets/InterfaceFonts.h"
#include <cmath>

namespace
{
// In the order of Label. "-0" and "+0" are not drawn: only their widths are used, to place the
// half labels.
const char* const labelTexts[] = { "-1.0", "-0.5", "-0", "0.0", "+0", "+0.5", "+1.0" };
const juce::Colour liveBarColour (0xFFA90000);
} // namespace

ModulationSlider::ModulationSlider() : font (InterfaceFonts::text())
{
    setSliderStyle (juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (-1.0, 1.0, 0.0001);
    setValue (0.0, juce::dontSendNotification);
    setLookAndFeel (&ownLookAndFeel);
}

// The look is a member and dies before the base class, which must not be left pointing to it.
ModulationSlider::~ModulationSlider() { setLookAndFeel (nullptr); }

void ModulationSlider::setLiveValue (float value)
{
    if (value == liveValue)
        return;
    liveValue = value;
    repaint();
}

void ModulationSlider::resized()
{
    juce::Slider::resized();
    for (int i = 0; i < numLabels; ++i)
        labelWidths[i] = juce::roundToInt (font.getStringWidthFloat (labelTexts[i]));
    const auto w = (float) getWidth();
    trackY = (float) getHeight() * 0.5f;
    // The thumb's centre stays half a thumb away from both ends. At width 216 the track starts at
    // 8 and is 200 long, and scaleRatio is 200 / 216.
    trackLength = w - thumbWidth;
    trackLeft = thumbWidth * 0.5f;
    scaleRatio = w > 0.0f ? (w - thumbWidth) / w : 0.0f;
}

// The framework shortens the thumb's travel by this radius at each end, 8 pixels, which matches
// trackLeft and so keeps the thumb on the drawn scale.
int ModulationSlider::OwnLookAndFeel::getSliderThumbRadius (juce::Slider&) { return (int) (thumbWidth * 0.5f); }

void ModulationSlider::OwnLookAndFeel::drawLinearSliderBackground (juce::Graphics& g, int, int, int, int, float, float, float,
                                                                   juce::Slider::SliderStyle, juce::Slider& slider)
{
    // The cast holds because each ModulationSlider sets this private look only on itself.
    auto& s = static_cast<ModulationSlider&> (slider);
    const auto W = (float) s.getWidth();
    const float Y = s.trackY;
    const float L = s.trackLength;
    const int top = (int) Y;
    const auto v = (float) s.getValue();
    g.setFont (s.font);

    // The live bar starts at the scale's centre and points the way the
    // destination is moved right now.
    g.setColour (liveBarColour);
    // With W 216, L 200, an amount of 0.5 and a source at -0.5, the product is -0.25 and the bar
    // ends at (216 - 50) / 2 = 83, 25 pixels left of the centre at 108. A product of 1 ends at
    // 208, the end of the track.
    g.drawLine (W * 0.5f, Y + 10.0f, (v * s.liveValue * L + W) * 0.5f, Y + 10.0f, 4.0f);

    g.setColour (juce::Colours::black);
    const int left = (int) s.trackLeft;
    g.fillRect (left - 2, top + 12, (int) std::ceil (W - s.trackLeft - 3.0f), 3);

    // Small ticks at every twentieth of the track, 0.1 in value. Multiples of five are skipped
    // because the tall marks below stand there.
    for (int i = 1; i < 20; ++i)
        if (i % 5 != 0)
        {
            const int x = left + (int) (W * s.scaleRatio * (float) i * 0.05f);
            g.drawVerticalLine (x, Y + 7.0f, Y + 14.0f);
        }

    const int quarter = (int) (0.25f * L + s.trackLeft);
    const int threeQuarters = (int) (0.75f * L + s.trackLeft);
    g.fillRect (left - 2, top - 1, 3, 15);
    g.fillRect (quarter, top - 1, 2, 15);
    g.fillRect ((int) W / 2 - 1, top - 1, 3, 15);
    g.fillRect (threeQuarters - 1, top - 1, 2, 15);
    g.fillRect ((int) (s.trackLeft + L), top - 1, 3, 15);

    // "-0.5" and "+0.5" start so that their decimal point sits on the tick.
    const auto* w = s.labelWidths;
    const int labelTop = top - 15;
    const auto label = [&] (Label which, int x, juce::Justification justification) {
        g.drawText (labelTexts[which], x, labelTop, w[which], 13, justification, true);
    };
    label (minusOne, left, juce::Justification::centredRight);
    label (minusHalf, (int) (0.25f * L + s.trackLeft - (float) w[minusZero]), juce::Justification::centredLeft);
    label (zero, (int) (0.5f * L + s.trackLeft - (float) (w[zero] / 2)), juce::Justification::centred);
    label (plusHalf, (int) (0.75f * L + s.trackLeft - (float) w[plusZero]) - 1, juce::Justification::centredLeft);
    label (plusOne, (int) W - left - w[plusOne], juce::Justification::centredLeft);
}

void ModulationSlider::OwnLookAndFeel::drawLinearSliderThumb (juce::Graphics& g, int, int y, int, int height, float sliderPos,
                                                              float, float, juce::Slider::SliderStyle, juce::Slider&)
{
    // A wedge whose top edge lies on the slider's centre and whose tip touches the track.
    juce::Path wedge;
    // Drawn around its own origin first: 14 pixels wide at the top, with the tip 12.5 lower at
    // half the thumb's width. The translation then puts the tip at sliderPos + 0.5.
    wedge.addTriangle (1.0f, 0.5f, thumbWidth - 1.0f, 0.5f, thumbWidth * 0.5f, 13.0f);
    wedge.applyTransform (
        juce::AffineTransform::translation (sliderPos + 0.5f - thumbWidth * 0.5f, (float) y + (float) height * 0.5f));
    g.setColour (juce::Colours::white);
    g.fillPath (wedge);
    g.setColour (juce::Colours::black);
    g.strokePath (wedge, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
