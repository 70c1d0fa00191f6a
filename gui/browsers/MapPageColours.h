#pragma once

#include <juce_graphics/juce_graphics.h>

// The two map pages (MIDI control, host parameters) draw their tables in the
// same greys, so the header/body pairs are one declaration for both.
namespace MapPageColours
{
inline const juce::Colour header (0xff6e6e6e);
inline const juce::Colour body (0xffe3e3e3);
inline const juce::Colour numberHeader (0xff5b5b5b);
inline const juce::Colour numberBody (0xffbfbfbf);
} // namespace MapPageColours
