/*
 * Paints the fill first, then the outline and the dot over it in the same black.
 */
#include "gui/widgets/FallbackLook.h"

namespace FallbackLook
{
void drawStateBox (juce::Graphics& g, int width, int height, juce::Colour fill, float dotDiameter)
{
    // Width 40 gives 12; below 16 the clamp gives 0, so the box keeps its top-left corner.
    const int left = juce::jmax (0, (width - 16) / 2);
    const int top = juce::jmax (0, (height - 16) / 2);
    g.setColour (fill);
    g.fillRect (left, top, 16, 16);
    g.setColour (juce::Colours::black);
    g.drawRect (left, top, 16, 16, 1);
    if (dotDiameter > 0.0f)
        g.fillEllipse ((float) (left + 8) - dotDiameter / 2, (float) (top + 8) - dotDiameter / 2, dotDiameter, dotDiameter);
}
} // namespace FallbackLook
