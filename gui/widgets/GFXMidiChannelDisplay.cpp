/*
 * Shows a slider value as a MIDI channel, from a strip or as an outlined ALL or number.
 */
#include "gui/widgets/GFXMidiChannelDisplay.h"
#include "gui/widgets/FallbackLook.h"
#include <cmath>

GFXMidiChannelDisplay::GFXMidiChannelDisplay (const juce::String& name) : GFXSlider (name, 0.0) {}

int GFXMidiChannelDisplay::getFrameToShow() const
{
    if (! isEnabled())
        return 0;
    // Skipping the disabled frame leaves framesNum - 1 frames for the value: with 18 of them, 0.25
    // gives 1 + floor (4.5) = 5, which is channel 4.
    return 1 + (int) std::floor (getValue() * (framesNum - 2) + 0.5);
}

void GFXMidiChannelDisplay::paint (juce::Graphics& g)
{
    if (hasStrip())
    {
        drawFrame (g, getFrameToShow());
        return;
    }
    // The same rounding in sixteenths: 0.25 gives 4, and 0 means all channels.
    const int n = (int) std::floor (getValue() * 16.0 + 0.5);
    g.setFont (juce::Font ("Tahoma", 0.75f * (float) getHeight(), juce::Font::plain));
    g.setColour (isEnabled() ? juce::Colours::black : FallbackLook::grey (0.7f));
    g.drawRect (getLocalBounds(), 1);
    g.drawFittedText (n == 0 ? juce::String ("ALL") : juce::String (n), juce::Rectangle<int> (3, 0, getWidth() - 6, getHeight()),
                      juce::Justification::centred, 1, 0.7f);
}
