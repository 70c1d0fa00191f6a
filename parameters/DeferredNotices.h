#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

// Notices for the message thread that a thread which must not wait (the audio
// callback) leaves in a wait-free queue instead of posting them, which takes
// the message queue's lock. The thread that renders opens a Scope around its
// work; values changed inside it hand their asynchronous notice to the queue,
// and the message thread delivers what waits there (the editor's refresh).
//
// One thread at a time posts (the one inside the scope), one delivers. A
// notice waits in the queue at most once; its owner must outlive the queue or
// the queue's last delivery.
class DeferredNotices
{
public:
    class Notice
    {
    public:
        virtual ~Notice() = default;
        // On the message thread: what posting would have done.
        virtual void deliverNotice() = 0;

    private:
        friend class DeferredNotices;
        std::atomic<bool> queued { false };
    };

    // While it lives, this thread's notices go to the queue.
    class Scope
    {
    public:
        explicit Scope (DeferredNotices& notices) noexcept;
        ~Scope();

    private:
        DeferredNotices* const previous;
        JUCE_DECLARE_NON_COPYABLE (Scope)
    };

    DeferredNotices() = default;

    // Queues the notice in this thread's open scope. False where there is no
    // scope or its queue is full: the caller posts the notice as usual.
    static bool postOnThisThread (Notice& notice) noexcept;
    // Queues the notice unless it waits already. False when the queue is full:
    // the caller posts it as usual.
    bool post (Notice& notice) noexcept;
    // Message thread: delivers every waiting notice.
    void deliver();
    // Whether any notice waits for delivery.
    bool hasWaiting() const noexcept { return fifo.getNumReady() > 0; }

private:
    static constexpr int capacity = 4096;
    juce::AbstractFifo fifo { capacity };
    std::array<Notice*, capacity> waiting {};

    JUCE_DECLARE_NON_COPYABLE (DeferredNotices)
};
