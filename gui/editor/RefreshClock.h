#pragma once

#include <functional>

// A periodic tick on the message thread that wakes that thread alone: a timer
// descriptor that the framework's message loop polls beside the X connection.
// A framework timer wakes its own timer thread, which then posts to the
// message thread, two wake-ups per tick. The clock can sleep, which disarms
// the timer, until the message thread wakes it or another thread makes a
// wake descriptor readable. Ticks stay at least a period apart, also across
// a sleep. Used on the message thread only.
class RefreshClock
{
public:
    // Milliseconds of a monotonic clock, by which a wake is timed against the
    // last tick; the real one when none is given (tests hand in their own).
    using TimeSource = std::function<double()>;

    explicit RefreshClock (std::function<void()> onTick, TimeSource now = {});
    ~RefreshClock();
    RefreshClock (const RefreshClock&) = delete;
    RefreshClock& operator= (const RefreshClock&) = delete;

    // False when no message loop polls for the clock; the caller then needs
    // a framework timer.
    bool start (int intervalMs);
    void stop();
    bool isRunning() const noexcept { return interval > 0; }
    int getInterval() const noexcept { return interval; }

    // No ticks until wake; a running clock only.
    void sleep();
    // Ticks again, the first one a period from now; nothing unless asleep.
    void wake();
    bool isAsleep() const noexcept { return asleep; }
    // A descriptor (an event descriptor) that another thread makes readable to
    // wake the sleeping clock, watched while the clock runs; onReadable runs
    // first and must empty it. A clock it wakes ticks at once, or a period
    // after its last tick when that was less than a period ago.
    void setWakeDescriptor (int descriptor, std::function<void()> onReadable);
    // True during a tick that a descriptor wake ran at once: one that may put
    // the clock to sleep again right after, as a further wake shows further news.
    bool isTickOnWake() const noexcept { return tickOnWake; }

private:
    void expired();
    void wokenByDescriptor();
    void tick();
    // Ticks every intervalMs, the first one firstMs from now.
    bool arm (int intervalMs, int firstMs);
    // Stops the ticks, dropping one that expired before.
    void disarm();

    std::function<void()> onTick;
    TimeSource now;
    int descriptor = -1;
    bool registered = false;
    int interval = 0;
    bool asleep = false;
    bool armed = false;
    bool tickOnWake = false;
    // When the last tick ran, in milliseconds of the time source; none yet
    // lies far enough back for any wake to tick at once.
    double lastTickMs = -1.0e9;
    int wakeDescriptor = -1;
    bool wakeRegistered = false;
    std::function<void()> onWakeReadable;
};
