#pragma once

#include "gui/widgets/GUIController.h"
#include "gui/widgets/NumericDisplayCells.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A parameter's value as a row of LED digit cells with an optional minus
// cell, edited by vertical drags: the digit under the mouse sets the step,
// or, with the skin's "continous" control, always the second digit's.
class NumericDisplay : public GUIController, public juce::Component
{
public:
    // More digits than a 32-bit count can hold are never shown.
    static constexpr int maxDigits = 9;

    explicit NumericDisplay (const juce::String& name);
    ~NumericDisplay() override;

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void updateFromParameter (Parameter* p) override;
    void blinkStateChanged() override { repaint(); }

    // Clamps x to minValue..maxValue; with notify a changed value is
    // written to the bound parameter. The cells always follow.
    void setValue (double x, bool notify);
    double getValue() const noexcept { return value; }
    void setBlinking (bool on);

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    NumericDisplaySign* getSignCell() const noexcept { return sign.get(); }
    int getNumDigitCells() const noexcept { return digits.size(); }
    NumericDisplayDigit* getDigitCell (int i) const noexcept { return digits[i]; }

private:
    void addDigitCell (const juce::Image& strip, int& x, int placeValue);

    std::unique_ptr<NumericDisplaySign> sign;
    juce::OwnedArray<NumericDisplayDigit> digits;
    int digitsNum = 1;
    double firstDigitOrder = 1.0;
    double scale = 1.0;
    double topDivisor = 1.0;
    int unitsOffset = 1;
    double minValue = 0.0;
    double maxValue = 0.0;
    double value = 0.0;
    bool continuous = false;
    int cellWidth = 0;
    int cellHeight = 0;
    bool dragging = false;
    double valueAtMouseDown = 0.0;
    double step = 1.0;
    int pixelsPerStep = 20;
    bool blinking = false;
};
