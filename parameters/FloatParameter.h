/*
 * Declares a continuous parameter whose range is fixed at construction and whose value is a single
 * atomic, so one thread can read it while another sets it. The public setters accept different
 * forms of the value and pass through the private helpers, which keep it inside the range and
 * report changes.
 */
#pragma once

#include "parameters/Parameter.h"

// A float in minimum..maximum; its text is fixed point with nine decimals.
class FloatParameter : public Parameter
{
public:
    FloatParameter (int index, const juce::String& name, float minimum, float maximum, float initialValue);

    // The result is allocated with new and carries this range, the current value and the copied
    // flags.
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

    float getMinimum() const noexcept { return minimum; }
    float getMaximum() const noexcept { return maximum; }

private:
    float clamp (float x) const noexcept;
    // Does no clamping itself, so the caller must pass a value inside the range.
    void store (float newValue, bool notify);

    const float minimum;
    const float maximum;
    std::atomic<float> value;
};
