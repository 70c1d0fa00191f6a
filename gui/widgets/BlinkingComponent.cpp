#include "gui/widgets/BlinkingComponent.h"

#include <algorithm>

namespace
{
std::vector<BlinkingComponent*> blinkingNow;

void forgetBlinking (BlinkingComponent* c)
{
    if (auto it = std::find (blinkingNow.begin(), blinkingNow.end(), c); it != blinkingNow.end())
        blinkingNow.erase (it);
}
} // namespace

BlinkingComponent::BlinkingComponent() : timer (std::make_unique<BlinkingComponentTimer> (*this)) {}

BlinkingComponent::~BlinkingComponent()
{
    timer->stopTimer();
    if (blinking)
        forgetBlinking (this);
}

const std::vector<BlinkingComponent*>& BlinkingComponent::getBlinkingNow() noexcept { return blinkingNow; }

void BlinkingComponent::setBlinking (bool on, int periodMs)
{
    if (on)
    {
        phase = false;
        if (periodMs != 0)
            period = periodMs;
        if (! blinking)
            blinkingNow.push_back (this);
        blinking = true;
        if (! paused)
            timer->startTimer (period);
        blinkStateChanged();
    }
    else if (blinking)
    {
        blinking = false;
        forgetBlinking (this);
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
