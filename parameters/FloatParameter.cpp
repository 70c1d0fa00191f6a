/*
 * Holds a float in an atomic and converts it to and from normalised, int, bool and text form. The
 * setters bring their input into the range and end in store, which writes the value and reports
 * the change through valueChanged.
 */
#include "parameters/FloatParameter.h"
#include "parameters/NumberText.h"
#include <cmath>

FloatParameter::FloatParameter (int index, const juce::String& name, float minimumValue, float maximumValue, float initialValue)
    : Parameter (index, name), minimum (minimumValue), maximum (maximumValue), value (minimumValue)
{
    // Written straight to the atomic, so construction reports no change.
    value.store (clamp (initialValue));
}

Parameter* FloatParameter::clone (int newIndex, const juce::String& newName) const
{
    auto* copy = new FloatParameter (newIndex, newName, minimum, maximum, getFloatValue());
    copyFlagsTo (*copy);
    return copy;
}

float FloatParameter::clamp (float x) const noexcept
{
    // NaN compares false with both bounds, so without its own test it would pass through and be
    // stored.
    if (std::isnan (x) || x < minimum)
        return minimum;

    return x > maximum ? maximum : x;
}

void FloatParameter::store (float newValue, bool notify)
{
    // Setting the present value again is not reported, so a listener that writes back what it was
    // told starts no loop.
    if (newValue == value.load())
        return;

    value.exchange (newValue);
    valueChanged (notify);
}

float FloatParameter::getFloatValue() const { return value.load(); }

float FloatParameter::getNormalisedValue() const { return (value.load() - minimum) / (maximum - minimum); }

int FloatParameter::getIntValue() const { return NumberText::truncateToInt (value.load()); }

bool FloatParameter::getBoolValue() const
{
    const float v = value.load();
    // True from the middle of the range upwards: in 0..1 the value 0.5 compares 0.5 > 0.5, which
    // is false, so the answer is true.
    return ! (maximum - v > v - minimum);
}

juce::String FloatParameter::getTextValue() const { return NumberText::formatFixed (static_cast<double> (value.load()), 9); }

void FloatParameter::setFloatValue (float x, bool notify) { store (clamp (x), notify); }

void FloatParameter::setNormalisedValue (float x, bool notify)
{
    x = std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1.0f, x);
    // In -10..10 an x of 0.75 gives -10 + 20 * 0.75 = 5. The clamp catches rounding that would
    // carry the sum past a bound.
    store (clamp (minimum + (maximum - minimum) * x), notify);
}

void FloatParameter::setIntValue (int n, bool notify) { store (clamp (static_cast<float> (n)), notify); }

void FloatParameter::setBoolValue (bool b, bool notify) { store (b ? maximum : minimum, notify); }

void FloatParameter::setTextValue (const juce::String& text, bool notify)
{
    store (clamp (NumberText::readFloat (text)), notify);
}

// Takes over the plain value, not the position: 5 in 0..10 stays 5 in 0..100. The other parameter
// must not be null.
void FloatParameter::setValueFrom (const Parameter* other, bool notify) { store (clamp (other->getFloatValue()), notify); }
