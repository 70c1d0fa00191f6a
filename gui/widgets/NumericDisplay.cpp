/*
 * Shows a number as a row of digit cells with an optional sign cell, and changes it by vertical
 * drags whose step depends on where the press landed. Loading works out the decimal scaling and
 * builds the cells, and must come before values are shown. Parameter updates and drags then both
 * go through setValue, which limits the number, passes it on if asked, and splits it into digits.
 * The cells draw themselves; this component only paints the black behind them.
 */
#include "gui/widgets/NumericDisplay.h"
#include "parameters/NumberText.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"
#include <cmath>

namespace
{
constexpr int cellBlinkPeriodMs = 200;
// Digits from the sixth on would have no drag distance left (25 - 5k px).
constexpr int minPixelsPerStep = 5;
} // namespace

NumericDisplay::NumericDisplay (const juce::String& name) : juce::Component (name) {}

NumericDisplay::~NumericDisplay()
{
    while (! digits.isEmpty())
        digits.removeLast();
    sign.reset();
}

void NumericDisplay::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                                  BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    GUIController::loadFromXml (element, parameters, events, editor);
    if (! hasTagName (element, "NumericDisplay"))
        return;

    digitsNum = juce::jlimit (1, maxDigits, getIntAttribute (element, "digitsNum", 1));
    firstDigitOrder = getDoubleAttribute (element, "firstDigitOrder", 0.0);
    // The order of the first digit must be a power of ten. Zero, negative, NaN, infinite or other
    // values such as 50 fall back to a display of whole numbers: 100 for three digits. The negated
    // comparison is what catches NaN.
    if (! (firstDigitOrder > 0.0) || ! std::isfinite (firstDigitOrder)
        || std::log10 (firstDigitOrder) != std::floor (std::log10 (firstDigitOrder)))
        firstDigitOrder = std::pow (10.0, digitsNum - 1);

    const double g = std::log10 (firstDigitOrder);
    // The scale turns a value into the integer whose digits are shown. Three digits with a first
    // order of 10 give g = 1 and scale 10, so 2.5 becomes 25 and fills the cells with 0, 2 and 5.
    // The units digit is then two places from the end, which is unitsOffset.
    scale = std::pow (10.0, digitsNum - g - 1);
    topDivisor = std::pow (10.0, digitsNum - 1);
    unitsOffset = juce::jmax (0, digitsNum - (int) g);

    minValue = getDoubleAttribute (element, "minValue");
    maxValue = getDoubleAttribute (element, "maxValue");
    continuous = getAttribute (element, "control") == "continous";

    if (auto* size = getChildByName (element, "size"))
    {
        // A range that reaches below zero needs one more cell for the sign: a width of 40 with
        // three digits gives 10 each.
        cellWidth = getIntAttribute (*size, "width") / (minValue < 0.0 ? digitsNum + 1 : digitsNum);
        cellHeight = getIntAttribute (*size, "height");
    }

    // Loading again starts from no cells; the old ones leave the component before they are
    // destroyed.
    removeAllChildren();
    digits.clear();
    sign.reset();

    if (minValue < 0.0)
    {
        juce::Image strip;
        if (auto* signElement = getChildByName (element, "sign"))
            if (auto* gfx = getChildByName (*signElement, "gfx"))
                loadResourceImage (getAttribute (*gfx, "resource"), strip);
        // The sign strip holds two frames, one above the other, so a cell is half its height.
        if (strip.isValid())
            sign = std::make_unique<NumericDisplaySign> (strip, strip.getWidth(), strip.getHeight() / 2);
        else
            sign = std::make_unique<NumericDisplaySign> (strip, cellWidth, cellHeight);
        sign->setTopLeftPosition (0, 0);
        addAndMakeVisible (*sign);
    }

    int x = sign != nullptr ? sign->getWidth() : 0;
    // Power of ten of the next cell, counted down from left to right. With a first order of 10,
    // three cells get 1, 0 and -1, and the last is told that it lies below the units.
    int placeValue = (int) g;
    if (auto* digitsElement = getChildByName (element, "digits"))
    {
        if (digitsElement->getNumChildElements() > 0)
        {
            for (auto* gfx : digitsElement->getChildIterator())
            {
                // Surplus images are ignored, and with too few of them the display has fewer cells
                // than digitsNum.
                if (digits.size() >= digitsNum)
                    break;
                if (! hasTagName (*gfx, "gfx"))
                    continue;
                juce::Image strip;
                loadResourceImage (getAttribute (*gfx, "resource"), strip);
                addDigitCell (strip, x, placeValue--);
            }
        }
        else if (hasAttribute (*digitsElement, "resource"))
        {
            juce::Image strip;
            loadResourceImage (getAttribute (*digitsElement, "resource"), strip);
            // One strip on the element itself serves all the digits.
            for (int i = 0; i < digitsNum; ++i)
                addDigitCell (strip, x, placeValue--);
        }
    }
    else
    {
        for (int i = 0; i < digitsNum; ++i)
            addDigitCell ({}, x, placeValue--);
    }

    if (auto* pos = getChildByName (element, "pos"))
        setTopLeftPosition (getIntAttribute (*pos, "left"), getIntAttribute (*pos, "top"));

    int width = 0, height = 0;
    for (auto* child : getChildren())
    {
        width += child->getWidth();
        height = juce::jmax (height, child->getHeight());
    }
    setSize (width, height);
    // The first value is shown whatever was shown before.
    value = minValue - 1.0;
    setValue (minValue, false);
}

