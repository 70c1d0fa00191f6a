/*
 * Draws one bar per note above a keyboard and lets the mouse edit the bars. The table holds the
 * values being drawn, from 0 at the bottom to 1 at the top; updateFromProcessor fills it from the
 * matrix, at first and on each change message. Presses and drags go through setValuesAlongLine,
 * which writes to the table and the matrix together. The last mouse position is shared state: it
 * places the cross hair and the tip, and is the start of the next drag segment.
 */
#include "gui/dialogs/PitchTrackingComponent.h"
#include "gui/widgets/InterfaceImages.h"
#include "gui/widgets/RoundedDrawing.h"
#include "parameters/NoteNames.h"
#include "parameters/ParameterModulationMatrix.h"

namespace
{
const juce::Colour barLine (0xFFFF8400), barFill (0x80FF8400), crossHair (0x40FF8400);
const juce::Colour tipFill (0x80F5F53B), tipOutline (0xA0000000);
constexpr int pictureWidth = 897, pictureHeight = 200;
} // namespace

PitchTrackingComponent::PitchTrackingComponent (juce::MidiKeyboardState& keyboardState)
    : keyboard (keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard, {})
{
    background = InterfaceImages::load ("PitchTrackingGrid.png");
    // The picture sets the size; without one the fixed measures keep the graph usable on an empty
    // background.
    const int width = background.isValid() ? background.getWidth() : pictureWidth;
    const int height = background.isValid() ? background.getHeight() : pictureHeight;
    setSize (width, height + keyboardHeight);
    keyboard.setBounds (0, height, width, keyboardHeight);
    keyboard.updateKeyWidth();
    addAndMakeVisible (keyboard);
    graph = { 0, 0, width - 1, getHeight() - keyboardHeight };
    table.fill (0.0f);
}

PitchTrackingComponent::~PitchTrackingComponent()
{
    if (matrix != nullptr)
        matrix->getPitchScaleBroadcaster().removeChangeListener (this);
}

void PitchTrackingComponent::setModulationMatrix (ParameterModulationMatrix* newMatrix)
{
    if (newMatrix == matrix)
        return;
    if (matrix != nullptr)
        matrix->getPitchScaleBroadcaster().removeChangeListener (this);
    matrix = newMatrix;
    if (matrix != nullptr)
        matrix->getPitchScaleBroadcaster().addChangeListener (this);
    // With a null matrix this changes nothing, so the last bars stay on view.
    updateFromProcessor();
}

void PitchTrackingComponent::updateFromProcessor()
{
    if (matrix == nullptr)
        return;
    {
        // Held for the whole copy but released before the repaint, to keep the time under the lock
        // short.
        const juce::ScopedLock sl (matrix->getLock());
        for (int note = 0; note < numNotes; ++note)
            table[(size_t) note] = matrix->getPitchScale (note);
    }
    repaint();
}

void PitchTrackingComponent::changeListenerCallback (juce::ChangeBroadcaster*) { updateFromProcessor(); }

bool PitchTrackingComponent::isMouseOverGraph() const noexcept
{
    // The right and bottom edges are excluded, so the note worked out in getTipText stays below
    // numNotes.
    return mouse.x >= graph.getX() && mouse.x < graph.getRight() && mouse.y >= graph.getY() && mouse.y < graph.getBottom();
}

juce::Rectangle<int> PitchTrackingComponent::getTipBox() const
{
    // The box goes on the side of the pointer that has more room. In a graph 896 wide, a pointer
    // at 500 puts it at 415 to 490, one at 100 starts it at 110.
    const int x = mouse.x > graph.getWidth() / 2 ? mouse.x - 85 : mouse.x + 10;
    const int y = mouse.y > graph.getHeight() / 2 ? mouse.y - 30 : mouse.y + 10;
    return { x, y, 75, 20 };
}

juce::String PitchTrackingComponent::getTipText() const
{
    if (! isMouseOverGraph())
        return {};
    const int note = (int) ((double) (mouse.x - graph.getX()) / graph.getWidth() * numNotes);
    // In a graph 200 high, y 50 reads 75. The fraction is cut off before subtracting, so the
    // bottom row, y 199, reads 1.
    const int percent = 100 - (int) ((double) mouse.y / graph.getHeight() * 100.0);
    return noteNumberToName (note) + " : " + juce::String (percent);
}

