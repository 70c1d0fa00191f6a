#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A label that shows its text in lines no wider than itself: broken at
// blanks or after a "/" of a path, and inside a word (a long name) that is
// wider than a line, so no part of a message runs past the window that shows it. Lines that its
// height cannot hold are left out, the last one shown ending in "...".
class WrappedLabel : public juce::Label
{
public:
    // The text's lines at that width in that font, each paragraph of the text
    // starting a line of its own.
    static juce::StringArray wrap (const juce::String& text, const juce::Font& font, int width);

    // The height that shows the whole text at that width, borders included.
    int getHeightFor (int width) const;
    // The width of the text's widest paragraph in one line, borders included.
    int getOneLineWidth() const;

    void paint (juce::Graphics&) override;

private:
    const juce::StringArray& linesFor (int textWidth) const;

    mutable juce::StringArray lines;
    mutable juce::String linesText;
    mutable juce::Font linesFont;
    mutable int linesWidth = -1;
};
