#pragma once

#include "gui/widgets/GFXKnob.h"

// The pitch bender beside the keyboard: -1..1 shown over the parameter's
// 0..1, springing back to the centre when released.
class PitchBender : public GFXKnob
{
public:
    explicit PitchBender (const juce::String& name);

    void updateFromParameter (Parameter* p) override;
    void valueChanged() override;
    void stoppedDragging() override;
};
