/*
 * Converts between note numbers and three-character names and answers questions about single keys.
 * The lookups share tables indexed by the semitone within the octave, which pitchClass supplies;
 * parsing works without them, from its own switch.
 */
#include "parameters/NoteNames.h"

namespace
{
// A black key repeats the letter of the white key below it, so entries 0 and 1 are both C and the
// sign character tells them apart.
constexpr const char* letters = "CCDDEFFGGAAB";
constexpr bool whiteKeys[12] = { true, false, true, false, true, true, false, true, false, true, false, true };
constexpr int whiteKeyIndices[12] = { 0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6 };

// The remainder of a negative number is negative in C++: -1 % 12 is -1, and adding 12 makes it 11,
// a valid table index.
int pitchClass (int note) noexcept { return ((note % 12) + 12) % 12; }

// Octave 10 needs a letter because a name has room for one octave character.
char octaveCharacter (int octave) noexcept { return octave == 10 ? 'H' : static_cast<char> ('0' + octave); }
} // namespace

juce::String noteNumberToName (int note)
{
    if (note < 0 || note > 127)
        return {};

    const int p = pitchClass (note);
    // Note 61 has semitone 1 and octave 5, which gives "C#5".
    const char name[4] = { letters[p], whiteKeys[p] ? '-' : '#', octaveCharacter (note / 12), 0 };
    return juce::String (name);
}

int noteNameToNumber (const juce::String& name)
{
    if (name.length() != 3)
        return -1;

    const auto sign = name[1];

    if (sign != '-' && sign != '#')
        return -1;

    int semitone = 0;

    switch (name[0])
    {
        case 'C': semitone = 0; break;
        case 'D': semitone = 2; break;
        case 'E': semitone = 4; break;
        case 'F': semitone = 5; break;
        case 'G': semitone = 7; break;
        case 'A': semitone = 9; break;
        case 'B': semitone = 11; break;
        default: return -1;
    }

    // There is no black key above E and B: their sharp is ignored.
    if (sign == '#' && semitone != 4 && semitone != 11)
        ++semitone;

    const auto octaveChar = name[2];
    int octave = 0;

    if (octaveChar >= '0' && octaveChar <= '9')
        octave = static_cast<int> (octaveChar - '0');
    else if (octaveChar == 'H')
        octave = 10;
    else
        return -1;

    // The top octave stops at G, so higher names are limited: "B-H" is 11 + 120 = 131 and becomes
    // 127.
    return juce::jlimit (0, 127, semitone + 12 * octave);
}

juce::String noteLetter (int note)
{
    return juce::String::charToString (static_cast<juce::juce_wchar> (letters[pitchClass (note)]));
}

juce::String noteOctave (int note)
{
    const int octave = note / 12;

    if (octave < 0 || octave > 10)
        return {};

    return juce::String::charToString (static_cast<juce::juce_wchar> (octaveCharacter (octave)));
}

bool isWhiteKey (int note) { return whiteKeys[pitchClass (note)]; }

int whiteKeyIndex (int note) { return whiteKeyIndices[pitchClass (note)]; }
