/*
 * Turns a normalised value into a strip frame and paints it or, without a strip, a box whose dot
 * grows with the frame. Parameter updates, skin loading and the timer all go through setFrame,
 * which ignores a frame already shown. Whether the component counts as opaque depends on both the
 * image and the frame, so a change of either works it out again.
 */
#include "gui/widgets/GFXAnimation.h"
#include "gui/widgets/FallbackLook.h"
#include "gui/widgets/ImageStrip.h"
#include <cmath>

GFXAnimation::GFXAnimation (const juce::String& name) : juce::Component (name) {}

void GFXAnimation::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                                BasePluginEditor* editor)
{
    BaseGFXController::loadFromXml (element, parameters, events, editor);
    setFrame (0);
    repaint();
}

void GFXAnimation::updateFromParameter (Parameter* p)
{
    if (p != nullptr)
        setNormalisedValue (p->getNormalisedValue());
}

void GFXAnimation::frameSizeChanged() { setSize (frameWidth, frameHeight); }

void GFXAnimation::imageChanged()
{
    stripOpaque = ImageStrip::isOpaque (image);
    updateOpacity();
}

// JUCE does not paint what lies behind an opaque component, so the flag must be off whenever the
// strip does not cover the area: without a strip, or with a frame outside it.
void GFXAnimation::updateOpacity() { setOpaque (stripOpaque && hasStrip() && frame >= 0 && frame < framesNum); }

void GFXAnimation::positionChanged() { setTopLeftPosition (skinX, skinY); }

void GFXAnimation::setNormalisedValue (float x)
{
    // NaN is caught first, as clamping would not remove it and converting it to int is undefined.
    x = std::isnan (x) ? 0.0f : juce::jlimit (0.0f, 1.0f, x);
    // Adding 0.5 before floor rounds to the nearest frame: 5 frames and x = 0.6 give floor (2.9) =
    // 2.
    setFrame ((int) std::floor ((float) (framesNum - 1) * x + 0.5f));
}

void GFXAnimation::setFrame (int f)
{
    if (f == frame)
        return;
    frame = f;
    updateOpacity();
    repaint();
}

void GFXAnimation::timerCallback()
{
    stopTimer();
    setFrame (0);
}

void GFXAnimation::paint (juce::Graphics& g)
{
    if (hasStrip())
        drawFrame (g, isBlinkPhaseOn() ? 0 : frame);
    else
        paintFallback (g);
}

void GFXAnimation::paintFallback (juce::Graphics& g)
{
    // Needing two frames also keeps framesNum - 1, the divisor below, above zero.
    const bool dot = framesNum >= 2 && frame != 0;
    FallbackLook::drawStateBox (g, getWidth(), getHeight(), FallbackLook::grey (0.9f),
                                dot ? 10.0f * (float) frame / (float) (framesNum - 1) : 0.0f);
}
