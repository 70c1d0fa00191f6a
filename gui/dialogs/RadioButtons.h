#pragma once

#include "parameters/ListenerArray.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A titled frame holding a vertical list of choices, one image radio button
// per choice, with one of them selected or none.
class RadioButtons : public juce::Component, public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // The selection was set with notification.
        virtual void radioButtonsChanged (RadioButtons* buttons) = 0;
    };

    RadioButtons (const juce::String& title, const juce::StringArray& labels);
    ~RadioButtons() override;

    // An index outside the choices selects none. With notify the listeners
    // are told even when the selection stays the same.
    void setSelectedIndex (int index, bool notify);
    int getSelectedIndex() const noexcept { return selected; }

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    const juce::String& getTitle() const noexcept { return title; }
    int getNumButtons() const noexcept { return buttons.size(); }
    juce::ImageButton* getButton (int index) const noexcept { return buttons[index]; }

    // Called after every selection change and at the end of every layout.
    virtual void selectionChanged() {}
    virtual void layoutFinished() {}

    void buttonClicked (juce::Button* button) override;
    void updateLayout();
    void lookAndFeelChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;

protected:
    int getLabelX() const noexcept { return labelX; }
    int getWidestLabelWidth() const noexcept { return widestLabelWidth; }
    int getFirstRowY() const noexcept { return firstRowY; }
    int getRowHeight() const noexcept { return rowHeight; }
    int getVerticalMargin() const noexcept { return verticalMargin; }
    const juce::Font& getTitleFont() const noexcept { return titleFont; }

private:
    juce::String title;
    juce::StringArray labels;
    juce::OwnedArray<juce::ImageButton> buttons;
    int selected = -1;
    juce::Font titleFont;
    juce::Font labelFont;
    int titleX = 13;
    int titleMargin = 4;
    int buttonX = 6;
    int verticalMargin = 2;
    int rowHeight = 20;
    float cornerSize = 4.0f;
    int labelGap = 6;
    juce::Rectangle<int> titleBackground;
    juce::Rectangle<int> frame;
    int firstRowY = 0;
    int labelX = 0;
    int widestLabelWidth = 0;
    ListenerArray<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RadioButtons)
};
