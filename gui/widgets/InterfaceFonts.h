#pragma once

#include <juce_graphics/juce_graphics.h>

// The fonts of the dialogs and controls. They ask for "Tahoma"; where it is
// not installed (Linux), the framework's font lookup finds no such family and
// would draw nothing, so the installed stand-in family takes its place.
namespace InterfaceFonts
{
inline constexpr const char* family = "Tahoma";
inline constexpr const char* standInFamily = "DejaVu Sans";

// Texts: 13 plain. Titles and text buttons: 13 bold. Window titles: 15 bold.
juce::Font text();
juce::Font title();
juce::Font windowTitle();

// The family the interface fonts are drawn with on this machine.
juce::String familyInUse();
} // namespace InterfaceFonts
