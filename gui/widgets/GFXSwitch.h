#pragma once

#include "gui/widgets/GFXSlider.h"

// A stepped selector (rotary, or a linear slider by its skin style) whose
// value snaps to multiples of 0.005, one strip frame per position.
class GFXSwitch : public GFXSlider
{
public:
    enum Style
    {
        vertical = 0,
        horizontal = 1,
        rotary = 2
    };

    explicit GFXSwitch (const juce::String& name);

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void paint (juce::Graphics& g) override;

    void setStyle (Style newStyle);
    Style getStyle() const noexcept { return style; }
    int getFrameToShow() const;

private:
    Style style = rotary;
};
