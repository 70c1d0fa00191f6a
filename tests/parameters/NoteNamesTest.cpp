/*
 * Checks the conversion between note numbers 0 to 127 and three-character names made of a letter,
 * a sharp or dash, and an octave sign. The octave is the number divided by 12, with H standing for
 * the tenth, and numbers or names outside the scheme give an empty string or -1.
 */
#include "parameters/NoteNames.h"
#include <gtest/gtest.h>

TEST (NoteNames, NumbersToNames)
{
    struct Case
    {
        int note;
        const char* name;
    };
    // For example 61 is 5 * 12 + 1, hence C#5, and 120 is 10 * 12, hence C-H.
    const Case cases[] = {
        { 0, "C-0" },  { 1, "C#0" },   { 11, "B-0" },  { 60, "C-5" },  { 61, "C#5" }, { 64, "E-5" },
        { 66, "F#5" }, { 119, "B-9" }, { 120, "C-H" }, { 127, "G-H" }, { 128, "" },   { -1, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (noteNumberToName (c.note), c.name) << c.note;
}

TEST (NoteNames, NamesToNumbers)
{
    struct Case
    {
        const char* name;
        int note;
    };
    const Case cases[] = {
        { "C-0", 0 },
        { "C-5", 60 },
        { "C#5", 61 },
        { "G-H", 127 },
        // Above G-H within the tenth octave everything is limited to 127.
        { "G#H", 127 },
        { "A-H", 127 },
        { "A#H", 127 },
        { "B-H", 127 },
        // No black key above E and B: the sharp is ignored.
        { "E#5", 64 },
        { "B#0", 11 },
        { "c-5", -1 },
        { "C-h", -1 },
        { "C5", -1 },
        { "C-10", -1 },
        { "Cb5", -1 },
        { "C 5", -1 },
        { "H-5", -1 },
        { "", -1 },
        { "C-X", -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (noteNameToNumber (c.name), c.note) << c.name;

    // The round trip covers the full range, which the samples above only touch.
    for (int note = 0; note < 128; ++note)
        EXPECT_EQ (noteNameToNumber (noteNumberToName (note)), note);
}

TEST (NoteNames, KeyboardHelpers)
{
    EXPECT_EQ (noteLetter (61), "C");
    EXPECT_EQ (noteLetter (71), "B");
    EXPECT_EQ (noteOctave (60), "5");
    EXPECT_EQ (noteOctave (127), "H");
    EXPECT_EQ (noteOctave (0), "0");
    // A black key shares the index of the white key below it: 66 is F#5 and gives 3, the index of
    // F.
    EXPECT_EQ (whiteKeyIndex (61), 0);
    EXPECT_EQ (whiteKeyIndex (71), 6);
    EXPECT_EQ (whiteKeyIndex (66), 3);
    EXPECT_TRUE (isWhiteKey (64));
    EXPECT_FALSE (isWhiteKey (61));

    int whites = 0;
    for (int note = 0; note < 12; ++note)
        whites += isWhiteKey (note) ? 1 : 0;
    EXPECT_EQ (whites, 7);
}
