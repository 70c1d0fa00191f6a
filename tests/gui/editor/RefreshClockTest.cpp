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
        EXPECT_TRUE (testsupport::pumpUntil ([&] { return ticks == 1; }, 2000)) << "the wake did not tick";
        EXPECT_FALSE (clock.isAsleep());
        testsupport::pumpMessages (50);
        EXPECT_EQ (ticks, 1) << "the descriptor was left readable";
        clock.stop();
    }
    close (wakeFd);
}

// A clock that sleeps after every tick, as the editor's does when a wake
// brought one change: a second wake within the period ticks when the period
// ends, and one after it ticks at once.
TEST (RefreshClock, AWakeWithinAPeriodOfTheLastTickTicksWhenThePeriodEnds)
{
    const int wakeFd = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);
    ASSERT_GE (wakeFd, 0);
    const auto wakeUp = [&] {
        const std::uint64_t one = 1;
        ASSERT_EQ (write (wakeFd, &one, sizeof (one)), (ssize_t) sizeof (one));
    };
    constexpr int periodMs = 400;
    std::vector<double> tickTimes;
    std::vector<bool> onWake;
    {
        RefreshClock* self = nullptr;
        RefreshClock clock ([&] {
            tickTimes.push_back (juce::Time::getMillisecondCounterHiRes());
            onWake.push_back (self->isTickOnWake());
            self->sleep();
        });
        self = &clock;
        clock.setWakeDescriptor (wakeFd, [&] {
            std::uint64_t count = 0;
            [[maybe_unused]] const auto ignored = read (wakeFd, &count, sizeof (count));
        });
        ASSERT_TRUE (clock.start (periodMs));
        clock.sleep();

        wakeUp();
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return tickTimes.size() == 1; }, 2000));
        EXPECT_TRUE (clock.isAsleep());
        wakeUp();
        testsupport::pumpMessages (50);
        EXPECT_EQ (tickTimes.size(), 1u) << "ticked again within the period";
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return tickTimes.size() == 2; }, 2000)) << "the second wake never ticked";
        EXPECT_GE (tickTimes[1] - tickTimes[0], periodMs - 2.0);

        testsupport::pumpMessages (periodMs + 50);
        const auto before = juce::Time::getMillisecondCounterHiRes();
        wakeUp();
        ASSERT_TRUE (testsupport::pumpUntil ([&] { return tickTimes.size() == 3; }, 2000));
        EXPECT_LT (tickTimes[2] - before, periodMs / 2.0) << "a wake a period after the last tick waited";
        EXPECT_EQ (onWake, (std::vector<bool> { true, false, true }));
        clock.stop();
    }
    close (wakeFd);
}
