#pragma once

#include "parameters/Parameter.h"

// An integer in minimum..maximum; its text is the decimal number.
class IntParameter : public Parameter
{
public:
    IntParameter (int index, const juce::String& name, int minimum, int maximum, int initialValue);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    float getFloatValue() const override;
    float getNormalisedValue() const override;
    int getIntValue() const override;
    bool getBoolValue() const override;
    juce::String getTextValue() const override;

    void setFloatValue (float value, bool notify) override;
    void setNormalisedValue (float value, bool notify) override;
    void setIntValue (int value, bool notify) override;
    void setBoolValue (bool value, bool notify) override;
    void setTextValue (const juce::String& text, bool notify) override;
    void setValueFrom (const Parameter* other, bool notify) override;

    int getMinimum() const noexcept { return minimum; }
    int getMaximum() const noexcept { return maximum; }

protected:
    int clamp (int x) const noexcept;
    // Stores an already clamped value following the setter protocol.
    void store (int newValue, bool notify);
    // Copies range and value onto a clone of a derived class.
    void copyStateTo (IntParameter& copy) const noexcept;

    // Only an enumeration changes its range, while it is built.
    int minimum;
    int maximum;
    std::atomic<int> value;
};
