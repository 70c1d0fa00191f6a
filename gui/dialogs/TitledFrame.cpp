/*
 * Computes and draws a frame whose top line passes behind its title.
 */
#include "gui/dialogs/TitledFrame.h"
#include "gui/widgets/RoundedDrawing.h"

namespace TitledFrame
{
// With titleX 12, margin 4 and a text 50 wide, the strip starts at 8 and is 58 wide.
juce::Rectangle<int> titleStrip (const juce::Font& font, const juce::String& title, int titleX, int margin)
{
    return { titleX - margin, 0, juce::roundToInt (font.getStringWidthFloat (title)) + 2 * margin, (int) font.getHeight() };
}

// The height is cut to an integer before halving: 15.6 gives 15, then 7.
juce::Rectangle<int> frameArea (juce::Rectangle<int> localBounds, const juce::Font& font)
{
    return localBounds.withTrimmedTop ((int) font.getHeight() / 2);
}

void paint (juce::Graphics& g, juce::Rectangle<int> frame, float cornerSize, bool withTitleStrip, juce::Rectangle<int> strip,
            const juce::String& title, const juce::Font& font, int titleX, int width)
{
    g.setColour (frameColour);
    drawInsetRoundedRectangle (g, frame, cornerSize, 1.0f);
    if (! withTitleStrip)
        return;
    g.setColour (titleBackgroundColour);
    // Must follow the outline, which it covers, and precede the title.
    g.fillRect (strip);
    g.setColour (juce::Colours::black);
    g.setFont (font);
    g.drawText (title, titleX, 0, width - 2 * titleX, (int) font.getHeight(), juce::Justification::centredLeft, false);
}
} // namespace TitledFrame
