#pragma once

#include <functional>

// A periodic tick on the message thread that wakes that thread alone: a timer
// descriptor that the framework's message loop polls beside the X connection.
// A framework timer wakes its own timer thread, which then posts to the
// message thread, two wake-ups per tick. Used on the message thread only.
class RefreshClock
{
public:
    explicit RefreshClock (std::function<void()> onTick);
    ~RefreshClock();
    RefreshClock (const RefreshClock&) = delete;
    RefreshClock& operator= (const RefreshClock&) = delete;

    // False when no message loop polls for the clock; the caller then needs
    // a framework timer.
    bool start (int intervalMs);
    void stop();
    bool isRunning() const noexcept { return interval > 0; }
    int getInterval() const noexcept { return interval; }

private:
    void expired();

    std::function<void()> onTick;
    int descriptor = -1;
    bool registered = false;
    int interval = 0;
};
