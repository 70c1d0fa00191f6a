#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/PluginMessageLoop.h"
#include "plugin/ExitHook.h"
#include "plugin/HostCallGate.h"
#include <juce_gui_basics/juce_gui_basics.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <dlfcn.h>
#include <system_error>
#include <thread>
#include <utility>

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
// A host thread taking the message thread over waits this long for the
// message in hand to be finished: long enough for any message, short enough
// that a deadlock through a host callback does not last.
constexpr auto handOverWait = std::chrono::milliseconds (30000);
// At the process's end or the module's unload the message in hand (a first
// paint decodes the whole skin) is still let finish before the module's
// objects go; a thread busy for longer is left to the process's end.
constexpr auto finalWait = std::chrono::milliseconds (10000);

// Set on the message thread when a window painted since the thread last
// waited.
bool drawingToFlush = false;
// Sends the wakes below; opened when first needed, on the message thread.
::Display* wakeConnection = nullptr;

// Before the thread waits. What was painted reaches the server: the X
// library buffers requests, and no paint timer of the framework's comes to
// flush them (see EditorWindow); only then, as a flush also reads what the
// server sent. And an X call that waits for a reply (the refresh's pointer
// and key queries) reads the events that arrive meanwhile into the X
// library's queue, where the framework's loop, which watches only the
// socket, leaves them until the server sends more: a mouse drag could sit
// there unseen. A message to our own hidden window makes the socket
// readable, and the framework's X callback then delivers everything queued.
void settleDisplayBeforeWaiting()
{
    auto* x = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = x != nullptr ? x->getDisplay() : nullptr;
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
    auto* symbols = juce::X11Symbols::getInstance();
    const juce::XWindowSystemUtilities::ScopedXLock lock;
    if (std::exchange (drawingToFlush, false))
        symbols->xFlush (display);
    if (symbols->xEventsQueued (display, QueuedAlready) == 0)
        return;
    // Sent on the display's own connection, the wake can come back inside the
    // flush that sends it (a flush reads what the server has answered) and
    // join the events it was to deliver in the queue, the socket quiet. From
    // a connection of its own it arrives on ours.
    if (wakeConnection == nullptr)
        wakeConnection = symbols->xOpenDisplay (DisplayString (display));
    auto* sender = wakeConnection != nullptr ? wakeConnection : display;
    XEvent wake {};
    wake.xclient.type = ClientMessage;
    wake.xclient.window = juce::juce_messageWindowHandle;
    wake.xclient.format = 32;
    symbols->xSendEvent (sender, juce::juce_messageWindowHandle, False, NoEventMask, &wake);
    symbols->xFlush (sender);
}

void closeWakeConnection()
{
    if (wakeConnection != nullptr)
        juce::X11Symbols::getInstance()->xCloseDisplay (std::exchange (wakeConnection, nullptr));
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

// A plain thread rather than the framework's, whose destructor waits without
// a limit and whose threads are detached, so that their last instructions may
// still run in this module after a wait has seen them end. This one is
// joined, or, when it does not end in time, left running with its state.
class PluginMessageLoop::DispatchThread
{
public:
    ~DispatchThread() { stop (finalWait); }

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
        std::unique_lock<std::mutex> lock (state->lock);
        return state->changed.wait_for (lock, std::chrono::seconds (10), [this] { return state->started; });
    }

    // Asks the thread to end and wakes it, then joins it; one still busy
    // after the wait, or the caller itself, is left running. Whether it ended.
    bool stop (std::chrono::milliseconds wait)
    {
        if (! thread.joinable())
            return true;
        state->exitRequested = true;
        // It sleeps in the framework's poll until something arrives.
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync ([] {});
        if (thread.get_id() != std::this_thread::get_id())
        {
            std::unique_lock<std::mutex> lock (state->lock);
            if (state->changed.wait_for (lock, wait, [this] { return state->finished; }))
            {
                lock.unlock();
                thread.join();
                return true;
            }
        }
        thread.detach();
        keepModuleLoaded();
        return false;
    }

private:
    // Shared with the thread, so a thread left running keeps what it reads.
    struct State
    {
        std::atomic<bool> exitRequested { false };
        std::mutex lock;
        std::condition_variable changed;
        bool started = false, finished = false; // under lock
    };

    static void run (State& s)
    {
        juce::Thread::setCurrentThreadName ("Morvanta message thread");
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        mark (s, s.started);
        // Sleeps in the framework's poll until a message, a timer or an X event
        // arrives, so an idle plug-in costs no CPU; stop() posts one to wake it.
        while (! s.exitRequested)
        {
            settleDisplayBeforeWaiting();
            juce::dispatchNextMessageOnSystemQueue (false);
        }
        mark (s, s.finished);
    }

    static void mark (State& s, bool& flag)
    {
        const std::lock_guard<std::mutex> lock (s.lock);
        flag = true;
        s.changed.notify_all();
    }

    std::shared_ptr<State> state = std::make_shared<State>();
    std::thread thread;
};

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
    // only with the thread already ended.
    const auto deadline = std::chrono::steady_clock::now() + finalWait;
    HostCallGate::closeAndWait (deadline);
    // A host thread may hold the state while it waits for the thread itself.
    const std::unique_lock<std::timed_mutex> state (stateLock, deadline);
    if (! state.owns_lock())
        return;
    ended = true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now());
    stopBackground (std::max (left, std::chrono::milliseconds (100)));
}

