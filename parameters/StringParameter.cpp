/*
 * Turns each value it is given into text and derives the number, integer and switch readings from
 * that text. The setters all end in storeText, which compares and replaces under the write lock,
 * then calls valueChanged if the text differed. The constructor calls store directly, so it
 * reports no change.
 */
#include "parameters/StringParameter.h"
#include "parameters/BoolParameter.h"
#include "parameters/NumberText.h"

StringParameter::StringParameter (int index, const juce::String& name, const juce::String& initialText) : Parameter (index, name)
{
    const juce::ScopedWriteLock writeLock (lock);
    store (initialText);
}

Parameter* StringParameter::clone (int newIndex, const juce::String& newName) const
{
    // The new object's constructor derives the readings again from the copied text, so only the
    // flags are left to copy.
    auto* copy = new StringParameter (newIndex, newName, getTextValue());
    copyFlagsTo (*copy);
    return copy;
}

float StringParameter::getFloatValue() const { return number.load (std::memory_order_relaxed); }

float StringParameter::getNormalisedValue() const { return juce::jlimit (0.0f, 1.0f, getFloatValue()); }

int StringParameter::getIntValue() const { return integer.load (std::memory_order_relaxed); }

bool StringParameter::getBoolValue() const { return truth.load (std::memory_order_relaxed); }

juce::String StringParameter::getTextValue() const
{
    const juce::ScopedReadLock readLock (lock);
    return text;
}

void StringParameter::setFloatValue (float x, bool notify)
{
    // Nine significant digits are enough to tell any two float values apart.
    storeText (NumberText::formatSignificant (static_cast<double> (x), 9), notify);
}

// Nothing is limited here: 1.5 is stored as it is, and getNormalisedValue later answers 1.0.
void StringParameter::setNormalisedValue (float x, bool notify) { setFloatValue (x, notify); }

void StringParameter::setIntValue (int n, bool notify) { storeText (juce::String (n), notify); }

void StringParameter::setBoolValue (bool b, bool notify) { storeText (b ? "true" : "false", notify); }

void StringParameter::setTextValue (const juce::String& newText, bool notify) { storeText (newText, notify); }

// The other parameter must not be null. Its text is fetched before this lock is taken.
void StringParameter::setValueFrom (const Parameter* other, bool notify) { storeText (other->getTextValue(), notify); }

void StringParameter::storeText (const juce::String& newText, bool notify)
{
    {
        const juce::ScopedWriteLock writeLock (lock);

        // Exact comparison: a change of case is a change.
        if (text == newText)
            return;

        store (newText);
    }

    valueChanged (notify);
}

void StringParameter::store (const juce::String& newText)
{
    // The caller holds the write lock. The readings are stored one by one, so a reader without the
    // lock may briefly see the new number beside the old integer.
    text = newText;
    number.store (NumberText::readFloat (newText), std::memory_order_relaxed);
    integer.store (NumberText::readInt (newText), std::memory_order_relaxed);
    truth.store (BoolParameter::readText (newText), std::memory_order_relaxed);
}
