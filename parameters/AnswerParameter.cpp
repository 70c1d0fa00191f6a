/*
 * Gives the switch its "yes" / "no" text and leaves storage to BoolParameter. Its own clone keeps
 * the copy an AnswerParameter, with the same words.
 */
#include "parameters/AnswerParameter.h"

AnswerParameter::AnswerParameter (int index, const juce::String& name) : BoolParameter (index, name) {}

Parameter* AnswerParameter::clone (int newIndex, const juce::String& newName) const
{
    auto* copy = new AnswerParameter (newIndex, newName);
    copyStateTo (*copy);
    return copy;
}

juce::String AnswerParameter::getTextValue() const { return getBoolValue() ? "yes" : "no"; }

void AnswerParameter::setTextValue (const juce::String& text, bool notify) { setTextWithWords (text, "yes", "no", notify); }