void PluginMessageLoop::addInstance()
{
    std::lock_guard<std::recursive_timed_mutex> scope (scopeLock);
    std::lock_guard<std::timed_mutex> state (stateLock);
    if (instances++ == 0 && moduleReference == nullptr)
        moduleReference = referenceModule (0);
    if (scopeDepth == 0)
        startBackground();
}

void PluginMessageLoop::removeInstance()
{
    std::lock_guard<std::recursive_timed_mutex> scope (scopeLock);
    std::lock_guard<std::timed_mutex> state (stateLock);
    if (instances > 0)
        --instances;
    if (instances == 0)
    {
        // The host still holds its own reference while it closes an instance,
        // so dropping ours unmaps nothing under our feet; a thread left
        // running keeps the module loaded for good instead.
        if (stopBackground (handOverWait) && moduleReference != nullptr)
            dlclose (std::exchange (moduleReference, nullptr));
        closeWakeConnection();
        // Whoever removes the last instance shuts the framework down, so it
        // must be the message thread from here on.
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->setCurrentThreadAsMessageThread();
    }
}

PluginMessageLoop::HostThreadScope::HostThreadScope() : entered (get().enterHostThread()) {}

PluginMessageLoop::HostThreadScope::~HostThreadScope()
{
    if (entered)
        get().leaveHostThread();
}

bool PluginMessageLoop::enterHostThread()
{
    if (! scopeLock.try_lock_for (handOverWait))
        return false;
    std::lock_guard<std::timed_mutex> state (stateLock);
    if (scopeDepth++ == 0)
    {
        stopBackground (handOverWait);
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->setCurrentThreadAsMessageThread();
    }
    return true;
}

void PluginMessageLoop::leaveHostThread()
{
    {
        std::lock_guard<std::timed_mutex> state (stateLock);
        if (--scopeDepth == 0 && instances > 0)
            startBackground();
    }
    scopeLock.unlock();
}

void PluginMessageLoop::dispatchPending()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || ! mm->isThisTheMessageThread())
        return;
    // Bounded, so a message that keeps re-posting itself cannot hold the host.
    for (int i = 0; i < 1000; ++i)
    {
        settleDisplayBeforeWaiting();
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            return;
    }
}

void PluginMessageLoop::flushDrawingBeforeWaiting() { drawingToFlush = true; }

bool PluginMessageLoop::isBackgroundThreadRunning() const
{
    std::lock_guard<std::timed_mutex> state (stateLock);
    return thread != nullptr;
}

void PluginMessageLoop::startBackground()
{
    if (thread != nullptr || ended || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    thread = std::make_unique<DispatchThread>();
    if (! thread->startAndWait())
        thread.reset();
}

bool PluginMessageLoop::stopBackground (std::chrono::milliseconds wait)
{
    if (thread == nullptr)
        return ! threadLeftRunning;
    threadLeftRunning = ! thread->stop (wait);
    thread.reset();
    return ! threadLeftRunning;
}
