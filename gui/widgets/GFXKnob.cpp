/*
 * Maps the slider's value to a strip frame and wraps the base class's drag handling to note
 * whether a drag is under way.
 */
#include "gui/widgets/GFXKnob.h"
#include "gui/widgets/SliderFallback.h"
#include <cmath>

GFXKnob::GFXKnob (const juce::String& name) : GFXSlider (name, 0.0) {}

void GFXKnob::startedDragging()
{
    // Set before the base call, so whatever that call triggers already sees the drag.
    dragging = true;
    GFXSlider::startedDragging();
}

void GFXKnob::stoppedDragging()
{
    dragging = false;
    GFXSlider::stoppedDragging();
}

int GFXKnob::getFrameToShow() const
{
    if (! isEnabled())
        return 0;
    const auto span = getMaximum() - getMinimum();
    const float position = span > 0.0 ? (float) ((getValue() - getMinimum()) / span) : 0.0f;
    // Rounds to the nearest frame: 64 frames at the middle give floor (63 * 0.5 + 0.5) = 32. An
    // empty range counts as position 0 rather than dividing by zero.
    return (int) std::floor ((float) (framesNum - 1) * position + 0.5f);
}

void GFXKnob::paint (juce::Graphics& g)
{
    if (hasStrip())
    {
        drawFrame (g, getFrameToShow());
        return;
    }
    g.setFont (juce::Font (13.0f, juce::Font::plain));
    SliderFallback::paint (g, *this, getParameter(), juce::String::formatted ("%f", getValue()));
}
