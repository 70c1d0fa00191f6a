#include "plugin/PluginMessageLoop.h"
#include "plugin/CheckedXCalls.h"
#include "plugin/DisplayLoss.h"
#include "plugin/ExitHook.h"
#include "plugin/HostCallGate.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <dlfcn.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace juce
{
// The framework's Linux message queue step (juce_linux_Messaging.cpp):
// delivers one pending message or file-descriptor callback.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
// The framework's hidden X window of this module (juce_linux_XWindowSystem.cpp).
extern ::Window juce_messageWindowHandle;
} // namespace juce

namespace
{
using Clock = PluginMessageLoop::Clock;

// At the process's end or the module's unload every wait together ends this
// long after the first: the host's calls still inside, then the message in
// hand (a first paint decodes the whole skin) are let finish before the
// module's objects go; a thread busy for longer is left to the process's end.
constexpr auto finalWait = std::chrono::milliseconds (10000);
// Of that, the message thread's own share, after the host's calls.
constexpr auto threadShareOfFinalWait = std::chrono::milliseconds (1000);
// A call to the host from the message thread takes moments; one out longer
// may wait for the very call that asks for the message thread.
constexpr auto hostCallGrace = std::chrono::milliseconds (100);
// The thread's name, as the system shows it: at most 15 characters.
constexpr const char* threadName = "Morvanta events";

// Sends the wakes below; opened when first needed, on the message thread.
::Display* wakeConnection = nullptr;

// Every X request a message thread made (a paint, a map, a raise, a focus, a
// property) reaches the server before that thread sleeps or hands the role
// back: the X library only buffers them, and nothing else is sure to flush
// (no paint timer of the framework's runs, see EditorWindow; a map made after
// the last event was read waits for another client's traffic). Called at
// both points, so no path that calls the X library needs a flush of its own.
void flushDisplay (::Display* display)
{
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols::getInstance()->xFlush (display);
}

::Display* frameworkDisplay()
{
    auto* x = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = x != nullptr ? x->getDisplay() : nullptr;
    DisplayLoss::guard (display);
    if (display != nullptr)
        CheckedXCalls::installInFramework();
    return display;
}

// The framework's display while its connection holds: once the server has
// gone, nothing of ours asks anything of it.
::Display* liveFrameworkDisplay()
{
    auto* display = frameworkDisplay();
    return display != nullptr && ! DisplayLoss::isLost (display) ? display : nullptr;
}

// Before the thread waits: the requests go out, which also reads what the
// server sent. And an X call that waits for a reply (the refresh's pointer
// and key queries) reads the events that arrive meanwhile into the X
// library's queue, where the framework's loop, which watches only the
// socket, leaves them until the server sends more: a mouse drag could sit
// there unseen. A message to our own hidden window makes the socket
// readable, and the framework's X callback then delivers everything queued.
void settleDisplayBeforeWaiting()
{
    auto* x = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = liveFrameworkDisplay();
    if (display == nullptr || juce::juce_messageWindowHandle == 0)
        return;
    // A window paints nothing while one of its blits is pending, and the
    // event that ends it may sit in the X library's queue, read there while
    // a reply was awaited. The framework's own paint timer took it from
    // there; no such timer runs (see EditorWindow), so it is taken here, and
    // what the pending blit held back is painted.
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
        {
            const auto window = (::Window) peer->getNativeHandle();
            if (x->getNumPaintsPendingForWindow (window) == 0)
                continue;
            x->processPendingPaintsForWindow (window);
            if (x->getNumPaintsPendingForWindow (window) == 0)
                peer->performAnyPendingRepaintsNow();
        }
    flushDisplay (display);
    auto* symbols = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (symbols->xEventsQueued (display, QueuedAlready) == 0)
        return;
    // Sent on the display's own connection, the wake can come back inside the
    // flush that sends it (a flush reads what the server has answered) and
    // join the events it was to deliver in the queue, the socket quiet. From
    // a connection of its own it arrives on ours.
    if (wakeConnection == nullptr)
    {
        wakeConnection = symbols->xOpenDisplay (DisplayString (display));
        DisplayLoss::guard (wakeConnection);
    }
    auto* sender = wakeConnection != nullptr && ! DisplayLoss::isLost (wakeConnection) ? wakeConnection : display;
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.format = 32;
    symbols->xSendEvent (sender, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    symbols->xFlush (sender);
}

void closeWakeConnection()
{
    if (wakeConnection == nullptr)
        return;
    // Closing waits for the server's last answers: not from a server that has gone.
    DisplayLoss::isLost (wakeConnection);
    juce::X11Symbols::getInstance()->xCloseDisplay (std::exchange (wakeConnection, nullptr));
}

// Sleeps until one of the message loop's descriptors has something to read,
// for the framework's own 2 s at most. The framework's wait would run what
// arrived at once; this one lets the loop see whether the display's
// connection broke before anything else asks the display about it.
void waitForEvents()
{
    std::vector<pollfd> watched;
    for (const auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        watched.push_back ({ fd, POLLIN, 0 });
    poll (watched.data(), (nfds_t) watched.size(), 2000);
}

// A reference to the module itself: the host's dlclose does not unmap it
// while one is held. Taken and dropped outside the loader's finalizers, the
// only place where it holds (glibc settles what to unmap before they run).
void* referenceModule (int extraFlags)
{
    Dl_info self {};
    if (dladdr (reinterpret_cast<void*> (&referenceModule), &self) == 0 || self.dli_fname == nullptr)
        return nullptr;
    return dlopen (self.dli_fname, RTLD_NOW | RTLD_NOLOAD | extraFlags);
}

// The module's own file stays mapped until the process ends: a thread left
// running must not find its code unloaded when the host closes the module.
void keepModuleLoaded() { referenceModule (RTLD_NODELETE); }
} // namespace

// Whether the message thread has been out in a call to the host for the
// grace, counted from when a wait first saw it out.
class PluginMessageLoop::OutInTheHost
{
public:
    bool forTooLong (bool out)
    {
        if (! out)
            since = {};
        else if (since == Clock::time_point {})
            since = Clock::now();
        return out && Clock::now() - since >= hostCallGrace;
    }

    // When a wait looks again: at the deadline, or when the grace ends.
    Clock::time_point until (Clock::time_point deadline) const
    {
        return since == Clock::time_point {} ? deadline : std::min (deadline, since + hostCallGrace);
    }

private:
    Clock::time_point since {};
};

// A plain thread rather than the framework's, whose destructor waits without
// a limit and whose threads are detached, so that their last instructions may
// still run in this module after a wait has seen them end. This one is
// joined, or, when it does not end in time, keeps the role of message thread.
// It shares atomics only with those who wait for it, no lock: a host may hold
// it up anywhere (a signal handler that sleeps), and they still give up in time.
class PluginMessageLoop::DispatchThread
{
public:
    // Never waits: a thread still running here is left to the process's end.
    ~DispatchThread()
    {
        if (thread.joinable())
        {
            thread.detach();
            keepModuleLoaded();
        }
    }

    bool startAndWait()
    {
        try
        {
            thread = std::thread ([s = state] { run (*s); });
        }
        catch (const std::system_error&)
        {
            return false;
        }
        // Once started it is the message thread, however late that comes.
        waitUntil (Clock::now() + std::chrono::seconds (10), [this] { return state->started.load(); });
        return true;
    }

    // Asks the thread to end and wakes it, then joins it. Gives up at the
    // deadline, or, when told to, once the thread has been out in a call to
    // the host for a moment: that call may be waiting for the caller. A thread
    // that did not end goes on as the message thread. Whether it ended.
    bool stop (Clock::time_point deadline, bool yieldToHostCalls)
    {
        if (! thread.joinable())
            return true;
        if (thread.get_id() == std::this_thread::get_id())
            return false;
        auto expected = running;
        state->phase.compare_exchange_strong (expected, exitRequested);
        // It sleeps in its own poll (waitForEvents) until something arrives; a write
        // wakes it without a lock that a held thread might hold.
        if (state->wake >= 0)
        {
            const std::uint64_t one = 1;
            juce::ignoreUnused (write (state->wake, &one, sizeof (one)));
        }
        OutInTheHost out;
        waitUntil (deadline,
                   [&] { return state->phase == finished || (yieldToHostCalls && out.forTooLong (state->hostCalls > 0)); });
        // Withdrawn unless the thread took it meanwhile.
        auto requested = exitRequested;
        if (state->phase != finished && state->phase.compare_exchange_strong (requested, running))
            return false;
        thread.join();
        return true;
    }

    // The calling thread's call to the host, when it is the dispatch thread.
    static bool beginHostCall()
    {
        if (current == nullptr)
            return false;
        ++current->hostCalls;
        return true;
    }

    static void endHostCall() { --current->hostCalls; }

private:
    enum Phase
    {
        running,
        exitRequested,
        finished
    };

    // Shared with the thread, so a thread left running keeps what it reads.
    struct State
    {
        State() = default;
        ~State()
        {
            if (wake >= 0)
                close (wake);
        }
        State (const State&) = delete;
        State& operator= (const State&) = delete;

        const int wake = eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
        std::atomic<bool> started { false };
        std::atomic<Phase> phase { running };
        std::atomic<int> hostCalls { 0 };
    };

    // Polls: the waits are rare and short, and need nothing of the thread.
    template <typename Condition>
    static bool waitUntil (Clock::time_point deadline, Condition&& condition)
    {
        while (! condition())
        {
            if (Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        return true;
    }

    static void run (State& s)
    {
        juce::Thread::setCurrentThreadName (threadName);
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        current = &s;
        if (s.wake >= 0)
            juce::LinuxEventLoop::registerFdCallback (s.wake, [] (int fd) {
                std::uint64_t count = 0;
                juce::ignoreUnused (read (fd, &count, sizeof (count)));
            });
        s.started = true;
        // Sleeps until a message, a timer or an X event arrives, so an idle
        // plug-in costs no CPU; stop() wakes it.
        for (;;)
        {
            auto expected = exitRequested;
            if (s.phase.compare_exchange_strong (expected, finished))
            {
                // Once the exit has begun the framework's loop may be gone.
                if (s.wake >= 0 && ! ExitHook::hasBegun())
                    juce::LinuxEventLoop::unregisterFdCallback (s.wake);
                return;
            }
            if (ExitHook::hasBegun())
            {
                waitForTheEnd (s);
                continue;
            }
            settleDisplayBeforeWaiting();
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                waitForEvents();
        }
    }

    // Once the exit has begun, nothing more of the framework's runs here: the
    // thread only waits for stop(), touching nothing but its own state, and
    // a thread that stop() gave up on stays so until the process ends.
    static void waitForTheEnd (State& s)
    {
        pollfd woken { s.wake, POLLIN, 0 };
        if (s.wake < 0 || poll (&woken, 1, -1) <= 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        std::uint64_t count = 0;
        juce::ignoreUnused (read (s.wake, &count, sizeof (count)));
    }

    static thread_local State* current;

    std::shared_ptr<State> state = std::make_shared<State>();
    std::thread thread;
};

thread_local PluginMessageLoop::DispatchThread::State* PluginMessageLoop::DispatchThread::current = nullptr;

namespace
{
// The host thread that holds the scopes, as it knows itself.
thread_local bool holdsScopes = false;
enum HostCallKind
{
    notMessageThread,
    fromDispatchThread,
    fromScopeHolder
};
} // namespace

PluginMessageLoop& PluginMessageLoop::get()
{
    static PluginMessageLoop loop;
    return loop;
}

PluginMessageLoop::PluginMessageLoop() { ExitHook::set (&PluginMessageLoop::endWithTheModule); }

PluginMessageLoop::~PluginMessageLoop()
{
    ExitHook::set (nullptr);
    endForGood();
}

void PluginMessageLoop::endWithTheModule() { get().endForGood(); }

void PluginMessageLoop::endForGood()
{
    // The process is ending, perhaps with instances still open (scanners and
    // hosts that exit without closing leave them) and, when exit() was called
    // on another thread, a host call still inside: it leaves first, as it may
    // be using our static objects; then nothing else will wake the thread.
    // With instances open the module is referenced, so an unload ends here
    // only with the thread already ended. One deadline covers both, however
    // often the exit runs us.
    std::unique_lock<std::mutex> held (lock);
    if (ended)
        return;
    ended = true;
    changed.notify_all();
    held.unlock();
    const auto deadline = Clock::now() + finalWait;
    HostCallGate::closeAndWait (deadline - threadShareOfFinalWait);
    held.lock();
    // A host call that did not leave still holds the scopes, and the thread
    // with them: it is that call's to end, as it stops no longer.
    if (owner != std::thread::id {})
        return;
    auto ending = std::move (thread);
    held.unlock();
    if (ending != nullptr)
        ending->stop (deadline, false);
}

void PluginMessageLoop::addInstance()
{
    const std::lock_guard<std::mutex> held (lock);
    if (instances++ == 0 && moduleReference == nullptr)
        moduleReference = referenceModule (0);
}

void PluginMessageLoop::removeInstance()
{
    const std::lock_guard<std::mutex> held (lock);
    if (instances > 0)
        --instances;
    // Inside the scope of the close, our thread is not running. The host
    // still holds its own reference while it closes an instance, so dropping
    // ours unmaps nothing under our feet.
    if (instances == 0 && thread == nullptr)
    {
        if (moduleReference != nullptr)
            dlclose (std::exchange (moduleReference, nullptr));
        closeWakeConnection();
    }
}

PluginMessageLoop::HostThreadScope::HostThreadScope (Clock::time_point deadline) : entered (get().enterHostThread (deadline)) {}

PluginMessageLoop::HostThreadScope::~HostThreadScope()
{
    if (entered)
        get().leaveHostThread();
}

bool PluginMessageLoop::waitForTurn (std::unique_lock<std::mutex>& held, Clock::time_point deadline)
{
    OutInTheHost out;
    for (;;)
    {
        if (ended)
            return false;
        if (owner == std::thread::id {})
            return true;
        if (out.forTooLong (ownerHostCalls > 0) || Clock::now() >= deadline)
            return false;
        changed.wait_until (held, out.until (deadline));
    }
}

bool PluginMessageLoop::enterHostThread (Clock::time_point deadline)
{
    std::unique_lock<std::mutex> held (lock);
    if (owner == std::this_thread::get_id())
    {
        ++scopeDepth;
        return true;
    }
    if (! waitForTurn (held, deadline))
        return false;
    owner = std::this_thread::get_id();
    scopeDepth = 1;
    held.unlock();
    // The thread is ours to stop while we hold the scopes; others wait meanwhile.
    const bool handedOver = thread == nullptr || thread->stop (deadline, true);
    held.lock();
    if (! handedOver)
    {
        // It keeps the role: two message threads at once would share the
        // framework's objects without a lock.
        owner = {};
        scopeDepth = 0;
        changed.notify_all();
        return false;
    }
    thread.reset();
    holdsScopes = true;
    if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
        mm->setCurrentThreadAsMessageThread();
    // The host's call works with the display: a server that went while our
    // thread was not looking is noticed first.
    liveFrameworkDisplay();
    return true;
}

void PluginMessageLoop::leaveHostThread()
{
    std::unique_lock<std::mutex> held (lock);
    if (--scopeDepth > 0)
        return;
    // What the host's call asked of the X server goes out before the host
    // goes on, whether or not our thread starts again; the scopes are still
    // ours, and the lock is not held across a write that may wait.
    held.unlock();
    if (auto* display = liveFrameworkDisplay())
        flushDisplay (display);
    held.lock();
    holdsScopes = false;
    // The thread is started while we still hold the scopes, without the lock.
    if (instances > 0 && ! ended && juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        held.unlock();
        auto started = std::make_unique<DispatchThread>();
        if (! started->startAndWait())
            started.reset();
        held.lock();
        thread = std::move (started);
    }
    owner = {};
    changed.notify_all();
}

PluginMessageLoop::HostCall::HostCall() : kind (notMessageThread)
{
    if (DispatchThread::beginHostCall())
    {
        kind = fromDispatchThread;
    }
    else if (holdsScopes)
    {
        auto& loop = get();
        const std::lock_guard<std::mutex> held (loop.lock);
        ++loop.ownerHostCalls;
        loop.changed.notify_all();
        kind = fromScopeHolder;
    }
}

PluginMessageLoop::HostCall::~HostCall()
{
    if (kind == fromDispatchThread)
    {
        DispatchThread::endHostCall();
    }
    else if (kind == fromScopeHolder)
    {
        auto& loop = get();
        const std::lock_guard<std::mutex> held (loop.lock);
        --loop.ownerHostCalls;
        loop.changed.notify_all();
    }
}

bool PluginMessageLoop::isBackgroundThreadRunning() const
{
    const std::lock_guard<std::mutex> held (lock);
    return thread != nullptr;
}
