#include "gui/widgets/GFXSlider.h"

GFXSlider::GFXSlider (const juce::String& name, double interval)
    : juce::Slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox)
{
    // Made without a text box from the start: the framework's default slider
    // builds one (a label with its font) only to drop it again.
    setName (name);
    setSliderStyle (juce::Slider::RotaryVerticalDrag);
    setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    setRange (0.0, 1.0, interval);
    setValue (0.0, juce::dontSendNotification);
}

void GFXSlider::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                             BasePluginEditor* editor)
{
    BaseGFXController::loadFromXml (element, parameters, events, editor);
    applySkinBounds (*this);
    repaint();
}

void GFXSlider::updateFromParameter (Parameter* p)
{
    if (p != nullptr)
        setValue (p->getNormalisedValue(), juce::dontSendNotification);
}

void GFXSlider::valueChanged()
{
    if (auto* p = getParameter())
    {
        p->setNormalisedValue ((float) getValue(), true);
        notifyValueChanged();
    }
}

void GFXSlider::startedDragging() { beginGesture(); }

void GFXSlider::stoppedDragging() { endGesture(); }
