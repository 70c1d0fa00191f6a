/*
 * A two-state parameter whose text is "1" or "0".
 */
#include "parameters/LogicParameter.h"

LogicParameter::LogicParameter (int index, const juce::String& name) : BoolParameter (index, name) {}

Parameter* LogicParameter::clone (int newIndex, const juce::String& newName) const
{
    // The constructor takes no state, so copyStateTo has to bring the present one over.
    auto* copy = new LogicParameter (newIndex, newName);
    copyStateTo (*copy);
    return copy;
}

juce::String LogicParameter::getTextValue() const { return getBoolValue() ? "1" : "0"; }

void LogicParameter::setTextValue (const juce::String& text, bool notify) { setTextWithWords (text, "1", "0", notify); }
