/*
 * Moves one label holding the whole text up through the component. The line count taken in the
 * constructor gives resized() the label's height, and timer ticks lift the label until its bottom
 * has passed the top edge.
 */
#include "gui/dialogs/CreditsText.h"

#include "gui/widgets/InterfaceFonts.h"

CreditsText::CreditsText (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::black);
    label.setColour (juce::Label::textColourId, juce::Colours::white);
    label.setFont (InterfaceFonts::text());
    label.setJustificationType (juce::Justification::centredTop);
    label.setMinimumHorizontalScale (1.0f);
    // Clicks go through to this component, which closes the window.
    label.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (label);
    numLines = countLines (text);
}

CreditsText::~CreditsText() { stopTimer(); }

int CreditsText::countLines (const juce::String& text)
{
    if (text.isEmpty())
        return 0;
    int lines = 1;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        // In a CR LF pair only the LF counts, so "a\r\nb" gives 2 lines. Looking ahead after the
        // last character is fine, as it reads the terminating null.
        if (c == '\n' || (c == '\r' && *p != '\n'))
            ++lines;
    }
    return lines;
}

void CreditsText::startScrolling()
{
    startTimer (scrollIntervalMs);
    label.setTopLeftPosition (0, getHeight() + 5);
}

void CreditsText::timerCallback()
{
    label.setTopLeftPosition (0, label.getY() - 1);
    if (label.getBottom() < 0)
        label.setTopLeftPosition (0, getHeight() + 5);
}

void CreditsText::resized()
{
    // A resize also sends the text back to its start, 5 pixels below the bottom edge.
    label.setBounds (0, getHeight() + 5, getWidth(), (int) ((float) numLines * label.getFont().getHeight()));
}

void CreditsText::mouseDown (const juce::MouseEvent&)
{
    listeners.call ([this] (Listener& l) { l.creditsTextClicked (this); });
}
