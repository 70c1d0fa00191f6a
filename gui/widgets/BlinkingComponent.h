#pragma once

#include <juce_events/juce_events.h>
#include <memory>
#include <vector>

namespace juce
{
class Component;
}

// Lets any skin widget blink: the editor highlights widgets for MIDI learn,
// warnings and lamps. Widgets that blink show their off look while
// isBlinkPhaseOn() is true.
class BlinkingComponent
{
public:
    BlinkingComponent();
    virtual ~BlinkingComponent();

    // Called after each phase flip and when blinking starts or stops.
    virtual void blinkStateChanged() {}

    // On: phase off, the timer (re)started with periodMs (0 keeps the
    // current period). Off: stops a running timer; nothing when none runs.
    void setBlinking (bool on, int periodMs);

    bool isBlinkPhaseOn() const;
    bool isBlinkTimerRunning() const;
    // Switched on by setBlinking, whether its timer runs or waits, paused.
    bool isBlinking() const noexcept { return blinking; }
    // The editor pauses its widgets' blinking while it is hidden, so a closed
    // window wakes no timer; resuming restarts a blinking widget with its
    // phase off, as switching it on does.
    void setBlinkingPaused (bool shouldPause);
    int getBlinkPeriod() const noexcept { return period; }

    // Every widget of the process that blinks now, oldest first (message
    // thread): the few an editor checks for showing and hiding on each
    // refresh, instead of every widget it has.
    static const std::vector<BlinkingComponent*>& getBlinkingNow() noexcept;
    // The component this mix-in is part of (null for none); found once, after
    // construction, as the refresh asks for it on every tick.
    juce::Component* getComponent();

    class BlinkingComponentTimer : public juce::Timer
    {
    public:
        explicit BlinkingComponentTimer (BlinkingComponent& blinkingOwner) : owner (blinkingOwner) {}
        void timerCallback() override;

    private:
        BlinkingComponent& owner;
    };

private:
    bool phase = false;
    bool blinking = false;
    bool paused = false;
    int period = 150;
    std::unique_ptr<BlinkingComponentTimer> timer;
    juce::Component* asComponent = nullptr;
    bool componentFound = false;

    JUCE_DECLARE_NON_COPYABLE (BlinkingComponent)
};
