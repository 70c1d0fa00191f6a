/*
 * Passes the same two words, "on" and "off", to reading and writing, so both directions of the
 * text form must be changed together.
 */
#include "parameters/StateParameter.h"

StateParameter::StateParameter (int index, const juce::String& name) : BoolParameter (index, name) {}

Parameter* StateParameter::clone (int newIndex, const juce::String& newName) const
{
    // The constructor takes no value, so copyStateTo has to follow it.
    auto* copy = new StateParameter (newIndex, newName);
    copyStateTo (*copy);
    return copy;
}

juce::String StateParameter::getTextValue() const { return getBoolValue() ? "on" : "off"; }

void StateParameter::setTextValue (const juce::String& text, bool notify) { setTextWithWords (text, "on", "off", notify); }
