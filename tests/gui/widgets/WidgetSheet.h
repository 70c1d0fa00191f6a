#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <vector>

class DefaultLookAndFeel;

// Every framework widget the editor's dialogs use, and the own controls,
// drawn by the editor's look-and-feel into images, one swatch each, and laid
// out on one contact sheet for people to look at.
namespace widgetsheet
{
struct Swatch
{
    juce::String name;
    juce::Image image;
};

std::vector<Swatch> drawAll (DefaultLookAndFeel& laf);
const Swatch* find (const std::vector<Swatch>& swatches, const juce::String& name);
juce::Image makeContactSheet (const std::vector<Swatch>& swatches);
} // namespace widgetsheet
