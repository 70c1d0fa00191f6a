#pragma once

#include <juce_core/juce_core.h>

// Fixed facts of the skin format that both the generator's painters and its
// XML writer rely on: the widget tags, and the shared cell strips of the text
// and number displays.
namespace SkinFormat
{
inline const juce::StringArray widgetTags { "Panel",
                                            "Knob",
                                            "Switch",
                                            "Animation",
                                            "Button",
                                            "ToggleButton",
                                            "MultiStateButton",
                                            "Display",
                                            "DisplayFloat",
                                            "Rocker",
                                            "NumericDisplay",
                                            "NoteDisplay",
                                            "PatternNumberDisplay",
                                            "MidiKeyboard",
                                            "PitchBender",
                                            "ModWheel",
                                            "ModulationMatrix",
                                            "MidiChannelDisplay" };

inline bool isWidgetTag (const juce::String& tag) { return widgetTags.contains (tag); }

// Classes that draw only from a strip (the matrix, the keyboard and the note
// display have no single strip of their own).
inline bool needsImage (const juce::String& className)
{
    return className != "ModulationMatrix" && className != "MidiKeyboard" && className != "NoteDisplay";
}

// The text display's font strip: 96 characters from the blank, then the same
// characters drawn under the caret.
inline const juce::String fontImage = "Fonts.png";
constexpr int fontFirstCharacter = 32;
constexpr int fontGlyphs = 96;
constexpr int fontCellWidth = 7;
constexpr int fontCellHeight = 9;

// Number and note cells: blank, then the digits; the sign; letter, sharp and octave cells.
inline const juce::String digitImage = "Digit.png", signImage = "Sign.png";
inline const juce::String notesImage = "NotesDisplay.png", tonesImage = "TonesDisplay.png", octavesImage = "OctavesDisplay.png";
constexpr int digitFrames = 11, signFrames = 2, notesFrames = 9, tonesFrames = 3, octavesFrames = 13;
constexpr int digitCellWidth = 8, cellHeight = 13, notesCellWidth = 9, tonesCellWidth = 7, octavesCellWidth = 9;

inline bool isCellStrip (const juce::String& image)
{
    return image == fontImage || image == digitImage || image == signImage || image == notesImage || image == tonesImage
           || image == octavesImage;
}
} // namespace SkinFormat
