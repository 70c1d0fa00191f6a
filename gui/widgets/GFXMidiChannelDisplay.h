#pragma once

#include "gui/widgets/GFXSlider.h"

// The keyboard's MIDI channel: frame 1 for all channels, 2..17 for channels
// 1..16; frame 0 is the disabled look.
class GFXMidiChannelDisplay : public GFXSlider
{
public:
    explicit GFXMidiChannelDisplay (const juce::String& name);

    void paint (juce::Graphics& g) override;

    int getFrameToShow() const;
};
