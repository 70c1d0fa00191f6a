/*
 * An integer parameter over the MIDI notes that swaps number text for note names.
 */
#include "parameters/NoteParameter.h"
#include "parameters/NoteNames.h"
#include "parameters/NumberText.h"

NoteParameter::NoteParameter (int index, const juce::String& name, int initialNote)
    : IntParameter (index, name, 0, 127, initialNote)
{}

Parameter* NoteParameter::clone (int newIndex, const juce::String& newName) const
{
    // The 0 is a placeholder; copyStateTo replaces it.
    auto* copy = new NoteParameter (newIndex, newName, 0);
    copyStateTo (*copy);
    return copy;
}

juce::String NoteParameter::getTextValue() const { return noteNumberToName (value.load()); }

void NoteParameter::setTextValue (const juce::String& text, bool notify)
{
    const int note = noteNameToNumber (text);

    // A negative result means no note name: "0.5" is set as a normalised value and gives floor
    // (63.5 + 0.5) = 64.
    if (note < 0)
        setNormalisedValue (NumberText::readFloat (text), notify);
    else
        setIntValue (note, notify);
}
