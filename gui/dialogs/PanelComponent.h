#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A titled, rounded frame around one content component (not owned). It sizes
// itself to the content and the title, or spans a fixed width.
class PanelComponent : public juce::Component
{
public:
    PanelComponent();
    explicit PanelComponent (const juce::String& title);
    ~PanelComponent() override;

    void setTitle (const juce::String& title);
    void setContent (juce::Component* content);
    void setFixedWidth (int width);
    void updateSize();

    const juce::String& getTitle() const noexcept { return title; }
    juce::Component* getContent() const noexcept { return content; }
    juce::Rectangle<int> getFrameRectangle() const noexcept { return frame; }
    juce::Rectangle<int> getTitleBackground() const noexcept { return titleBackground; }

    void childBoundsChanged (juce::Component* child) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;

private:
    juce::String title;
    juce::Font titleFont;
    int titleX = 13;
    int titleMargin = 4;
    int fixedWidth = 0;
    juce::Component* content = nullptr;
    juce::BorderSize<int> border { 18, 8, 8, 8 };
    juce::Rectangle<int> frame;
    juce::Rectangle<int> titleBackground;
    bool updating = false;

    // The strip behind the title that hides the frame line; follows the text.
    void updateTitleBackground();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelComponent)
};
