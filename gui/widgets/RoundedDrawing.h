#pragma once

#include <juce_graphics/juce_graphics.h>

// Rounded frames shared by the dialogs, lists and browsers. Strokes are inset
// by half the line so a frame never spills over the rectangle it outlines.

// Strokes a rounded rectangle inside rect with the current colour.
void drawInsetRoundedRectangle (juce::Graphics& g, juce::Rectangle<int> rect, float cornerSize, float lineThickness);

// Fills rect as a rounded rectangle with the current colour.
void fillRoundedRectangleArea (juce::Graphics& g, juce::Rectangle<int> rect, float cornerSize);

// A filled box one pixel inside its outline, then the outline itself.
void drawFilledRoundedBox (juce::Graphics& g, juce::Rectangle<int> rect, juce::Colour fill, juce::Colour outline,
                           float cornerSize, float lineThickness);

// Covers the corners of rect outside a rounded box with colour and draws a
// white rim, so a square area reads as a rounded white-edged box.
void drawRoundedFrameOverlay (juce::Graphics& g, juce::Rectangle<int> rect, juce::Colour colour);
