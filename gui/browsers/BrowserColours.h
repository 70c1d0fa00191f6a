#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The colour ids the browsers and their lists draw with; the look-and-feel
// gives them their values, and a plain grey stands in under any other one.
namespace BrowserColours
{
enum Id
{
    background = 0x0F003100,
    listBackground = 0x0F003101,
    outline = 0x0F003102,
    selection = 0x0F003105
};

inline juce::Colour find (juce::Component& component, int id)
{
    if (component.isColourSpecified (id) || component.getLookAndFeel().isColourSpecified (id))
        return component.findColour (id);
    return id == listBackground ? juce::Colour (0xFFF0F0F0) : juce::Colour (0xFF909090);
}
} // namespace BrowserColours
