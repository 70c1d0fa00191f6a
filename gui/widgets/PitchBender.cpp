/*
 * Converts between the knob's -1..1 and the parameter's 0..1 in both directions.
 */
#include "gui/widgets/PitchBender.h"

PitchBender::PitchBender (const juce::String& name) : GFXKnob (name)
{
    setRange (-1.0, 1.0, 0.0);
    setValue (0.0, juce::dontSendNotification);
}

void PitchBender::updateFromParameter (Parameter* p)
{
    // Silent, so that a parameter change is not written straight back by valueChanged.
    if (p != nullptr)
        setValue (p->getNormalisedValue() * 2.0 - 1.0, juce::dontSendNotification);
}

void PitchBender::valueChanged()
{
    if (auto* p = getParameter())
    {
        p->setNormalisedValue ((float) ((getValue() + 1.0) * 0.5), true);
        notifyValueChanged();
    }
}

void PitchBender::stoppedDragging()
{
    GFXKnob::stoppedDragging();
    // The notification runs valueChanged, which returns the parameter to 0.5 as well.
    setValue (0.0, juce::sendNotificationSync);
}
