#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Lines up its children in a row or a column, in child-list order, at their
// own sizes, and sizes itself to them. The owner only places it.
class ComponentRow : public juce::Component
{
public:
    enum Alignment { alignStart = 0, alignCentre = 1, alignEnd = 2 };

    ComponentRow();
    ~ComponentRow() override;

    void setVertical (bool vertical);
    void setAlignment (int alignment);
    void setSpacing (int spacing);

    bool isVertical() const noexcept { return vertical; }

    void layout();
    void fitToChildren();

    void childrenChanged() override;
    void childBoundsChanged (juce::Component* child) override;

private:
    bool vertical = false;
    int alignment = alignStart;
    int spacing = 0;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComponentRow)
};
