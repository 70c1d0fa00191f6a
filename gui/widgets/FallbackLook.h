#pragma once

#include <juce_graphics/juce_graphics.h>

// The plain look of widgets whose strip is missing: opaque grey levels are
// truncated to 8 bits (0.9 is 229, 0.7 is 178).
namespace FallbackLook
{
inline juce::Colour grey (float level) noexcept
{
    const auto v = (juce::uint8) juce::jlimit (0, 255, (int) (level * 255.0f));
    return juce::Colour (v, v, v);
}

// A 16 x 16 box centred in a width x height area (never left of or above
// 0), outlined in black, with a black dot of the given diameter (none at 0).
void drawStateBox (juce::Graphics& g, int width, int height, juce::Colour fill, float dotDiameter);
} // namespace FallbackLook
