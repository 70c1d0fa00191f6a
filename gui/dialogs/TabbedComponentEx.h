#pragma once

#include "parameters/ListenerArray.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The framework's tabbed component with tabs on top, a rounded outlined page
// area and listeners told when another tab becomes current.
class TabbedComponentEx : public juce::TabbedComponent
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void currentTabChanged (TabbedComponentEx* tabs) = 0;
    };

    TabbedComponentEx();
    ~TabbedComponentEx() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    // Where every page lies: below the tab bar, inside the outline and the edge indent.
    juce::Rectangle<int> getPageArea() const;

    void lookAndFeelChanged() override;
    void resized() override;
    void paint (juce::Graphics& g) override;
    void currentTabChanged (int newCurrentTabIndex, const juce::String& newCurrentTabName) override;

private:
    // The framework leaves this much around the pages for the outline paint draws.
    static constexpr int outlineThickness = 1;

    ListenerArray<Listener> listeners;
    juce::Path outline;
    int edgeIndent = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TabbedComponentEx)
};
