/*
 * Paints a preview of the finished skin from the layout table and the generated images. draw makes
 * one view of the main window for each of three panel choices, adds a sheet of the pictures the
 * layout does not use and stacks them all. view walks the table's widgets and hands those on the
 * chosen panels to drawWidget, which picks a plausible frame by class and copies it with
 * drawFrame. The frame numbers written out here rely on the cell order that CellStrips produces.
 */
#include "ContactSheet.h"
#include "Drawing.h"
#include "SkinFormat.h"
#include "SkinValidator.h"

namespace
{
// Takes the strip as frames of equal height, one above the other: 132 rows with 11 frames make 12
// each, so frame 3 is copied from row 36. A frame out of range is clamped, and an invalid image
// draws nothing.
void drawFrame (juce::Graphics& g, const juce::Image& strip, int frames, int frame, juce::Point<int> at)
{
    if (! strip.isValid() || frames < 1)
        return;
    const int h = strip.getHeight() / frames;
    g.drawImage (strip, at.x, at.y, strip.getWidth(), h, 0, juce::jlimit (0, frames - 1, frame) * h, strip.getWidth(), h);
}

void drawText (juce::Graphics& g, const juce::Image& font, const juce::String& text, juce::Rectangle<int> area)
{
    using namespace SkinFormat;
    // Only whole cells are used and the rest is split on both sides: with cells 6 wide, 100 pixels
    // hold 16 and the text starts 2 in. Longer text is cut off.
    const int cells = area.getWidth() / fontCellWidth;
    const int x0 = area.getX() + (area.getWidth() - cells * fontCellWidth) / 2;
    const int y0 = area.getY() + (area.getHeight() - fontCellHeight) / 2;
    for (int k = 0; k < cells; ++k)
    {
        // Places behind the end of the text become spaces, and characters the font lacks are
        // clamped to its first or last glyph. The index therefore stays in the normal half of the
        // strip, though the frame count must cover both halves.
        const int c =
            juce::jlimit (fontFirstCharacter, fontFirstCharacter + fontGlyphs - 1, k < text.length() ? (int) text[k] : 32);
        drawFrame (g, font, fontGlyphs * 2, c - fontFirstCharacter, { x0 + k * fontCellWidth, y0 });
    }
}
} // namespace

void ContactSheet::drawWidget (juce::Graphics& g, const LayoutTable& table, const ImageSet& images, const LayoutWidget& w,
                               int index)
{
    using namespace SkinFormat;
    const auto at = w.bounds.getPosition();
    if (w.className == "Display")
    {
        g.setColour (juce::Colour (0xff1a1206));
        g.fillRect (w.bounds);
        drawText (g, images.get (fontImage), w.link.isNotEmpty() ? juce::String ("Default") : w.name, w.bounds);
    }
    else if (w.className == "NumericDisplay")
    {
        int x = at.x;
        // A range that goes below zero reserves a sign cell, here blank, which moves the digits
        // one cell to the right.
        if (w.attributes["minValue"].getIntValue() < 0)
        {
            drawFrame (g, images.get (signImage), signFrames, 0, { x, at.y });
            x += digitCellWidth;
        }
        // Shows 1 to 12 depending on index, but not less than the minimum. Index 10 gives 11, so
        // both digits use frame 2, the digit 1; index 4 gives 5, with a blank tens place and frame
        // 6.
        const int value = juce::jmax (w.attributes["minValue"].getIntValue(), 1 + index % 12);
        drawFrame (g, images.get (digitImage), digitFrames, value >= 10 ? value / 10 + 1 : 0, { x, at.y });
        drawFrame (g, images.get (digitImage), digitFrames, value % 10 + 1, { x + digitCellWidth, at.y });
    }
    else if (w.className == "NoteDisplay")
    {
        // A range end shows G, dash, H and a range start C, dash, 0, which are the frames 5 and 11
        // or 1 and 1 of the note and octave strips.
        const bool end = w.name.contains ("End");
        drawFrame (g, images.get (notesImage), notesFrames, end ? 5 : 1, at);
        drawFrame (g, images.get (tonesImage), tonesFrames, 2, at.translated (notesCellWidth, 0));
        drawFrame (g, images.get (octavesImage), octavesFrames, end ? 11 : 1, at.translated (notesCellWidth + tonesCellWidth, 0));
    }
    else if (w.className == "MidiKeyboard")
    {
        // Two passes, because the black keys lie over the white ones and must be drawn last. A key
        // less than 200 pixels high counts as black. Note 60 is shown in its middle frame, the
        // others in frame 0.
        for (bool blackPass : { false, true })
            for (const auto& k : table.keys)
                if ((k.bounds.getHeight() < 200) == blackPass)
                    drawFrame (g, images.get (k.image), k.frames, k.note == 60 ? k.frames / 2 : 0, k.bounds.getPosition());
    }
    else if (w.className == "ModulationMatrix")
    {
        // Only a name ending in 1 is drawn, as a plain field with a line every 20 pixels; the
        // other matrix widgets leave no mark.
        if (w.name.endsWith ("1"))
        {
            g.setColour (juce::Colour (0xff202328));
            g.fillRect (w.bounds);
            g.setColour (juce::Colour (0xff3a3f47));
            for (int y = w.bounds.getY() + 20; y < w.bounds.getBottom(); y += 20)
                g.drawHorizontalLine (y, (float) w.bounds.getX(), (float) w.bounds.getRight());
        }
    }
    else if (w.className != "Panel")
    {
        // Must be at least 1, as several cases below take a remainder by it.
        const int frames = SkinValidator::expectedStripFrames (w);
        // Spread the values a little so the sheet shows arcs, lit buttons and chosen items.
        int frame = 0;
        // The factor moves neighbouring knobs well apart: with 128 frames, index 1 gives frame 40
        // and index 2 gives 63.
        if (w.className == "Knob")
            frame = (index * 23 + 17) % frames;
        else if (w.className == "Switch" || w.className == "MidiChannelDisplay")
            frame = index % frames;
        else if (w.className == "ToggleButton")
            frame = (index % 3 == 0) ? 1 : 0;
        else if (w.className == "MultiStateButton")
            frame = w.name.contains ("Layer1Select") || w.name.contains ("Synth") ? 2 : 0;
        else if (w.className == "PitchBender")
            frame = frames / 2;
        else if (w.className == "Animation")
            frame = (index * 7) % frames;
        drawFrame (g, images.get (w.image), frames, frame, at);
    }
}

