#pragma once

#include <initializer_list>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

// Lines up its children in a row or a column, in child-list order, at their
// own sizes, and sizes itself to them. The owner only places it.
class ComponentRow : public juce::Component
{
public:
    enum Alignment
    {
        alignStart = 0,
        alignCentre = 1,
        alignEnd = 2
    };

    ComponentRow();
    ~ComponentRow() override;

    // One button for addImageButtons: where its owner keeps it, its
    // component name and its tooltip.
    struct ImageButtonSpec
    {
        std::unique_ptr<juce::ImageButton>& button;
        const char* name;
        const char* tooltip;
    };

    // Makes the buttons, each heard by the listener, and lines them up in the
    // given order; their images come with the look and feel.
    void addImageButtons (std::initializer_list<ImageButtonSpec> buttons, juce::Button::Listener& listener);

    void setVertical (bool vertical);
    void setAlignment (int alignment);
    void setSpacing (int spacing);

    bool isVertical() const noexcept { return vertical; }
    int getSpacing() const noexcept { return spacing; }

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
