#pragma once

#include "gui/widgets/BaseGFXController.h"
#include <juce_gui_basics/juce_gui_basics.h>

// What knobs, switches and the channel display share: the framework slider
// (0..1, no text box) mapped onto the bound parameter's normalised value,
// its drags reported as gestures, its bounds taken from the skin.
class GFXSlider : public BaseGFXController, public juce::Slider
{
public:
    // Editor listeners here; the framework's own listeners stay reachable.
    using GUIController::addListener;
    using juce::Slider::addListener;

    GFXSlider (const juce::String& name, double interval);

    void loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                      BasePluginEditor* editor) override;
    void updateFromParameter (Parameter* p) override;

    void valueChanged() override;
    void startedDragging() override;
    void stoppedDragging() override;
};
