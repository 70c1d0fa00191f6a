#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The rounded frame with a title set into its top line, shared by panels and
// radio button groups: the frame line runs through the middle of the title,
// and a strip of dialog grey behind the title hides it there.
namespace TitledFrame
{
inline const juce::Colour frameColour { 0xFF7C7C7C };
inline const juce::Colour titleBackgroundColour { 0xFFC5C5C5 };

// The strip behind the title: margin pixels either side of the text.
juce::Rectangle<int> titleStrip (const juce::Font& font, const juce::String& title, int titleX, int margin);

// The local bounds with the top edge moved down to half the title height.
juce::Rectangle<int> frameArea (juce::Rectangle<int> localBounds, const juce::Font& font);

// Frame outline; then, when wanted, the strip and the title in black.
void paint (juce::Graphics& g, juce::Rectangle<int> frame, float cornerSize, bool withTitleStrip, juce::Rectangle<int> strip,
            const juce::String& title, const juce::Font& font, int titleX, int width);
} // namespace TitledFrame
