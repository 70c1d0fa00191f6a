#include "gui/editor/RefreshClock.h"

#include <cstdint>
#include <juce_events/juce_events.h>
#include <sys/timerfd.h>
#include <unistd.h>

RefreshClock::RefreshClock (std::function<void()> tick) : onTick (std::move (tick))
{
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
            // The news is shown at once; the ticks follow a period apart.
            const bool wasAsleep = asleep;
            wake();
            if (wasAsleep && isRunning() && onTick)
                onTick();
        });
        wakeRegistered = true;
    }
    if (! arm (intervalMs))
        return false;
    interval = intervalMs;
    asleep = false;
    return true;
}

bool RefreshClock::arm (int intervalMs)
{
    itimerspec period {};
    period.it_interval.tv_sec = intervalMs / 1000;
    period.it_interval.tv_nsec = (long) (intervalMs % 1000) * 1000000L;
    period.it_value = period.it_interval;
    return timerfd_settime (descriptor, 0, &period, nullptr) == 0;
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
    arm (interval);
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
    if (isRunning() && ! asleep && onTick)
        onTick();
}
