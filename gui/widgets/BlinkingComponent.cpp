/*
 * Flips a widget's phase on a timer and keeps a process-wide list of the widgets that are switched
 * on. setBlinking moves a widget into and out of that list, while pausing leaves the list alone,
 * so a paused widget stays in it. blinkStateChanged tells the widget when its look may have to
 * change.
 */
#include "gui/widgets/BlinkingComponent.h"

#include <algorithm>
#include <juce_gui_basics/juce_gui_basics.h>
#include <utility>

namespace
{
// The widgets blinking now. A widget that goes during the static teardown of
// the program or of the unloaded plug-in, after the list, finds it gone.
struct BlinkingList
{
    std::vector<BlinkingComponent*> widgets;
    BlinkingList() { live = this; }
    ~BlinkingList() { live = nullptr; }
    // A plain pointer needs no destruction, so it can still be read after the list itself is gone.
    static inline BlinkingList* live = nullptr;
};

std::vector<BlinkingComponent*>* blinkingList()
{
    static BlinkingList list;
    return BlinkingList::live != nullptr ? &list.widgets : nullptr;
}

void forgetBlinking (BlinkingComponent* c)
{
    if (auto* list = blinkingList())
        if (auto it = std::find (list->begin(), list->end(), c); it != list->end())
            list->erase (it);
}
} // namespace

BlinkingComponent::BlinkingComponent() : timer (std::make_unique<BlinkingComponentTimer> (*this)) {}

BlinkingComponent::~BlinkingComponent()
{
    timer->stopTimer();
    if (blinking)
        forgetBlinking (this);
}

const std::vector<BlinkingComponent*>& BlinkingComponent::getBlinkingNow() noexcept
{
    static const std::vector<BlinkingComponent*> none;
    const auto* list = blinkingList();
    return list != nullptr ? *list : none;
}

juce::Component* BlinkingComponent::getComponent()
{
    // The flag, not the pointer, records the search, so a null result is not looked up again.
    if (! std::exchange (componentFound, true))
        asComponent = dynamic_cast<juce::Component*> (this);
    return asComponent;
}

void BlinkingComponent::setBlinking (bool on, int periodMs)
{
    if (on)
    {
        phase = false;
        if (periodMs != 0)
            period = periodMs;
        // blinking still holds the old state here, so switching on a widget that already blinks
        // restarts it without listing it twice.
        if (auto* list = blinkingList(); list != nullptr && ! blinking)
            list->push_back (this);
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

// phase keeps its last value when the timer stops, so the timer is asked too.
bool BlinkingComponent::isBlinkPhaseOn() const { return timer->isTimerRunning() && phase; }

bool BlinkingComponent::isBlinkTimerRunning() const { return timer->isTimerRunning(); }

void BlinkingComponent::BlinkingComponentTimer::timerCallback()
{
    // With a period of 150 ms the phase turns on after 150 ms and off after 300: a full cycle is
    // two periods.
    owner.phase = ! owner.phase;
    owner.blinkStateChanged();
}
