#pragma once

#include "gui/widgets/OwnAlertSound.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The amount slider of a modulation matrix row: -1..+1 on a drawn scale with
// a downward wedge as thumb and a red bar showing, live, how far the row moves
// its destination now (amount times the present source value).
class ModulationSlider : public juce::Slider
{
public:
    ModulationSlider();
    ~ModulationSlider() override;

    // value is the row's source value, already limited to -1..1; repaints
    // only when it differs from the stored one.
    void setLiveValue (float value);
    float getLiveValue() const noexcept { return liveValue; }

    void resized() override;

    const juce::Font& getFont() const noexcept { return font; }

    static constexpr float thumbWidth = 16.0f;

    // Draws the scale, the live bar and the thumb; the rest is the framework's.
    class OwnLookAndFeel : public WithOwnAlertSound<juce::LookAndFeel_V2>
    {
    public:
        void drawLinearSliderBackground (juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                         float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle,
                                         juce::Slider&) override;
        void drawLinearSliderThumb (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                    float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
        int getSliderThumbRadius (juce::Slider&) override;
    };

private:
    enum Label
    {
        minusOne,
        minusHalf,
        minusZero,
        zero,
        plusZero,
        plusHalf,
        plusOne,
        numLabels
    };

    float liveValue = 0.0f;
    OwnLookAndFeel ownLookAndFeel;
    juce::Font font;
    // Measured once per resize, never while painting.
    int labelWidths[numLabels] {};
    float trackY = 0.0f;
    float trackLength = 0.0f;
    float trackLeft = thumbWidth * 0.5f;
    float scaleRatio = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulationSlider)
};
