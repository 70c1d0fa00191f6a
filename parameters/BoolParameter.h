#pragma once

#include "parameters/Parameter.h"

// A switch, stored as 1 or 0. Its text is "true" / "false"; when set from
// text it also takes "1", "on", "yes" and "0", "off", "no" (compared with
// case), and reads any other text as a number that is true from 0.5 up.
class BoolParameter : public Parameter
{
public:
    BoolParameter (int index, const juce::String& name);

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

    // The text rule above, shared with StringParameter's getBoolValue.
    static bool readText (const juce::String& text);

protected:
    // The variants' text setter: their own two words first, then the
    // BoolParameter words and numbers.
    void setTextWithWords (const juce::String& text, const char* trueWord, const char* falseWord, bool notify);
    void copyStateTo (BoolParameter& copy) const noexcept;

private:
    void store (bool newValue, bool notify);

    std::atomic<int> value { 0 };
};
