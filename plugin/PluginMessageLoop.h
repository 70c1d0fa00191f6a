#pragma once

#include <juce_events/juce_events.h>
#include <chrono>
#include <memory>
#include <mutex>

// The framework's message loop inside a host that knows nothing of it.
//
// Linux hosts do not run our message loop, and not all of them call the
// editor idle opcode, so while plug-in instances exist a thread of ours
// dispatches messages, timers and X events. When the host calls in for work
// that must happen on the message thread (creating and deleting the
// processor, opening and closing the editor, idle), the host's thread takes
// over as the message thread for the duration of the call (HostThreadScope),
// so those calls never wait on a lock held across a host callback. While
// instances exist the module holds a reference to itself, so a host that
// unloads it with instances still open does not unmap the code the thread
// runs; the last instance's close ends the thread and drops the reference.
// At the process's exit the host's calls still inside are let leave, then
// the thread ends; every wait is bounded, and a thread that does not end in
// time is left running, its module kept loaded, rather than holding the host.
class PluginMessageLoop
{
public:
    // The one loop of this module.
    static PluginMessageLoop& get();

    // Each living plug-in instance holds one registration; the background
    // thread runs while there is at least one and no host thread holds a scope.
    void addInstance();
    void removeInstance();

    // Makes the calling host thread the message thread until destroyed.
    // Scopes nest on one thread; another thread waits for its turn, at most
    // 30 s: a host thread that holds a scope and waits on another host thread
    // calling in (a host callback answered on the host's other thread) would
    // otherwise wait for ever. A scope not entered leaves the call undone.
    class HostThreadScope
    {
    public:
        HostThreadScope();
        ~HostThreadScope();
        HostThreadScope (const HostThreadScope&) = delete;
        HostThreadScope& operator= (const HostThreadScope&) = delete;

        bool isEntered() const noexcept { return entered; }

    private:
        bool entered;
    };

    // Delivers every message already queued; only valid inside a scope.
    void dispatchPending();

    // A window painted: the message thread sends its drawing to the X server
    // before it next waits. Message thread only.
    static void flushDrawingBeforeWaiting();

    bool isBackgroundThreadRunning() const;

private:
    PluginMessageLoop();
    ~PluginMessageLoop();
    class DispatchThread;

    // At the process's exit or the module's unload, before the module's
    // static objects go: the thread ends and is not started again.
    static void endWithTheModule();
    void endForGood();

    bool enterHostThread();
    void leaveHostThread();
    void startBackground();
    // Ends the thread, waiting at most this long before leaving it running;
    // whether no thread of ours is left running.
    bool stopBackground (std::chrono::milliseconds wait);

    std::recursive_timed_mutex scopeLock; // held by the thread that owns the scopes
    mutable std::timed_mutex stateLock;
    int scopeDepth = 0;
    int instances = 0;
    bool ended = false;
    std::unique_ptr<DispatchThread> thread;
    void* moduleReference = nullptr; // the module's own, while instances exist
    bool threadLeftRunning = false;
};
