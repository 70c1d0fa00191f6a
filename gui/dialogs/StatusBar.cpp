/*
 * Keeps a single message with the priority a newcomer has to reach, and paints it on one line. A
 * positive timeout turns into a deadline on the clock plus a running timer, and the timer callback
 * ends in clear once that deadline is reached. The same clock has to serve setText and
 * timerCallback, since the two compare its readings.
 */
#include "gui/dialogs/StatusBar.h"
#include "gui/widgets/DefaultLookAndFeel.h"

StatusBar::StatusBar() : StatusBar ([] { return juce::Time::getMillisecondCounter(); }) {}

StatusBar::StatusBar (Clock c) : clock (std::move (c))
{
    clear();
    lookAndFeelChanged();
}

StatusBar::~StatusBar() { stopTimer(); }

void StatusBar::setText (const juce::String& newText, int newPriority, int timeoutMs)
{
    // The same text again neither raises the priority nor extends the timeout.
    if (newText == text || newPriority < priority)
        return;

    priority = newPriority;
    text = newText;
    expires = timeoutMs > 0;
    if (expires)
    {
        // The sum may wrap past 32 bits, and the signed difference in timerCallback allows for it:
        // at clock 4294967290 a timeout of 1000 gives 994, and 994 minus 4294967290 is again 1000.
        expiresAt = clock() + (juce::uint32) timeoutMs;
        startTimer (timeoutMs);
    }
    else
    {
        stopTimer();
    }
    repaint();
}

void StatusBar::clear()
{
    // Without this reset, a later message of lower priority would still be refused.
    priority = 0;
    if (text.isEmpty())
        return;
    text.clear();
    expires = false;
    stopTimer();
    repaint();
}

void StatusBar::timerCallback()
{
    if (! expires)
    {
        stopTimer();
        return;
    }
    // The timer may fire a little early; the clock has the last word.
    const auto remaining = (juce::int32) (expiresAt - clock());
    if (remaining > 0)
    {
        startTimer (remaining);
        return;
    }
    clear();
}

void StatusBar::lookAndFeelChanged()
{
    if (auto* laf = dynamic_cast<DefaultLookAndFeel*> (&getLookAndFeel()))
    {
        font = laf->getStatusBarFont();
        setSize (getWidth(), laf->getStatusBarHeight());
    }
    repaint();
}

void StatusBar::paint (juce::Graphics& g)
{
    g.setColour (findColour (DefaultLookAndFeel::statusBarBackgroundColourId));
    g.fillRect (g.getClipBounds());
    g.setColour (findColour (DefaultLookAndFeel::statusBarTextColourId));
    g.setFont (font);
    g.drawText (text, 5, 0, getWidth(), getHeight(), juce::Justification::centredLeft, false);
}
