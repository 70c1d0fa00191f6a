#include "processor/DisplayActivity.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

DisplayActivity::DisplayActivity() { descriptor = eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC); }

DisplayActivity::~DisplayActivity()
{
    if (descriptor >= 0)
        close (descriptor);
}

void DisplayActivity::signal() noexcept
{
    // Both sides write their own flag before they read the other's (sequentially
    // consistent), so at least one of them sees the other: no wake-up is lost.
    moved.store (true);
    if (asleep.load() && asleep.exchange (false) && descriptor >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write (descriptor, &one, sizeof (one));
    }
}

bool DisplayActivity::announceSleep() noexcept
{
    asleep.store (true);
    if (! moved.load())
        return true;
    asleep.store (false);
    return false;
}

void DisplayActivity::drain() noexcept
{
    std::uint64_t count = 0;
    if (descriptor >= 0) [[maybe_unused]]
        const auto drained = read (descriptor, &count, sizeof (count));
}
