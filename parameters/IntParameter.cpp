/*
 * Holds an integer in an atomic and converts it to and from float, normalised, bool and text form.
 * The setters limit their input to the range and end in store, which writes and reports a real
 * change. Derived classes reuse this through clamp, store and copyStateTo.
 */
#include "parameters/IntParameter.h"
#include "parameters/NumberText.h"
#include <cmath>

IntParameter::IntParameter (int index, const juce::String& name, int minimumValue, int maximumValue, int initialValue)
    : Parameter (index, name), minimum (minimumValue), maximum (maximumValue), value (minimumValue)
{
    value.store (clamp (initialValue));
}

Parameter* IntParameter::clone (int newIndex, const juce::String& newName) const
{
    auto* copy = new IntParameter (newIndex, newName, minimum, maximum, getIntValue());
    copyFlagsTo (*copy);
    return copy;
}

void IntParameter::copyStateTo (IntParameter& copy) const noexcept
{
    // Writes the fields directly instead of going through store, so the value arrives unclamped
    // and unreported; range and value belong together and are copied together.
    copy.minimum = minimum;
    copy.maximum = maximum;
    copy.value.store (value.load());
    copyFlagsTo (copy);
}

int IntParameter::clamp (int x) const noexcept { return x < minimum ? minimum : (x > maximum ? maximum : x); }

void IntParameter::store (int newValue, bool notify)
{
    // No write and no notice for an unchanged value, so a listener that sets the same value again
    // causes no further round.
    if (newValue == value.load())
        return;

    value.exchange (newValue);
    valueChanged (notify);
}

float IntParameter::getFloatValue() const { return static_cast<float> (value.load()); }

float IntParameter::getNormalisedValue() const
{
    // Differences in 64 bits: a range over the whole int span must not overflow.
    const auto range = static_cast<long long> (maximum) - minimum;

    // A one-point range has no position to map; answer its start, never NaN.
    if (range == 0)
        return 0.0f;

    // In 0..127 the value 64 gives 64 / 127, about 0.504.
    return static_cast<float> (static_cast<long long> (value.load()) - minimum) / static_cast<float> (range);
}

int IntParameter::getIntValue() const { return value.load(); }

// Anything above the minimum counts as true: in 0..4 that is already 1, not the middle.
bool IntParameter::getBoolValue() const { return value.load() != minimum; }

juce::String IntParameter::getTextValue() const { return juce::String (value.load()); }

// Truncation answers the smallest int for NaN and for floats beyond the int range, so after the
// clamp these end at the minimum, large positive ones included.
void IntParameter::setFloatValue (float x, bool notify) { store (clamp (NumberText::truncateToInt (x)), notify); }

void IntParameter::setNormalisedValue (float x, bool notify)
{
    x = std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1.0f, x);
    const float range = static_cast<float> (static_cast<long long> (maximum) - minimum);
    // Rounds to the nearest step: in 0..4 an x of 0.4 gives floor (1.6 + 0.5) = 2.
    const float steps = std::floor (range * x + 0.5f);
    const long long target = static_cast<long long> (minimum) + static_cast<long long> (steps);
    // The range can grow when it becomes a float: 0..2147483647 with x = 1 gives the target
    // 2147483648. It is therefore limited in 64 bits before it is narrowed to int.
    store (clamp (static_cast<int> (juce::jlimit<long long> (minimum, maximum, target))), notify);
}

void IntParameter::setIntValue (int n, bool notify) { store (clamp (n), notify); }

void IntParameter::setBoolValue (bool b, bool notify) { store (b ? maximum : minimum, notify); }

void IntParameter::setTextValue (const juce::String& text, bool notify) { store (clamp (NumberText::readInt (text)), notify); }

void IntParameter::setValueFrom (const Parameter* other, bool notify) { store (clamp (other->getIntValue()), notify); }
