/*
 * Draws the small picture strips that the displays take their characters from and adds them to an
 * ImageSet under the names in SkinFormat. addAll builds each strip from single cells stacked top
 * to bottom, most of them made by sevenSegmentCell from a mask of segment bits. A reader picks a
 * cell by its position, so the order of the cells is a contract: every strip but the font starts
 * with a blank cell, and real content begins at frame 1. Changing an order here means changing
 * whoever computes frame numbers, such as ContactSheet.
 */
#include "CellStrips.h"
#include "DotMatrixFont.h"
#include "Drawing.h"
#include "SkinFormat.h"
#include "SkinPalette.h"

namespace
{
// These one-letter names hold for the whole file, so a Graphics object called g would hide the
// middle segment's bit; the drawing code uses other names.
enum Segment
{
    a = 1,
    b = 2,
    c = 4,
    d = 8,
    e = 16,
    f = 32,
    g = 64
};
// The order gives the frames in the notes strip: C lands on frame 1, G on 5 and b on 7.
constexpr int letterSegments[7] = { a | d | e | f,     b | c | d | e | g,     a | d | e | f | g, a | e | f | g,
                                    a | c | d | e | f, a | b | c | e | f | g, c | d | e | f | g }; // C D E F G A b
constexpr int dash = g, letterH = b | c | e | f | g;
} // namespace

// Returns the mask of lit segments: 1 gives b | c = 6, and 8 gives all seven bits, 127. Values
// outside 0 to 9 are clamped, so 12 shows as 9.
int CellStrips::segmentsForDigit (int digit)
{
    static constexpr int table[10] = { a | b | c | d | e | f, b | c,         a | b | d | e | g,
                                       a | b | c | d | g,     b | c | f | g, a | c | d | f | g,
                                       a | c | d | e | f | g, a | b | c,     a | b | c | d | e | f | g,
                                       a | b | c | d | f | g };
    return table[juce::jlimit (0, 9, digit)];
}

// Draws all seven segments each time and lets the mask choose the colour only. With lit false
// every segment is unlit whatever the mask, which gives the blank cell.
juce::Image CellStrips::sevenSegmentCell (int width, int segments, bool lit)
{
    // Segments are whole pixels so the digits stay crisp at their small size;
    // unlit segments stay faintly visible, as on a real LED display.
    auto cell = Drawing::newImage (width, SkinFormat::cellHeight);
    juce::Graphics gr (cell);
    gr.fillAll (SkinPalette::lcdBackground);
    // A digit is 6 pixels wide and centred: a width of 10 puts its sides at x = 2 and 7. It covers
    // rows 1 to 11, so a cell needs at least 12 rows.
    const int left = (width - 6) / 2, right = left + 5;
    const int rows[3] = { 1, 6, 11 };
    auto paint = [&] (int bit, juce::Rectangle<int> r) {
        gr.setColour ((segments & bit) != 0 && lit ? SkinPalette::lcdText : SkinPalette::lcdUnlit);
        gr.fillRect (r);
    };
    paint (a, { left + 1, rows[0], 4, 1 });
    paint (g, { left + 1, rows[1], 4, 1 });
    paint (d, { left + 1, rows[2], 4, 1 });
    paint (f, { left, rows[0] + 1, 1, 4 });
    paint (b, { right, rows[0] + 1, 1, 4 });
    paint (e, { left, rows[1] + 1, 1, 4 });
    paint (c, { right, rows[1] + 1, 1, 4 });
    return cell;
}

juce::Image CellStrips::fontStrip()
{
    using namespace SkinFormat;
    auto strip = Drawing::newImage (fontCellWidth, fontCellHeight * fontGlyphs * 2);
    juce::Graphics gr (strip);
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < fontGlyphs; ++i)
        {
            // The second half repeats all glyphs with the colours swapped, so the caret form of a
            // character lies exactly fontGlyphs frames after its normal form.
            const int y = (half * fontGlyphs + i) * fontCellHeight;
            const bool caret = half == 1;
            gr.setColour (caret ? SkinPalette::lcdText : SkinPalette::lcdBackground);
            gr.fillRect (0, y, fontCellWidth, fontCellHeight);
            DotMatrixFont::draw (gr, juce::String::charToString ((juce::juce_wchar) (fontFirstCharacter + i)), 1, y + 1,
                                 caret ? SkinPalette::lcdBackground : SkinPalette::lcdText);
        }
    return strip;
}

void CellStrips::addAll (ImageSet& out)
{
    using namespace SkinFormat;
    out.add (fontImage, fontStrip());

    // Digit n ends up in frame n + 1, leaving frame 0 for an empty place such as a missing tens
    // digit.
    juce::Array<juce::Image> digits { sevenSegmentCell (digitCellWidth, 0, false) };
    for (int i = 0; i < 10; ++i)
        digits.add (sevenSegmentCell (digitCellWidth, segmentsForDigit (i), true));
    out.add (digitImage, Drawing::stack (digits));

    out.add (signImage,
             Drawing::stack ({ sevenSegmentCell (digitCellWidth, 0, false), sevenSegmentCell (digitCellWidth, dash, true) }));

    juce::Array<juce::Image> notes { sevenSegmentCell (notesCellWidth, 0, false) };
    for (int s : letterSegments)
        notes.add (sevenSegmentCell (notesCellWidth, s, true));
    notes.add (sevenSegmentCell (notesCellWidth, dash, true));
    out.add (notesImage, Drawing::stack (notes));

    // The sharp is drawn as a small hash beside the letter; the dash marks a white key.
    auto sharp = sevenSegmentCell (tonesCellWidth, 0, false);
    {
        juce::Graphics gr (sharp);
        // Wipes the unlit segments that sevenSegmentCell has drawn, since they would show through
        // the hash.
        gr.fillAll (SkinPalette::lcdBackground);
        gr.setColour (SkinPalette::lcdText);
        gr.fillRect (2, 1, 1, 6);
        gr.fillRect (4, 1, 1, 6);
        gr.fillRect (1, 2, 5, 1);
        gr.fillRect (1, 5, 5, 1);
    }
    auto blankTone = Drawing::newImage (tonesCellWidth, cellHeight);
    auto dashTone = Drawing::newImage (tonesCellWidth, cellHeight);
    {
        juce::Graphics g0 (blankTone);
        g0.fillAll (SkinPalette::lcdBackground);
        juce::Graphics g2 (dashTone);
        g2.fillAll (SkinPalette::lcdBackground);
        g2.setColour (SkinPalette::lcdText);
        g2.fillRect (1, 6, 4, 1);
    }
    // Frame order: 0 blank, 1 sharp, 2 dash.
    out.add (tonesImage, Drawing::stack ({ blankTone, sharp, dashTone }));

    // Frames 1 to 10 hold the digits 0 to 9, then come H in 11 and the dash in 12.
    juce::Array<juce::Image> octaves { sevenSegmentCell (octavesCellWidth, 0, false) };
    for (int i = 0; i < 10; ++i)
        octaves.add (sevenSegmentCell (octavesCellWidth, segmentsForDigit (i), true));
    octaves.add (sevenSegmentCell (octavesCellWidth, letterH, true));
    octaves.add (sevenSegmentCell (octavesCellWidth, dash, true));
    out.add (octavesImage, Drawing::stack (octaves));
}
