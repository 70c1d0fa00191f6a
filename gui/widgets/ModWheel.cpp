/*
 * Lets the base knob finish its drag, then resets it synchronously.
 */
#include "gui/widgets/ModWheel.h"

ModWheel::ModWheel (const juce::String& name) : GFXKnob (name) {}

void ModWheel::stoppedDragging()
{
    GFXKnob::stoppedDragging();
    setValue (0.0, juce::sendNotificationSync);
}
