/*
 * Lays the notes out as an even row and paints them as flat bars. The framework's keyboard asks
 * getKeyPosition where a note lies and passes the resulting area to the white or black drawing
 * method. Both tint the key for pressed and hovered states, and the white one also draws the lines
 * between keys.
 */
#include "gui/widgets/PianoRollMidiKeyboard.h"
#include "parameters/NoteNames.h"
#include <cmath>

PianoRollMidiKeyboard::PianoRollMidiKeyboard (juce::MidiKeyboardState& stateToPlay, Orientation keyboardOrientation)
    : juce::MidiKeyboardComponent (stateToPlay, keyboardOrientation)
{
    // The framework's shorter default would leave a gap at the end of each black key, as no white
    // key lies behind it here.
    setBlackNoteLengthProportion (1.0f);
}

juce::Range<float> PianoRollMidiKeyboard::getKeyPosition (int note, float widthOfKey) const
{
    // Halves go to the even integer, as the framework rounds.
    const float x = std::nearbyint ((float) note * widthOfKey);
    // The end is rounded exactly as the next note's start, so keys neither overlap nor leave gaps.
    // At a width of 10.3, note 1 runs from 10 to 21 and note 2 starts at 21.
    const float end = std::nearbyint ((float) (note + 1) * widthOfKey);
    return { x, end };
}

void PianoRollMidiKeyboard::drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                           juce::Colour lineColour, juce::Colour)
{
    // A key neither pressed nor hovered adds no fill, so the background shows through.
    auto c = juce::Colours::transparentWhite;
    if (isDown)
        c = findColour (keyDownOverlayColourId);
    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));
    g.setColour (c);
    g.fillRect (area);

    g.setColour (lineColour);
    const auto o = getOrientation();
    if (o == horizontalKeyboard)
    {
        // Only two adjacent white keys need a line; a black neighbour marks the edge itself. The
        // check against 127 keeps the lookup within the MIDI notes.
        if (note < 127 && isWhiteKey (note + 1))
            g.fillRect (area.getRight() - 1.0f, area.getY(), 1.0f, area.getHeight());
    }
    else if (o == verticalKeyboardFacingLeft)
        g.fillRect (area.getX(), area.getY(), area.getWidth(), 1.0f);
    else
        g.fillRect (area.getX(), area.getBottom() - 1.0f, area.getWidth(), 1.0f);

    // The last key, if white, gets a closing line just outside its area; in the vertical layouts
    // this is the edge opposite its regular line.
    if (note == getRangeEnd())
    {
        if (o == horizontalKeyboard)
            g.fillRect (area.getRight(), area.getY(), 1.0f, area.getHeight());
        else if (o == verticalKeyboardFacingLeft)
            g.fillRect (area.getX(), area.getBottom(), area.getWidth(), 1.0f);
        else
            g.fillRect (area.getX(), area.getY() - 1.0f, area.getWidth(), 1.0f);
    }
}

void PianoRollMidiKeyboard::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                                           juce::Colour noteFillColour)
{
    auto c = noteFillColour;
    if (isDown)
        c = c.overlaidWith (findColour (keyDownOverlayColourId));
    if (isOver)
        c = c.overlaidWith (findColour (mouseOverKeyOverlayColourId));
    g.setColour (c);
    g.fillRect (area);
    if (isDown)
    {
        g.setColour (noteFillColour);
        g.drawRect (area, 1.0f);
    }
}
