/*
 * Shows a note number from 0 to 127 in three cells side by side and lets a vertical drag change
 * it. Loading sets the cell sizes and positions; after that, parameter updates and drags both
 * change the same note field, and painting derives the three frames from it. Blinking replaces the
 * note with dashes and alternates them with the dark frame. A cell without a usable strip is
 * painted as text instead.
 */
#include "gui/widgets/NoteDisplay.h"
#include "gui/widgets/ImageStrip.h"
#include "parameters/NoteNames.h"
#include "parameters/XmlHelpers.h"
#include "platform/ResourceLoader.h"

namespace
{
constexpr int noteBlinkPeriodMs = 250;
}

NoteDisplay::NoteDisplay (const juce::String& name) : juce::Component (name) {}

void NoteDisplay::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                               BasePluginEditor* editor)
{
    using namespace XmlHelpers;
    GUIController::loadFromXml (element, parameters, events, editor);
    if (! hasTagName (element, "NoteDisplay"))
        return;

    if (auto* size = getChildByName (element, "size"))
    {
        // The three cells share the width equally, rounded down: a width of 32 gives 10 each. A
        // strip that loads below replaces this size with that of its own frame.
        cellWidth = juce::jmax (0, getIntAttribute (*size, "width") / 3);
        cellHeight = juce::jmax (0, getIntAttribute (*size, "height"));
    }
    for (auto* cell : { &notes, &tones, &octaves })
        cell->area = { 0, 0, cellWidth, cellHeight };

    if (auto* gfx = getChildByName (element, "gfx"))
    {
        const std::pair<Cell*, const char*> strips[] = { { &notes, "notes" }, { &tones, "tones" }, { &octaves, "octaves" } };
        for (auto [cell, tag] : strips)
            if (auto* child = getChildByName (*gfx, tag))
                if (loadResourceImage (getAttribute (*child, "resource"), cell->strip))
                    cell->area.setSize (cell->strip.getWidth(), ImageStrip::frameHeight (cell->strip, cell->frames));
    }
    // Positions are set after the strips are loaded, since each strip may have changed its cell's
    // width.
    tones.area.setX (notes.area.getWidth());
    octaves.area.setX (notes.area.getWidth() + tones.area.getWidth());

    if (auto* pos = getChildByName (element, "pos"))
        setTopLeftPosition (getIntAttribute (*pos, "left"), getIntAttribute (*pos, "top"));
    setSize (notes.area.getWidth() + tones.area.getWidth() + octaves.area.getWidth(),
             juce::jmax (notes.area.getHeight(), tones.area.getHeight(), octaves.area.getHeight()));
    repaint();
}

void NoteDisplay::updateFromParameter (Parameter* p)
{
    if (p == nullptr)
        return;
    // The limit keeps the octave frame inside its strip. This path only displays the value and
    // never writes it back to the parameter.
    const int n = juce::jlimit (0, 127, p->getIntValue());
    if (n != note)
    {
        note = n;
        repaint();
    }
}

void NoteDisplay::setBlinking (bool on)
{
    if (on == blinking)
        return;
    blinking = on;
    BlinkingComponent::setBlinking (on, noteBlinkPeriodMs);
}

// Frame 0 of each strip is the dark one, used while disabled and during one half of the blink.
bool NoteDisplay::isLit() const { return isEnabled() && ! isBlinkPhaseOn(); }

// The last frame, 8, is the dash; letters start at frame 1.
int NoteDisplay::getNotesFrame() const { return ! isLit() ? 0 : blinking ? 8 : whiteKeyIndex (note) + 1; }

int NoteDisplay::getTonesFrame() const { return ! isLit() ? 0 : (blinking || isWhiteKey (note)) ? 2 : 1; }

// Note 61 gives 61 / 12 + 1 = 6 and the highest note, 127, gives 11, which leaves frame 12 for the
// dash.
int NoteDisplay::getOctavesFrame() const { return ! isLit() ? 0 : blinking ? 12 : note / 12 + 1; }

void NoteDisplay::paintCell (juce::Graphics& g, const Cell& cell, int frame, const juce::String& text) const
{
    const int frameHeight = ImageStrip::frameHeight (cell.strip, cell.frames);
    if (ImageStrip::isUsable (cell.strip, cell.strip.getWidth(), frameHeight))
    {
        ImageStrip::drawFrame (g, cell.strip, frame, cell.strip.getWidth(), frameHeight, cell.area.getX(), cell.area.getY());
        return;
    }
    g.setColour (juce::Colours::white);
    g.fillRect (cell.area);
    if (isLit())
    {
        g.setColour (juce::Colours::black);
        g.drawFittedText (text, cell.area, juce::Justification::centred, 1, 0.7f);
    }
}

void NoteDisplay::paint (juce::Graphics& g)
{
    paintCell (g, notes, getNotesFrame(), blinking ? "-" : noteLetter (note));
    paintCell (g, tones, getTonesFrame(), (blinking || isWhiteKey (note)) ? "-" : "#");
    paintCell (g, octaves, getOctavesFrame(), blinking ? juce::String ("-") : noteOctave (note));
}

void NoteDisplay::mouseDown (const juce::MouseEvent&)
{
    beginGesture();
    dragging = true;
    // The drag is measured from this note, not from the last one shown, so rounding does not add
    // up along the way.
    dragStartNote = note;
    step = 1.0;
    pixelsPerStep = 20;
}

void NoteDisplay::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;
    const int steps = (e.y - e.getMouseDownY()) / pixelsPerStep;
    // Up is negative in y, so dragging up raises the note: from 60, 45 pixels up gives -45 / 20 =
    // -2 steps and note 62.
    const int newNote = juce::jlimit (0, 127, (int) (-steps * step + dragStartNote));
    if (newNote == note)
        return;
    // Stored before the parameter is set, so an update that comes back with the same note finds
    // nothing to change.
    note = newNote;
    if (auto* p = getParameter())
    {
        p->setIntValue (newNote, true);
        notifyValueChanged();
    }
    repaint();
}

void NoteDisplay::mouseUp (const juce::MouseEvent&)
{
    endGesture();
    dragging = false;
}
