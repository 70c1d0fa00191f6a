/*
 * Routes a notice to the queue of the scope open on the calling thread, and later empties that
 * queue. The queued flag ties both sides together: post sets it, deliver clears it.
 */
#include "parameters/DeferredNotices.h"

namespace
{
thread_local DeferredNotices* openScope = nullptr;
} // namespace

// Remembers the outer scope, so nested scopes restore it when they close.
DeferredNotices::Scope::Scope (DeferredNotices& notices) noexcept : previous (openScope) { openScope = &notices; }

DeferredNotices::Scope::~Scope() { openScope = previous; }

bool DeferredNotices::postOnThisThread (Notice& notice) noexcept { return openScope != nullptr && openScope->post (notice); }

bool DeferredNotices::post (Notice& notice) noexcept
{
    if (notice.queued.exchange (true, std::memory_order_acq_rel))
        return true;
    const auto scope = fifo.write (1);
    if (scope.blockSize1 < 1)
    {
        // Left set, the flag would make later posts report success with nothing queued.
        notice.queued.store (false, std::memory_order_release);
        return false;
    }
    waiting[(size_t) scope.startIndex1] = &notice;
    return true;
}

void DeferredNotices::deliver()
{
    const auto scope = fifo.read (fifo.getNumReady());
    scope.forEach ([this] (int index) {
        auto* notice = waiting[(size_t) index];
        // Cleared first: a change made meanwhile queues the notice again.
        notice->queued.store (false, std::memory_order_release);
        notice->deliverNotice();
    });
}
