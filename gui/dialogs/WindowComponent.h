#pragma once

#include "gui/dialogs/ModalComponent.h"
#include "gui/widgets/InterfaceFonts.h"

// A dialog with a frame: rounded background and border, and a title bar with
// an icon, the title and a close button. Every window of the program is one.
class WindowComponent : public ModalComponent, public juce::Button::Listener
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x0F001000,
        borderColourId = 0x0F001001,
        titleBarColourId = 0x0F001002,
        titleTextColourId = 0x0F001003
    };

    // The frame around the content: 8 on every side, 33 more under a title bar.
    static constexpr int frameSize = 8;
    static constexpr int titleBarSpace = 33;
    static constexpr int minimumWidth = 250;
    static constexpr int minimumHeight = 120;

    WindowComponent();
    ~WindowComponent() override;

    void setTitle (const juce::String& newTitle);
    const juce::String& getTitle() const noexcept { return title; }
    void setTitleBarVisible (bool shouldBeVisible);
    bool isTitleBarVisible() const noexcept { return titleBarVisible; }

    void getContentBounds (juce::Rectangle<int>& result) const;
    void setContentSize (int width, int height);

    juce::ImageButton& getCloseButton() noexcept { return closeButton; }

    void buttonClicked (juce::Button* button) override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    bool titleBarVisible = true;
    juce::Image icon;
    juce::ImageButton closeButton { "CloseButton" };
    juce::String title;
    juce::Font titleFont { InterfaceFonts::windowTitle() };
    juce::Rectangle<int> titleBarArea, titleTextArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowComponent)
};
