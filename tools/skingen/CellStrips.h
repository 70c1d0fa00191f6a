#pragma once

#include "ImageSet.h"

// The text and number cells of the displays: the dot-matrix font strip with
// its caret half, and seven-segment digit, sign, note-letter, sharp and
// octave cells, all lit amber on the LCD background.
class CellStrips
{
public:
    static void addAll (ImageSet& out);

    // Segment bits a..g = 0..6 (top, top right, bottom right, bottom, bottom left, top left, middle).
    static int segmentsForDigit (int digit);
    static juce::Image sevenSegmentCell (int width, int segments, bool lit);

private:
    static juce::Image fontStrip();
};
