#include "gui/editor/RefreshClock.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <juce_events/juce_events.h>
#include <sys/timerfd.h>
#include <unistd.h>

RefreshClock::RefreshClock (std::function<void()> tick, TimeSource timeSource)
    : onTick (std::move (tick)), now (std::move (timeSource))
{
    if (! now)
        now = [] { return juce::Time::getMillisecondCounterHiRes(); };
    descriptor = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
}

RefreshClock::~RefreshClock()
{
    stop();
    if (descriptor >= 0)
        close (descriptor);
}

bool RefreshClock::start (int intervalMs)
{
    // The loop exists with the framework's message manager; without it a
    // registration would be dropped silently.
    if (descriptor < 0 || intervalMs <= 0 || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return false;
    // Registered only while running, so a loop made again after the
    // framework was shut down and started again learns of the clock too.
    if (! registered)
    {
        juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int) { expired(); });
        registered = true;
    }
    if (! wakeRegistered && wakeDescriptor >= 0)
    {
        juce::LinuxEventLoop::registerFdCallback (wakeDescriptor, [this] (int) {
            if (onWakeReadable)
                onWakeReadable();
            wokenByDescriptor();
        });
        wakeRegistered = true;
    }
    if (! arm (intervalMs, intervalMs))
        return false;
    interval = intervalMs;
    asleep = false;
    return true;
}

bool RefreshClock::arm (int intervalMs, int firstMs)
{
    const auto spec = [] (int ms) {
        timespec t {};
        t.tv_sec = ms / 1000;
        t.tv_nsec = (long) (ms % 1000) * 1000000L;
        return t;
    };
    itimerspec period {};
    period.it_interval = spec (intervalMs);
    // A zero first expiry would disarm the timer.
    period.it_value = spec (juce::jmax (1, firstMs));
    armed = timerfd_settime (descriptor, 0, &period, nullptr) == 0;
    return armed;
}

void RefreshClock::stop()
{
    if (registered)
    {
        juce::LinuxEventLoop::unregisterFdCallback (descriptor);
        registered = false;
    }
    if (wakeRegistered)
    {
        juce::LinuxEventLoop::unregisterFdCallback (wakeDescriptor);
        wakeRegistered = false;
    }
    asleep = false;
    if (interval == 0)
        return;
    interval = 0;
    disarm();
}

void RefreshClock::disarm()
{
    if (! std::exchange (armed, false))
        return;
    const itimerspec disarmed {};
    timerfd_settime (descriptor, 0, &disarmed, nullptr);
    // A tick that expired before the disarm is dropped with it.
    std::uint64_t expirations = 0;
    [[maybe_unused]] const auto ignored = read (descriptor, &expirations, sizeof (expirations));
}

void RefreshClock::sleep()
{
    if (! isRunning() || asleep)
        return;
    disarm();
    asleep = true;
}

void RefreshClock::wake()
{
    if (! asleep)
        return;
    asleep = false;
    arm (interval, interval);
}

void RefreshClock::wokenByDescriptor()
{
    if (! asleep || ! isRunning())
        return;
    asleep = false;
    // A wake soon after a tick waits for the period to end: news that comes
    // block after block is shown once a period, not once a block.
    const double sinceLastTick = now() - lastTickMs;
    if (sinceLastTick < interval)
    {
        arm (interval, (int) std::ceil (interval - sinceLastTick));
        return;
    }
    // The news is shown at once. A tick that sleeps again right after needs
    // no timer; otherwise the ticks follow a period apart.
    tickOnWake = true;
    tick();
    tickOnWake = false;
    if (isRunning() && ! asleep && ! armed)
        arm (interval, interval);
}

void RefreshClock::tick()
{
    lastTickMs = now();
    if (onTick)
        onTick();
}

void RefreshClock::setWakeDescriptor (int wakeFd, std::function<void()> onReadable)
{
    jassert (! isRunning());
    wakeDescriptor = wakeFd;
    onWakeReadable = std::move (onReadable);
}

void RefreshClock::expired()
{
    // Ticks missed while the thread was busy collapse into this one.
    std::uint64_t expirations = 0;
    if (read (descriptor, &expirations, sizeof (expirations)) != (ssize_t) sizeof (expirations))
        return;
    if (isRunning() && ! asleep)
        tick();
}
