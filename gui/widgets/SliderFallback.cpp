/*
 * Draws the outline first, then the slider, and the texts last so that they stay readable on top.
 */
#include "gui/widgets/SliderFallback.h"
#include "gui/widgets/FallbackLook.h"
#include "parameters/Parameter.h"

namespace SliderFallback
{
void paint (juce::Graphics& g, juce::Slider& slider, Parameter* parameter, const juce::String& unboundValueText)
{
    juce::String valueText = unboundValueText;
    juce::String nameText;
    if (parameter != nullptr)
    {
        nameText = parameter->getName();
        // A bound parameter's text replaces the caller's; without one the name stays empty.
        valueText = parameter->getTextValue();
    }

    const auto area = slider.getLocalBounds();
    g.setColour (FallbackLook::grey (0.7f));
    g.drawRect (area, 1);
    // The qualified call bypasses virtual dispatch, so a widget whose own paint leads here does
    // not recurse.
    slider.juce::Slider::paint (g);
    g.setColour (juce::Colours::black);
    g.drawFittedText (valueText, area, juce::Justification::centredTop, 2, 0.7f);
    g.drawFittedText (nameText, area, juce::Justification::centredBottom, 2, 0.7f);
}
} // namespace SliderFallback
