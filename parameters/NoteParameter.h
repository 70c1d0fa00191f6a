#pragma once

#include "parameters/IntParameter.h"

// A MIDI note number 0..127; its text is the note name ("C-5").
class NoteParameter : public IntParameter
{
public:
    NoteParameter (int index, const juce::String& name, int initialNote);

    Parameter* clone (int newIndex, const juce::String& newName) const override;

    juce::String getTextValue() const override;
    // A note name sets that note; other text is read as a number and set as
    // a normalised value.
    void setTextValue (const juce::String& text, bool notify) override;
};
