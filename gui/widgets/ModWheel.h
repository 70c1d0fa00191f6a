#pragma once

#include "gui/widgets/GFXKnob.h"

// The modulation wheel beside the keyboard: returns to 0 when released.
class ModWheel : public GFXKnob
{
public:
    explicit ModWheel (const juce::String& name);

    void stoppedDragging() override;
};
