/*
 * Each layer's state is held twice: in the zone table that paint reads, and in the legend that
 * draws itself. The setters for name, active and playing write both copies, while the notes of a
 * zone live in the table alone. A legend reports the pointer to its owner, which stores the
 * layer's index for paint to choose between box and bars. Paint fits the band between piano and
 * legends by fixed pixel offsets, so resized and paint must change together.
 */
#include "gui/browsers/LayersLayoutMidiKeyboard.h"
#include "gui/widgets/InterfaceFonts.h"
#include "gui/widgets/RoundedDrawing.h"

using Keyboard = GlobalPresetBrowserComponent::LayersLayoutMidiKeyboard;

// The index is the layer number, shared by legend and zone bar. A list shorter than numLayers
// would still compile and leave the remaining layers fully transparent.
const std::array<juce::uint32, Keyboard::numLayers> Keyboard::layerColours { 0xFFFF0000, 0xFF008000, 0xFF0000FF, 0xFFFFA500,
                                                                             0xFF00FFFF, 0xFFFF00FF, 0xFFA52A2A, 0xFFFFC0CB };

//==============================================================================
Keyboard::LayerLegend::LayerLegend (LayersLayoutMidiKeyboard& o, int index, juce::Colour colour) : owner (o), layer (index)
{
    setColour (colourId, colour);
}

void Keyboard::LayerLegend::paint (juce::Graphics& g)
{
    const int h = getHeight();
    g.setColour (active ? findColour (colourId) : juce::Colour (0xFF808080));
    g.fillRect (0, 0, h, h);

    g.setColour (juce::Colours::black.withAlpha (active ? 1.0f : 0.5f));
    g.drawRect (0, 0, h, h, playing ? 3 : 1);

    juce::Font font (InterfaceFonts::familyInUse(), 13.0f, playing ? juce::Font::underlined : juce::Font::plain);
    g.setFont (font);
    // In a legend of 75 by 12 the square takes 12 pixels and the text runs from x 15 to 72, with 3
    // pixels free on each side.
    g.drawText (getShownName(), h + 3, 0, getWidth() - h - 6, h, juce::Justification::centredLeft, true);
}

void Keyboard::LayerLegend::mouseEnter (const juce::MouseEvent&)
{
    if (active)
        owner.setHighlightedLegend (this);
}

// Clears without testing active, so a layer switched off while the pointer rests on its legend
// doesn't stay highlighted once the pointer leaves.
void Keyboard::LayerLegend::mouseExit (const juce::MouseEvent&) { owner.setHighlightedLegend (nullptr); }

//==============================================================================
Keyboard::LayersLayoutMidiKeyboard (juce::MidiKeyboardState& state, int height)
    : piano (state, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    // The legends must exist before setSize, which calls resized at once, and resized uses all
    // eight pointers.
    for (int i = 0; i < numLayers; ++i)
        addAndMakeVisible (legends.add (new LayerLegend (*this, i, juce::Colour (layerColours[(size_t) i]))));
    addAndMakeVisible (piano);
    setSize (600, height);
}

Keyboard::~LayersLayoutMidiKeyboard() = default;

void Keyboard::setLayerActive (int layer, bool active)
{
    if (! juce::isPositiveAndBelow (layer, numLayers))
        return;
    zones[(size_t) layer].active = active;
    legends[layer]->active = active;
    legends[layer]->repaint();
    repaint();
}

void Keyboard::setLayerPlaying (int layer, bool playing)
{
    if (! juce::isPositiveAndBelow (layer, numLayers))
        return;
    zones[(size_t) layer].playing = playing;
    legends[layer]->playing = playing;
    legends[layer]->repaint();
    repaint();
}

void Keyboard::setLayerName (int layer, const juce::String& name)
{
    if (! juce::isPositiveAndBelow (layer, numLayers))
        return;
    zones[(size_t) layer].name = name;
    legends[layer]->name = name;
    legends[layer]->repaint();
    repaint();
}

