// The refresh clock on the message loop: a sleeping clock woken through its
// descriptor shows the news at once and then ticks a period apart.
#include "gui/editor/RefreshClock.h"
#include "support/TestSupport.h"
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include <cstdint>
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