void PitchTrackingComponent::paint (juce::Graphics& g)
{
    if (background.isValid())
        g.drawImageAt (background, 0, 0);

    const int h = graph.getHeight();
    for (int i = 0; i < numNotes; ++i)
    {
        const int x = barWidth * i;
        // The vertical axis runs downwards: a value of 0.25 in a height of 200 starts at 150 and
        // fills the 50 below.
        const int y = (int) ((1.0f - table[(size_t) i]) * (float) h);
        g.setColour (barLine);
        g.drawHorizontalLine (y, (float) x, (float) (x + barWidth));
        g.setColour (barFill);
        g.fillRect (x, y, barWidth, h - y);
    }

    if (isMouseOverGraph())
    {
        g.setColour (crossHair);
        g.drawHorizontalLine (mouse.y, (float) graph.getX(), (float) graph.getRight());
        g.drawVerticalLine (mouse.x, (float) graph.getY(), (float) graph.getBottom());

        const auto box = getTipBox();
        g.setColour (tipFill);
        fillRoundedRectangleArea (g, box.reduced (1), 4.5f);
        g.setColour (tipOutline);
        drawInsetRoundedRectangle (g, box, 5.0f, 1.0f);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        g.drawText (getTipText(), juce::Rectangle<int> (box.getX() + 5, box.getY(), 65, 20), juce::Justification::centred);
    }

    if (lineMode)
    {
        const auto colour = juce::Colours::red.withAlpha (0.75f);
        g.setColour (colour);
        g.drawLine (juce::Line<float> (anchor.toFloat(), mouse.toFloat()), 2.5f);
        for (const auto p : { anchor, mouse })
            g.drawEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (p.toFloat()), 3.0f);
    }
}

void PitchTrackingComponent::setValuesAlongLine (juce::Point<int> a, juce::Point<int> b)
{
    // Puts the points in order from left to right. With equal x both become b, so a vertical drag
    // sets its single column to the height where it ended.
    const auto left = a.x < b.x ? a : b;
    const auto right = b.x >= a.x ? b : a;
    const double slope = right.x == left.x ? 0.0 : (double) (right.y - left.y) / (double) (right.x - left.x);

    int lastNote = -1;
    // Walking every pixel column, not just the two ends, fills the bars that a fast drag jumped
    // over.
    for (int x = left.x; x <= right.x; ++x)
    {
        if (x < graph.getX() || x > graph.getRight())
            continue;
        const double y = (x - left.x) * slope + left.y;
        // With height 200, y 150 gives 0.25. The limits let a drag that leaves the graph above or
        // below still set 1 or 0.
        const auto value = (float) juce::jlimit (0.0, 1.0, 1.0 - (y - graph.getY()) / graph.getHeight());
        // The right edge itself is let through above and would give numNotes, hence the limit.
        const int note = juce::jlimit (0, numNotes - 1, (int) ((double) (x - graph.getX()) / graph.getWidth() * numNotes));
        // A note takes its value from the first column that falls in it; later ones are skipped,
        // so the matrix is written once per note.
        if (note == lastNote)
            continue;
        lastNote = note;
        table[(size_t) note] = value;
        if (matrix != nullptr)
            matrix->setPitchScale (note, value, true);
    }
}

void PitchTrackingComponent::trackMouse (const juce::MouseEvent& e)
{
    mouse = e.getPosition();
    repaint();
}

void PitchTrackingComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    setValuesAlongLine (p, p);
    mouse = p;
    // Looks at the mode left by the previous press, so it must run before the mode is set anew.
    // Right clicks at A and B and then a left click at C draw A to B and B to C, and end the
    // chain.
    if (lineMode)
        setValuesAlongLine (anchor, p);
    // A right click (re)starts a line from here; any other click ends it.
    lineMode = e.mods.isRightButtonDown();
    if (lineMode)
        anchor = p;
    repaint();
}

void PitchTrackingComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Joins the previous position to the new one, so it must come before trackMouse overwrites the
    // former. In line mode a drag moves only the preview line.
    if (! lineMode)
        setValuesAlongLine (mouse, e.getPosition());
    trackMouse (e);
}

void PitchTrackingComponent::mouseMove (const juce::MouseEvent& e) { trackMouse (e); }
void PitchTrackingComponent::mouseEnter (const juce::MouseEvent& e) { trackMouse (e); }
// Once the stored position lies outside the graph, the repaint leaves out the cross hair and tip.
void PitchTrackingComponent::mouseExit (const juce::MouseEvent& e) { trackMouse (e); }
void PitchTrackingComponent::mouseUp (const juce::MouseEvent& e) { trackMouse (e); }
