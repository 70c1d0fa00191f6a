#pragma once

#include <juce_graphics/juce_graphics.h>

// Small drawing helpers shared by every painter of the generator.
namespace Drawing
{
// A cleared ARGB picture held in memory (never a native surface, so the
// bytes are the same on every machine).
juce::Image newImage (int width, int height);

// Copies a w x h block of pixels exactly (no blending) from source to destination.
void copyPixels (juce::Image& destination, int dx, int dy, const juce::Image& source, int sx, int sy, int w, int h);

// Stacks frames vertically into one strip; all frames share the first one's size.
juce::Image stack (const juce::Array<juce::Image>& frames);

// The part of image inside area, as its own picture.
juce::Image crop (const juce::Image& image, juce::Rectangle<int> area);

// A shape given in a unit square (0..1), placed into area.
juce::Path place (const juce::Path& unitPath, juce::Rectangle<float> area);

// The outline of path as a fillable shape, thickness in the path's own units.
juce::Path stroke (const juce::Path& path, float thickness, bool roundEnds = true);

// A soft shadow: the shape filled with colour, blurred by radius pixels.
void dropShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour, int radius, juce::Point<int> offset);

juce::Path eighthNotePair (juce::Rectangle<float> area);
juce::Path star (juce::Point<float> centre, float outerRadius, float innerRadius);
} // namespace Drawing