void Keyboard::setZoneBeginning (int layer, int note)
{
    if (! juce::isPositiveAndBelow (layer, numLayers) || ! juce::isPositiveAndBelow (note, 128))
        return;
    auto& zone = zones[(size_t) layer];
    zone.lowNote = note;
    // For a zone of 40 to 60, a start of 72 gives 60 to 72. The swapped pair is what is stored, so
    // lowNote never exceeds highNote, and the next call compares with that pair.
    if (zone.highNote < note)
    {
        zone.lowNote = zone.highNote;
        zone.highNote = note;
    }
    repaint();
}

void Keyboard::setZoneEnd (int layer, int note)
{
    if (! juce::isPositiveAndBelow (layer, numLayers) || ! juce::isPositiveAndBelow (note, 128))
        return;
    auto& zone = zones[(size_t) layer];
    zone.highNote = note;
    if (note < zone.lowNote)
    {
        zone.highNote = zone.lowNote;
        zone.lowNote = note;
    }
    repaint();
}

void Keyboard::setHighlightedLegend (LayerLegend* legend)
{
    highlighted = legend != nullptr ? legend->getLayer() : -1;
    repaint();
}

void Keyboard::resized()
{
    const int w = getWidth(), h = getHeight();
    piano.setBounds (1, 1, w - 1, h - 52);

    // With all 128 notes in range and a width of 600, the piano is 599 wide and each key gets 598
    // / 128, about 4.67 pixels.
    const int keys = piano.getRangeEnd() - piano.getRangeStart() + 1;
    const float keyWidth = (float) (piano.getWidth() - 1) / (float) keys;
    // Laid out before its window has a width, the piano has no room for a key:
    // its key width waits for the real size.
    if (keyWidth > 0.0f && keyWidth != piano.getKeyWidth())
        piano.setKeyWidth (keyWidth);

    for (int i = 0; i < numLayers; ++i)
        legends[i]->setBounds (i * (w / 8), h - 12, w / 8, 12);
}

void Keyboard::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int bottom = piano.getBottom();

    // The piano ends at h - 51, so this band fills the 33 rows from h - 50 to h - 18, just above
    // the frame's bottom line at h - 17.
    g.setColour (piano.findColour (juce::MidiKeyboardComponent::whiteNoteColourId));
    g.fillRect (0, bottom + 1, w, h - piano.getHeight() - 19);

    g.setColour (piano.findColour (juce::MidiKeyboardComponent::keySeparatorLineColourId));
    g.drawRect (0, 0, w, h - 16, 1);

    for (int n = 1; n < 128; ++n)
    {
        const bool black = juce::MidiMessage::isMidiNoteBlack (n);
        const float x = piano.getKeyStartPosition (n) - (black ? 0.0f : 1.0f);
        g.drawVerticalLine (piano.getX() + (int) x, (float) bottom + 1, (float) (h - 17));
    }
    g.drawHorizontalLine (bottom, 0.0f, (float) w);

    for (int i = 0; i < numLayers; ++i)
    {
        const auto& zone = zones[(size_t) i];
        if (! zone.active)
            continue;

        const int x1 = juce::jmax (1, (int) piano.getRectangleForKey (zone.lowNote).getX());
        const int x2 = (int) piano.getRectangleForKey (zone.highNote).getRight();
        const juce::Colour colour (layerColours[(size_t) i]);

        if (highlighted == i)
        {
            const juce::Rectangle<int> box (x1, bottom + 2, x2 - x1, 31);
            g.setColour (colour.withAlpha (0.85f));
            g.fillRoundedRectangle (box.reduced (1).toFloat(), 3.5f);
            g.setColour (juce::Colour (0xF0000000));
            drawInsetRoundedRectangle (g, box, 4.0f, 1.0f);
        }
        else
        {
            g.setColour (highlighted < 0 ? colour : colour.withAlpha (0.3f));
            // Bars are 3 pixels high, one every 4 pixels, so layer 7 starts 28 below layer 0 and
            // the stack is 31 high, the same as the highlight box.
            g.fillRect (x1, bottom + 2 + 4 * i, x2 - x1, 3);
        }
    }
}
