#pragma once

#include "gui/widgets/GFXSlider.h"

// A rotary knob (vertical drag) that edits its parameter's normalised value
// and shows the strip frame of its position; drags are host gestures.
class GFXKnob : public GFXSlider
{
public:
    explicit GFXKnob (const juce::String& name);

    void startedDragging() override;
    void stoppedDragging() override;
    void paint (juce::Graphics& g) override;

    bool isDragging() const noexcept { return dragging; }

    // The strip frame for the current position; 0 when disabled.
    int getFrameToShow() const;

private:
    bool dragging = false;
};
