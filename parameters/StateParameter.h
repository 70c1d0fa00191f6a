/*
 * Overrides cloning and the text form alone; everything else about the switch is inherited from
 * BoolParameter.
 */
#pragma once

#include "parameters/BoolParameter.h"

// A switch whose text is "on" / "off".
class StateParameter : public BoolParameter
{
public:
    StateParameter (int index, const juce::String& name);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    juce::String getTextValue() const override;
    void setTextValue (const juce::String& text, bool notify) override;
};
