#pragma once

#include <juce_events/juce_events.h>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

// The framework's message loop inside a host that knows nothing of it.
//
// Linux hosts do not run our message loop, and not all of them call the
// editor idle opcode, so while plug-in instances exist a thread of ours
// dispatches messages, timers and X events. When the host calls in for work
// that must happen on the message thread (creating and deleting the
// processor, opening and closing the editor), the host's thread takes over as
// the message thread for the duration of the call (HostThreadScope), so those
// calls never wait on a lock held across a host callback. One thread at a
// time is the message thread: a hand-over that does not happen in time leaves
// the thread that has the role with it, and the call that asked is refused.
// While instances exist the module holds a reference to itself, so a host that
// unloads it with instances still open does not unmap the code the thread
// runs; the last instance's close drops the reference. At the process's exit
// the host's calls still inside are let leave, then the thread ends, all
// within one deadline; a thread that does not end in time is left running,
// its module kept loaded, rather than holding the host.
class PluginMessageLoop
{
public:
    using Clock = std::chrono::steady_clock;

    // A host thread waits this long for its turn as the message thread: long
    // enough for any message, short enough that a host is not held for good.
    static constexpr std::chrono::milliseconds handOverWait { 30000 };

    // The one loop of this module.
    static PluginMessageLoop& get();

    // Each living plug-in instance holds one registration; the background
    // thread runs while there is at least one and no host thread holds a
    // scope. Both are called inside a scope.
    void addInstance();
    void removeInstance();

    // Makes the calling host thread the message thread until destroyed.
    // Scopes nest on one thread; another thread waits for its turn until the
    // deadline. While the message thread is out in a call to the host, that
    // call may be waiting for this very one (a host that answers on another
    // thread and joins it): the turn is then refused after a short grace.
    // A scope not entered leaves the call undone.
    class HostThreadScope
    {
    public:
        HostThreadScope() : HostThreadScope (Clock::now() + handOverWait) {}
        explicit HostThreadScope (Clock::time_point deadline);
        ~HostThreadScope();
        HostThreadScope (const HostThreadScope&) = delete;
        HostThreadScope& operator= (const HostThreadScope&) = delete;

        bool isEntered() const noexcept { return entered; }

    private:
        bool entered;
    };

    // Marks a call to the host for its length when the calling thread is the
    // message thread; any other thread's call costs a thread-local read only.
    class HostCall
    {
    public:
        HostCall();
        ~HostCall();
        HostCall (const HostCall&) = delete;
        HostCall& operator= (const HostCall&) = delete;

    private:
        int kind;
    };

    bool isBackgroundThreadRunning() const;

private:
    PluginMessageLoop();
    ~PluginMessageLoop();
    class DispatchThread;
    class OutInTheHost;

    // At the process's exit or the module's unload, before the module's
    // static objects go: the thread ends and is not started again.
    static void endWithTheModule();
    void endForGood();

    bool enterHostThread (Clock::time_point deadline);
    void leaveHostThread();
    // Waits, under the lock, until no host thread holds the scopes; false at
    // the deadline, at the end, or when the holder stays out in a host call.
    bool waitForTurn (std::unique_lock<std::mutex>& held, Clock::time_point deadline);

    mutable std::mutex lock; // held for moments only, never across a wait
    std::condition_variable changed;
    std::thread::id owner; // the host thread holding the scopes; it alone touches `thread`
    int scopeDepth = 0;
    int ownerHostCalls = 0;
    int instances = 0;
    bool ended = false;
    std::unique_ptr<DispatchThread> thread;
    void* moduleReference = nullptr; // the module's own, while instances exist
};
