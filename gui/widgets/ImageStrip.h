#pragma once

#include <juce_graphics/juce_graphics.h>

// Frames of a vertical image strip, cut without ever reading outside the
// image: a frame count of 0 or below counts as 1, and a frame that lies
// beyond the strip (or a strip too small for its frames) draws nothing.
namespace ImageStrip
{
// Image height / frames (integer division), 0 for an invalid image.
int frameHeight (const juce::Image& image, int frames) noexcept;

// True when the image holds at least one whole frame of the given size.
bool isUsable (const juce::Image& image, int frameWidth, int frameHeight) noexcept;

// True when no pixel of the image lets anything beneath show through.
bool isOpaque (const juce::Image& image);

// Copies frame `frame` (rows frame * frameHeight ..) unscaled to (x, y).
void drawFrame (juce::Graphics& g, const juce::Image& image, int frame, int frameWidth, int frameHeight, int x = 0, int y = 0);
} // namespace ImageStrip
