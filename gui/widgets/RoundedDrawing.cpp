/*
 * Draws rounded boxes and frames that stay within the given rectangle, the outline routine being
 * shared by the box and the overlay.
 */
#include "gui/widgets/RoundedDrawing.h"

void drawInsetRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> rect, float cornerSize, float lineThickness)
{
    // A stroke is centred on its path: for a width of 10 and a line of 2, the path runs from 1 to
    // 9 and the ink covers 0 to 10.
    const auto half = lineThickness * 0.5f;
    g.drawRoundedRectangle ((float) rect.getX() + half, (float) rect.getY() + half, (float) rect.getWidth() - lineThickness,
                            (float) rect.getHeight() - lineThickness, cornerSize, lineThickness);
}

void fillRoundedRectangleArea (juce::Graphics& g, juce::Rectangle<int> rect, float cornerSize)
{
    if (g.getClipBounds().isEmpty())
        return;
    g.fillRoundedRectangle (rect.toFloat(), cornerSize);
}

void drawFilledRoundedBox (juce::Graphics& g, juce::Rectangle<int> rect, juce::Colour fill, juce::Colour outline,
                           float cornerSize, float lineThickness)
{
    g.setColour (fill);
    // The slightly smaller radius lets the inset fill follow the curve of the outline drawn over
    // it.
    fillRoundedRectangleArea (g, rect.reduced (1), cornerSize - 0.5f);
    g.setColour (outline);
    drawInsetRoundedRectangle (g, rect, cornerSize, lineThickness);
}

void drawRoundedFrameOverlay (juce::Graphics& g, juce::Rectangle<int> rect, juce::Colour colour)
{
    constexpr float corner = 6.0f;
    juce::Path outside;
    outside.addRectangle (rect);
    outside.addRoundedRectangle (rect.reduced (1).toFloat(), corner);
    // With even-odd filling the area covered by both shapes stays open, and only the corners and
    // the one-pixel rim take the colour.
    outside.setUsingNonZeroWinding (false);
    g.setColour (colour);
    g.fillPath (outside);

    g.setColour (juce::Colours::white);
    drawInsetRoundedRectangle (g, rect, corner, 1.0f);
}
