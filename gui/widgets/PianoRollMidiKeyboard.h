#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

// Equal-width keys, one per note, drawn as flat bars (the browser's layer
// zones): black keys as long as white ones.
class PianoRollMidiKeyboard : public juce::MidiKeyboardComponent
{
public:
    PianoRollMidiKeyboard (juce::MidiKeyboardState& state, Orientation orientation);

    juce::Range<float> getKeyPosition (int note, float widthOfKey) const override;
    void drawWhiteNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour lineColour, juce::Colour textColour) override;
    void drawBlackNote (int note, juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isOver,
                        juce::Colour noteFillColour) override;
};
