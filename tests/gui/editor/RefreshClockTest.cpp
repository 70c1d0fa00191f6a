// The refresh clock on the message loop: a sleeping clock woken through its
// descriptor shows the news at once and then ticks a period apart, and ticks
// stay a period apart across a sleep.
#include "gui/editor/RefreshClock.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdint>
#include <vector>
#include <sys/eventfd.h>
#include <unistd.h>

TEST (RefreshClock, ADescriptorWakeTicksAtOnceAndASleepingClockStaysStill)
{
    const int wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE (wakeFd, 0);
    int ticks = 0;
    {
        RefreshClock clock ([&] { ++ticks; });
        clock.setWakeDescriptor (wakeFd, [&] {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto ignored = read (wakeFd, &count, sizeof (count));
        });
        // A period far longer than the test: any tick seen comes from a wake.
        ASSERT_TRUE (clock.start (10000));
        clock.sleep();
        testsupport::pumpMessages (50);
        EXPECT_EQ (ticks, 0);

        const std::uint64_t one = 1;
        ASSERT_EQ (write (wakeFd, &one, sizeof (one)), (ssize_t) sizeof (one));
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return ticks == 1; })) << "the wake did not tick";
        EXPECT_FALSE (clock.isAsleep());
        testsupport::pumpMessages (50);
        EXPECT_EQ (ticks, 1) << "the descriptor was left readable";
        clock.stop();
    }
    close (wakeFd);
}

// A clock that sleeps after every tick, as the editor's does when a wake
// brought one change: a second wake within the period ticks when the period
// ends, and one after it ticks at once. A hand-wound clock says how long ago
// the last tick was; the timer that ends a period is the kernel's.
TEST (RefreshClock, AWakeWithinAPeriodOfTheLastTickTicksWhenThePeriodEnds)
{
    const int wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE (wakeFd, 0);
    const auto wakeUp = [&] {
        const std::uint64_t one = 1;
        ASSERT_EQ (write (wakeFd, &one, sizeof (one)), (ssize_t) sizeof (one));
    };
    constexpr int periodMs = 400;
    double now = 1000.0;
    std::vector<double> tickTimes; // on the real clock
    std::vector<bool> onWake;
    {
        RefreshClock* self = nullptr;
        RefreshClock clock (
            [&] {
                tickTimes.push_back (juce::Time::getMillisecondCounterHiRes());
                onWake.push_back (self->isTickOnWake());
                self->sleep();
            },
            [&now] { return now; });
        self = &clock;
        clock.setWakeDescriptor (wakeFd, [&] {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto ignored = read (wakeFd, &count, sizeof (count));
        });
        ASSERT_TRUE (clock.start (periodMs));
        clock.sleep();

        wakeUp();
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return tickTimes.size() == 1; }));
        EXPECT_TRUE (clock.isAsleep());

        now += 50;
        const auto secondWake = juce::Time::getMillisecondCounterHiRes();
        wakeUp();
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return tickTimes.size() == 2; })) << "the second wake never ticked";
        // Not at once: a tick the kernel's timer brought no sooner than the rest of the period.
        EXPECT_FALSE (onWake[1]) << "ticked again within the period";
        EXPECT_GE (tickTimes[1] - secondWake, periodMs - 50 - 2.0);

        now += periodMs;
        wakeUp();
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return tickTimes.size() == 3; }));
        EXPECT_EQ (onWake, (std::vector<bool> { true, false, true })) << "a wake a period after the last tick waited";
        clock.stop();
    }
    close (wakeFd);
}
