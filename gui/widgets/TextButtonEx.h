#pragma once

#include "gui/widgets/GFXButton.h"
#include <juce_gui_basics/juce_gui_basics.h>

// A push button with a text, drawn from seven face images (left cap,
// stretched middle and right cap, each normal and pressed, and a gloss laid
// over the middle) and sized to its text. Clicks go to the button listeners;
// it has no skin actions, so it fires no GUI events.
class TextButtonEx : public GFXButton
{
public:
    TextButtonEx (const juce::String& text, int style);
    ~TextButtonEx() override;

    // Normal left, middle, right; pressed left, middle, right; overlay.
    void setImages (const juce::Image& normalLeft, const juce::Image& normalMiddle, const juce::Image& normalRight,
                    const juce::Image& downLeft, const juce::Image& downMiddle, const juce::Image& downRight,
                    const juce::Image& overlay);

    int getStyle() const noexcept { return style; }
    int getTextWidth() const noexcept { return textWidth; }
    const juce::Font& getFont() const noexcept { return font; }

    void lookAndFeelChanged() override;
    void paintButton (juce::Graphics& g, bool isMouseOver, bool isButtonDown) override;

private:
    enum
    {
        normalLeft,
        normalMiddle,
        normalRight,
        downLeft,
        downMiddle,
        downRight,
        overlay,
        numImages
    };

    juce::Image images[numImages];
    int textWidth = 0;
    int leftCapWidth = 10;
    int rightCapWidth = 10;
    int height = 20;
    juce::Font font;
    const int style;

    void measureText();
    void updateSize();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextButtonEx)
};
