#pragma once

#include "LayoutTable.h"

// Draws one widget strip: every frame of a knob, fader, switch, button, lamp,
// meter or wheel, stacked from the top, as the image table's look says.
class StripPainter
{
public:
    // An invalid image (and a message in errors) when the look is unknown.
    static juce::Image paint (const LayoutImage& image, int width, int height, int frames, juce::StringArray& errors);

    static juce::Image knobFrame (int size, float position, bool bipolar);
    static juce::Image faderFrame (int width, int height, float position);
    static juce::Image lcdFrame (int width, int height, const juce::String& text);
    static juce::Image segmentsFrame (int width, int height, const juce::StringArray& texts, int selected);
    static juce::Image ledFrame (int width, int height, bool on);
    static juce::Image stepFrame (int width, int height, bool on, juce::Colour colour);
    static juce::Image pushFrame (int width, int height, const juce::String& label, bool lit, bool pressed);
    static juce::Image iconButtonFrame (int width, int height, const juce::String& icon, bool pressed);
    static juce::Image lampFrame (int width, int height, juce::Colour colour, bool on);
    static juce::Image meterFrame (int width, int height, int level, int levels);
    static juce::Image channelFrame (int width, int height, int frame);
    static juce::Image wheelFrame (int width, int height, float position, bool centred);
    static juce::Image padlockFrame (int width, int height, bool locked);
    static juce::Image selectorFrame (int width, int height, const juce::String& text);
};
