#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Parameter;

// The plain look of a slider widget without a strip (the editor's generic
// layout relies on it): a light outline, the look-and-feel's slider, and the
// value text at the top and the parameter's name at the bottom.
namespace SliderFallback
{
void paint (juce::Graphics& g, juce::Slider& slider, Parameter* parameter, const juce::String& unboundValueText);
} // namespace SliderFallback
