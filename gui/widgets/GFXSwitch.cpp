/*
 * Shows a slider value as one frame of an image strip, or as a drawn fallback when there is no
 * strip. The slider base handles the parameter and the gestures; the code here adds the drag style
 * read from the skin and the mapping from value to frame.
 */
#include "gui/widgets/GFXSwitch.h"
#include "gui/widgets/SliderFallback.h"
#include "parameters/NumberText.h"
#include "parameters/XmlHelpers.h"
#include <cmath>

GFXSwitch::GFXSwitch (const juce::String& name) : GFXSlider (name, 0.005) {}

void GFXSwitch::setStyle (Style newStyle)
{
    style = newStyle;
    setSliderStyle (style == vertical     ? juce::Slider::LinearVertical
                    : style == horizontal ? juce::Slider::LinearHorizontal
                                          : juce::Slider::RotaryVerticalDrag);
    repaint();
}

void GFXSwitch::loadFromXml (const juce::XmlElement& element, ParameterManager& parameters, EventsMap& events,
                             BasePluginEditor* editor)
{
    GFXSlider::loadFromXml (element, parameters, events, editor);
    const auto styleText = XmlHelpers::getAttribute (element, "style");
    // Case is ignored, and a missing or unknown style keeps the current one.
    if (styleText.equalsIgnoreCase ("Rotary"))
        setStyle (rotary);
    else if (styleText.equalsIgnoreCase ("Horizontal"))
        setStyle (horizontal);
    else if (styleText.equalsIgnoreCase ("Vertical"))
        setStyle (vertical);
    repaint();
}

int GFXSwitch::getFrameToShow() const
{
    // A disabled switch shows the first frame whatever its value is.
    if (! isEnabled())
        return 0;
    // Rounds to the nearest frame, so that value 1 lands on the last one. With 5 frames, 0.6 gives
    // floor (2.9) = 2, 0.625 gives floor (3.0) = 3, and 1.0 gives 4.
    return (int) std::floor (getValue() * (framesNum - 1) + 0.5);
}

void GFXSwitch::paint (juce::Graphics& g)
{
    if (hasStrip())
    {
        drawFrame (g, getFrameToShow());
        return;
    }
    SliderFallback::paint (g, *this, getParameter(), NumberText::formatSignificant (getValue(), 9));
}
