#include "gui/widgets/BlinkingComponent.h"

BlinkingComponent::BlinkingComponent() : timer (std::make_unique<BlinkingComponentTimer> (*this)) {}

BlinkingComponent::~BlinkingComponent() { timer->stopTimer(); }

void BlinkingComponent::setBlinking (bool on, int periodMs)
{
    if (on)
    {
        phase = false;
        if (periodMs != 0)
            period = periodMs;
        blinking = true;
        if (! paused)
            timer->startTimer (period);
        blinkStateChanged();
    }
    else if (blinking)
    {
        blinking = false;
        timer->stopTimer();
        blinkStateChanged();
    }
}

void BlinkingComponent::setBlinkingPaused (bool shouldPause)
{
    if (shouldPause == paused)
        return;
    paused = shouldPause;
    if (! blinking)
        return;
    if (paused)
    {
        timer->stopTimer();
    }
    else
    {
        phase = false;
        timer->startTimer (period);
    }
    blinkStateChanged();
}

bool BlinkingComponent::isBlinkPhaseOn() const { return timer->isTimerRunning() && phase; }

bool BlinkingComponent::isBlinkTimerRunning() const { return timer->isTimerRunning(); }

void BlinkingComponent::BlinkingComponentTimer::timerCallback()
{
    owner.phase = ! owner.phase;
    owner.blinkStateChanged();
}
