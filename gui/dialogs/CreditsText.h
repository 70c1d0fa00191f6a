#pragma once

#include "parameters/ListenerArray.h"
#include <juce_gui_basics/juce_gui_basics.h>

// The credits of the About window: white text on black that rises one pixel
// every 50 ms and starts again below the bottom edge once it has left the top.
// A click anywhere on it tells the listeners.
class CreditsText : public juce::Component, private juce::Timer
{
public:
    static constexpr int scrollIntervalMs = 50;

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void creditsTextClicked (CreditsText* credits) = 0;
    };

    explicit CreditsText (const juce::String& text);
    ~CreditsText() override;

    // Lines end at LF, CR LF or a lone CR; a final line break adds an empty line.
    static int countLines (const juce::String& text);

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    void startScrolling();
    void stopScrolling() { stopTimer(); }
    bool isScrolling() const noexcept { return isTimerRunning(); }
    // One step of the scroll.
    void timerCallback() override;

    int getNumLines() const noexcept { return numLines; }
    const juce::Label& getLabel() const noexcept { return label; }

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    juce::Label label;
    int numLines = 0;
    ListenerArray<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreditsText)
};
