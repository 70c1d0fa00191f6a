#pragma once

#include <juce_core/juce_core.h>

// Three-character note names: letter, "-" (natural) or "#" (sharp), and the
// octave "0".."9" or "H" for octave 10. Note 0 is "C-0", 60 "C-5", 127 "G-H".

// Empty text outside 0..127.
juce::String noteNumberToName (int note);
// 0..127, or -1 when the text is no note name (case matters: "c-5" is none).
int noteNameToNumber (const juce::String& name);

// The following take notes 0..127.
juce::String noteLetter (int note);
// The octave character of note / 12; empty above octave 10.
juce::String noteOctave (int note);
bool isWhiteKey (int note);
// 0..6: the white key at or below the note, within its octave.
int whiteKeyIndex (int note);
