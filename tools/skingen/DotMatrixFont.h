#pragma once

#include <juce_graphics/juce_graphics.h>

// The 5 x 7 dot-matrix font every text in the skin pictures is drawn with.
// It is a table of our own, so the pictures never depend on installed fonts.
class DotMatrixFont
{
public:
    static constexpr int glyphWidth = 5;
    static constexpr int glyphHeight = 7;
    static constexpr int advance = 6; // one blank column between glyphs

    // Bit r of column c is set when the dot at row r (0 = top) is lit.
    static uint8_t column (juce::juce_wchar c, int col);
    static bool dot (juce::juce_wchar c, int col, int row);

    static int textWidth (const juce::String& text);

    // Draws text with its top-left dot at (x, y); each dot is scale x scale pixels.
    static void draw (juce::Graphics& g, const juce::String& text, int x, int y, juce::Colour colour, int scale = 1);
    static void drawCentred (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour);
};
