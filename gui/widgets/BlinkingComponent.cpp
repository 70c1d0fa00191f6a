#include "gui/widgets/BlinkingComponent.h"

BlinkingComponent::BlinkingComponent() : timer (std::make_unique<BlinkingComponentTimer> (*this))
{
}

BlinkingComponent::~BlinkingComponent()
{
    timer->stopTimer();
}

void BlinkingComponent::setBlinking (bool on, int periodMs)
{
    if (on)
    {
        phase = false;
        if (periodMs != 0)
            period = periodMs;
        timer->startTimer (period);
        blinkStateChanged();
    }
    else if (timer->isTimerRunning())
    {
        timer->stopTimer();
        blinkStateChanged();
    }
}

bool BlinkingComponent::isBlinkPhaseOn() const
{
    return timer->isTimerRunning() && phase;
}

bool BlinkingComponent::isBlinkTimerRunning() const
{
    return timer->isTimerRunning();
}

void BlinkingComponent::BlinkingComponentTimer::timerCallback()
{
    owner.phase = ! owner.phase;
    owner.blinkStateChanged();
}
