/*
 * Overrides only cloning and the text form of a BoolParameter; numeric access and change notices
 * stay with the base.
 */
#pragma once

#include "parameters/BoolParameter.h"

// A switch whose text is "yes" / "no".
class AnswerParameter : public BoolParameter
{
public:
    AnswerParameter (int index, const juce::String& name);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    juce::String getTextValue() const override;
    void setTextValue (const juce::String& text, bool notify) override;
};
