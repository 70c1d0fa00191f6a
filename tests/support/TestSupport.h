#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace testsupport
{
// Runs the message loop of the test's main thread for about the given time,
// so asynchronous updates and timers are delivered.
void pumpMessages (int milliseconds = 50);

// Runs the message loop until the condition holds or the time runs out.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 2000);

// A fresh temporary folder, removed when the object goes.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& get() const { return folder; }
    juce::File operator/ (const juce::String& child) const { return folder.getChildFile (child); }

private:
    juce::File folder;
};

// The temporary home that TestMain points HOME and XDG_CONFIG_HOME at.
juce::File testHome();
} // namespace testsupport
