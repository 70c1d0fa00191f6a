/*
 * Draws rounded boxes whose outline stays inside the given rectangle, with the fill painted first
 * and the outline over it.
 */
#pragma once

// Temporary: the rounded-frame helpers until the look-and-feel's own land.
#include <juce_gui_basics/juce_gui_basics.h>

namespace dialogs_standin
{
inline void drawInsetRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> r, float corner, float t)
{
    // A stroke is centred on its path, so the path moves in by half the thickness: with t = 2, a
    // box 10 wide is drawn 8 wide.
    g.drawRoundedRectangle ((float) r.getX() + t * 0.5f, (float) r.getY() + t * 0.5f,
                            (float) r.getWidth() - t, (float) r.getHeight() - t, corner, t);
}

inline void fillRoundedRectangleArea (juce::Graphics& g, juce::Rectangle<int> r, float corner)
{
    g.fillRoundedRectangle (r.toFloat(), corner);
}

inline void drawFilledRoundedBox (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour fill,
                                  juce::Colour outline, float corner, float t)
{
    g.setColour (fill);
    fillRoundedRectangleArea (g, r.reduced (1), corner - 0.5f);
    g.setColour (outline);
    drawInsetRoundedRectangle (g, r, corner, t);
}
} // namespace dialogs_standin
