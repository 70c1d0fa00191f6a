#include "plugin/HostCallGate.h"
#include <atomic>
#include <thread>

namespace
{
std::atomic<int> callsInside { 0 };
std::atomic<bool> closed { false };
thread_local int callsOfThisThread = 0;
} // namespace

// Counted before the gate is looked at, and the gate closed before the count
// is read: either the call sees the gate closed, or the end sees the call.
HostCallGate::Pass::Pass()
{
    ++callsOfThisThread;
    callsInside.fetch_add (1);
    open = ! closed.load();
}

HostCallGate::Pass::~Pass()
{
    callsInside.fetch_sub (1);
    --callsOfThisThread;
}

bool HostCallGate::closeAndWait (std::chrono::steady_clock::time_point deadline)
{
    closed.store (true);
    // Calls refused at the closed gate pass the count for a moment only.
    while (callsInside.load() > callsOfThisThread)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