juce::Image ContactSheet::view (const LayoutTable& table, const ImageSet& images, const juce::StringArray& panels)
{
    // The table must contain MainPanel; its size becomes the size of the view.
    const auto* root = table.findWidget ("MainPanel");
    auto image = Drawing::newImage (root->bounds.getWidth(), root->bounds.getHeight());
    juce::Graphics g (image);
    int index = 0;
    std::vector<juce::Rectangle<int>> drawn;
    for (const auto& w : table.widgets)
    {
        // Counts every widget, drawn or not, so one that appears in several views gets the same
        // index and looks the same in each.
        ++index;
        // Painting follows the table's order, so a panel has to come before the widgets that lie
        // on it or its background would cover them.
        if (w.className == "Panel" && panels.contains (w.name))
            g.drawImageAt (images.get (w.image), w.bounds.getX(), w.bounds.getY());
        else if (panels.contains (w.parent))
        {
            // Widgets sharing a place (rate knob or note rate, gate or length steps) show one at a time.
            if (std::any_of (drawn.begin(), drawn.end(), [&w] (auto r) { return r.intersects (w.bounds); }))
                continue;
            // The first widget in table order claims the place, and later ones that overlap it are
            // left out.
            drawn.push_back (w.bounds);
            drawWidget (g, table, images, w, index);
        }
    }
    return image;
}

juce::Image ContactSheet::dialogPictures (const LayoutTable& table, const ImageSet& images, int width)
{
    // Every picture that is not part of the skin, in name order, on the dialogs' light grey.
    auto sheet = Drawing::newImage (width, 675);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xffc5c5c5));
    int x = 8, y = 8, rowHeight = 0;
    for (const auto& [name, bytes] : images.files())
    {
        const auto image = images.get (name);
        if (! image.isValid() || table.findImage (name) != nullptr)
            continue;
        // Large pictures are cropped to their top left part, not scaled, as source and target have
        // the same size.
        const int w = juce::jmin (image.getWidth(), 240), h = juce::jmin (image.getHeight(), 220);
        // Starts a new row when the picture and its margin do not fit: at width 1000, x = 760 with
        // a 240 wide picture needs 1008. The row moves down by the tallest picture in it.
        if (x + w + 8 > width)
        {
            x = 8;
            y += rowHeight + 8;
            rowHeight = 0;
        }
        g.drawImage (image, x, y, w, h, 0, 0, w, h);
        x += w + 8;
        rowHeight = juce::jmax (rowHeight, h);
    }
    return sheet;
}

juce::Image ContactSheet::draw (const LayoutTable& table, const ImageSet& images)
{
    const juce::StringArray common { "MainPanel", "ControlBarPanel", "BottomPanel" };
    juce::Array<juce::Image> views;
    for (const auto* panel : { "SynthesisPanel", "ModulationMatrixPanel", "MixerPanel" })
    {
        // A fresh copy for each view, so the panel added for one does not show up in the next.
        auto panels = common;
        panels.add (panel);
        if (juce::String (panel) == "SynthesisPanel")
            panels.add ("ChorusPanel");
        views.add (view (table, images, panels));
    }
    // Takes the width of the first view, so the sheet lines up with it in the stack; this has to
    // come after the loop that fills views.
    views.add (dialogPictures (table, images, views[0].getWidth()));
    return Drawing::stack (views);
}
