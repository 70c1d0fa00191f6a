/*
 * Declares the two passive cells that a numeric display fills with values. Each holds only what it
 * has to show; darkness is not stored but worked out at paint time from the enabled state and the
 * blink phase, so a blink change needs nothing more than a repaint.
 */
#pragma once

#include "gui/widgets/BlinkingComponent.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The minus-sign cell of a numeric display: frame 0 no sign, 1 minus.
class NumericDisplaySign : public juce::Component, public BlinkingComponent
{
public:
    NumericDisplaySign (const juce::Image& image, int width, int height);

    void setShown (bool shouldShow);
    bool isShown() const noexcept { return shown; }
    bool isOff() const;

    void blinkStateChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    bool shown = false;
};

// One digit cell of a numeric display: frame 0 blank, 1..10 the digits 0..9.
class NumericDisplayDigit : public juce::Component, public BlinkingComponent
{
public:
    NumericDisplayDigit (const juce::Image& image, int width, int height, bool integerPart);

    void setDigit (int digit, bool blank);
    int getDigit() const noexcept { return digit; }
    bool isBlank() const noexcept { return blank; }
    bool isIntegerPart() const noexcept { return integerPart; }
    bool isOff() const;
    // Gives the strip frame after off and blank are applied, whereas getDigit returns the stored
    // digit even while it is hidden.
    int getFrameToShow() const;

    void blinkStateChanged() override { repaint(); }
    void paint (juce::Graphics& g) override;

private:
    juce::Image image;
    bool integerPart;
    // A new cell is not blank and so shows 0 until setDigit says otherwise.
    bool blank = false;
    int digit = 0;
};
