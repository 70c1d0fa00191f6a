#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GFXToggleButton;

// A row of toggles (the arpeggiator's gates and ties) that one drag paints:
// every member the pointer crosses takes the state of the pressed one.
class ToggleButtonDragGroup
{
public:
    ToggleButtonDragGroup() = default;
    // Leaves no member pointing back at a dead group.
    ~ToggleButtonDragGroup();

    void applyDrag (juce::Point<int> screenPos);

    juce::Array<GFXToggleButton*> members;
    int pressX = 0;
    int pressY = 0;
    bool state = false;

    JUCE_DECLARE_NON_COPYABLE (ToggleButtonDragGroup)
};