void NumericDisplay::addDigitCell (const juce::Image& strip, int& x, int placeValue)
{
    // A digit strip holds eleven frames. x is passed by reference and moves on by the cell's real
    // width, so strips of different widths still sit edge to edge.
    auto* cell = strip.isValid() ? new NumericDisplayDigit (strip, strip.getWidth(), strip.getHeight() / 11, placeValue >= 0)
                                 : new NumericDisplayDigit (strip, cellWidth, cellHeight, placeValue >= 0);
    digits.add (cell);
    cell->setTopLeftPosition (x, 0);
    addAndMakeVisible (cell);
    x += cell->getWidth();
}

void NumericDisplay::updateFromParameter (Parameter* p)
{
    if (p != nullptr)
        setValue (p->getFloatValue(), false);
}

void NumericDisplay::setValue (double x, bool notify)
{
    // NaN fails both range tests of the first condition and the comparison with the maximum, so it
    // ends up as minValue.
    const double v = (x >= minValue && x <= maxValue) ? x : (x > maxValue ? maxValue : minValue);
    // Only a changed value reaches the parameter, but the cells below are refreshed on each call.
    if (v != value)
    {
        value = v;
        if (notify)
            if (auto* p = getParameter())
            {
                p->setFloatValue ((float) v, true);
                notifyValueChanged();
            }
    }

    // A value with more digits than the display has shows all nines rather
    // than a digit beyond the strip.
    const double largest = std::pow (10.0, digitsNum) - 1.0;
    auto n = (juce::int64) juce::jlimit (0.0, largest, std::floor (std::abs (value) * scale + 0.5));
    auto e = (juce::int64) topDivisor;
    bool seen = false;
    for (int i = 0; i < digits.size(); ++i)
    {
        const int d = e > 0 ? (int) (n / e) : 0;
        // Leading zeros stay blank until the first nonzero digit or the units place: 42 on three
        // whole digits shows a blank, 4 and 2, while 0 still shows one 0.
        seen = seen || d != 0 || i == digits.size() - unitsOffset;
        digits.getUnchecked (i)->setDigit (d, ! seen);
        n -= (juce::int64) d * e;
        e /= 10;
    }
    if (sign != nullptr)
        sign->setShown (value < 0.0);
}

void NumericDisplay::setBlinking (bool on)
{
    if (on == blinking)
        return;
    blinking = on;
    auto apply = [on] (BlinkingComponent& cell) { cell.setBlinking (on, cellBlinkPeriodMs); };
    if (sign != nullptr)
        apply (*sign);
    for (auto* d : digits)
        apply (*d);
}

void NumericDisplay::mouseDown (const juce::MouseEvent& e)
{
    beginGesture();
    dragging = true;
    valueAtMouseDown = value;
    const int k = continuous ? 1 : (getWidth() > 0 ? (int) ((double) e.x / getWidth() * digitsNum) : 0);
    // The further right the press, the finer the step and the shorter the distance for it. With a
    // first order of 100, k = 0 changes the value by 100 every 25 pixels and k = 2 by 1 every 15.
    // Continuous mode uses k = 1 wherever the press lands.
    pixelsPerStep = juce::jmax (minPixelsPerStep, 25 - 5 * k);
    step = firstDigitOrder / std::pow (10.0, k);
}

void NumericDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    const int steps = (e.y - e.getMouseDownY()) / pixelsPerStep;
    // Counted from the value at the press, so dragging back to the start restores it. With 15
    // pixels per step of 1, 30 pixels up adds 2; setValue keeps the result in range.
    setValue (valueAtMouseDown - steps * step, true);
}

void NumericDisplay::mouseUp (const juce::MouseEvent&)
{
    endGesture();
    dragging = false;
}

void NumericDisplay::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }
