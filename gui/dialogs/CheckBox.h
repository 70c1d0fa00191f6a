#pragma once

#include "parameters/ListenerArray.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The program's check box: an image followed by a text, toggled by the
// mouse. Only the user's toggles reach the listeners.
class CheckBox : public juce::Component
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The user toggled the box; its state has already changed.
        virtual void checkBoxChanged (CheckBox* box) = 0;
    };

    CheckBox();
    ~CheckBox() override;

    void setText (const juce::String& text);
    const juce::String& getText() const noexcept { return text; }
    void setTicked (bool ticked);
    bool isTicked() const noexcept { return ticked; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void updateSize();
    void mouseUp (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;

private:
    int gap = 5;
    bool ticked = false;
    juce::Image uncheckedImage;
    juce::Image checkedImage;
    ListenerArray<Listener> listeners;
    juce::String text;
    juce::Font font;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckBox)
};
