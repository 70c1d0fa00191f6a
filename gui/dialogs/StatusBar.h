#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// The one-line message strip below the editor's content. A message replaces
// the shown one only when its priority is at least as high; a message with a
// timeout clears itself when that time has passed.
class StatusBar : public juce::Component, private juce::Timer
{
public:
    // Milliseconds from some fixed start; tests hand in their own clock.
    using Clock = std::function<juce::uint32()>;

    StatusBar();
    explicit StatusBar (Clock clock);
    ~StatusBar() override;

    void setText (const juce::String& text, int priority, int timeoutMs);
    void clear();

    const juce::String& getText() const noexcept { return text; }
    int getPriority() const noexcept { return priority; }

    // What the timeout timer does: clears the bar once the shown message's
    // time has run out.
    void timerCallback() override;

    void lookAndFeelChanged() override;
    void paint (juce::Graphics& g) override;

private:
    juce::Font font;
    juce::String text;
    int priority = 0;
    const Clock clock;
    juce::uint32 expiresAt = 0;
    bool expires = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
