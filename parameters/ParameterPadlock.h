#pragma once

#include "parameters/ListenerArray.h"
#include <juce_events/juce_events.h>
#include <atomic>

class Parameter;

// Protects a set of parameters from presets while locked. Listeners hear of
// changes later on the message thread; changes in between coalesce.
class ParameterPadlock : public juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void padlockChanged (ParameterPadlock* padlock) = 0;
    };

    ParameterPadlock();
    ~ParameterPadlock() override;

    void handleAsyncUpdate() override;

    virtual bool contains (int index) const = 0;
    virtual bool contains (const Parameter* parameter) const = 0;

    bool isLocked() const noexcept { return locked.load() == 1; }
    void setLocked (bool shouldBeLocked);
    // Inverts the flag in one atomic step, for a click racing a preset load.
    void toggleLocked();

    // Message thread only; null and duplicates are ignored.
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

private:
    ListenerArray<Listener> listeners;
    std::atomic<int> locked { 0 };

    JUCE_DECLARE_NON_COPYABLE (ParameterPadlock)
};
