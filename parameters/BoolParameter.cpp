/*
 * Keeps a switch in one atomic int that every getter reads. The setters first reduce their input
 * to a bool, each by its own rule, and then go through store, which calls valueChanged only when
 * the value differs. Cloning bypasses store and writes the copy directly.
 */
#include "parameters/BoolParameter.h"
#include "parameters/NumberText.h"
#include <cmath>

BoolParameter::BoolParameter (int index, const juce::String& name) : Parameter (index, name) {}

Parameter* BoolParameter::clone (int newIndex, const juce::String& newName) const
{
    auto* copy = new BoolParameter (newIndex, newName);
    copyStateTo (*copy);
    return copy;
}

void BoolParameter::copyStateTo (BoolParameter& copy) const noexcept
{
    // Written straight into the copy, so valueChanged is not called for it.
    copy.value.store (value.load());
    copyFlagsTo (copy);
}

void BoolParameter::store (bool newValue, bool notify)
{
    const int v = newValue ? 1 : 0;

    if (v == value.load())
        return;

    value.exchange (v);
    valueChanged (notify);
}

float BoolParameter::getFloatValue() const { return value.load() == 1 ? 1.0f : 0.0f; }
float BoolParameter::getNormalisedValue() const { return getFloatValue(); }
int BoolParameter::getIntValue() const { return value.load(); }
bool BoolParameter::getBoolValue() const { return value.load() == 1; }

juce::String BoolParameter::getTextValue() const { return getBoolValue() ? "true" : "false"; }

// Any non-zero number is true here, so 0.2 switches on, while setNormalisedValue (0.2) switches
// off. NaN needs its own test because it compares unequal to 0.
void BoolParameter::setFloatValue (float x, bool notify) { store (! std::isnan (x) && x != 0.0f, notify); }

void BoolParameter::setNormalisedValue (float x, bool notify)
{
    store (x >= 0.5f, notify); // false for NaN
}

void BoolParameter::setIntValue (int n, bool notify) { store (n != 0, notify); }

void BoolParameter::setBoolValue (bool b, bool notify) { store (b, notify); }

bool BoolParameter::readText (const juce::String& text)
{
    if (text == "true" || text == "1" || text == "on" || text == "yes")
        return true;

    if (text == "false" || text == "0" || text == "off" || text == "no")
        return false;

    // So "0.4" is false and "2" is true.
    return NumberText::readFloat (text) >= 0.5f; // false for NaN
}

void BoolParameter::setTextValue (const juce::String& text, bool notify) { store (readText (text), notify); }

void BoolParameter::setTextWithWords (const juce::String& text, const char* trueWord, const char* falseWord, bool notify)
{
    if (text == trueWord)
        store (true, notify);
    else if (text == falseWord)
        store (false, notify);
    else
        BoolParameter::setTextValue (text, notify);
}

void BoolParameter::setValueFrom (const Parameter* other, bool notify) { store (other->getBoolValue(), notify); }
