#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "plugin/PluginMessageLoop.h"
#include <juce_gui_basics/juce_gui_basics.h>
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
} // namespace

class PluginMessageLoop::DispatchThread : public juce::Thread
{
public:
    DispatchThread() : juce::Thread ("Morvanta message thread") {}

    bool startAndWait()
    {
        if (! startThread())
            return false;
        return started.wait (10000);
    }

    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started.signal();
        // Sleeps in the framework's poll until a message, a timer or an X event
        // arrives, so an idle plug-in costs no CPU; stop() posts one to wake it.
        while (! threadShouldExit())
        {
            settleDisplayBeforeWaiting();
            juce::dispatchNextMessageOnSystemQueue (false);
        }
    }

    void stop()
    {
        signalThreadShouldExit();
        if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
            juce::MessageManager::callAsync ([] {});
        stopThread (-1);
    }

private:
    juce::WaitableEvent started;
};

PluginMessageLoop& PluginMessageLoop::get()
{
    static PluginMessageLoop loop;
    return loop;
}

void PluginMessageLoop::addInstance()
{
    std::lock_guard<std::recursive_mutex> scope (scopeLock);
    std::lock_guard<std::mutex> state (stateLock);
    ++instances;
    if (scopeDepth == 0)
        startBackground();
}

void PluginMessageLoop::removeInstance()
{
    std::lock_guard<std::recursive_mutex> scope (scopeLock);
    std::lock_guard<std::mutex> state (stateLock);
    if (instances > 0)
        --instances;
    if (instances == 0)
    {
        stopBackground();
        closeWakeConnection();
        // Whoever removes the last instance shuts the framework down, so it
        // must be the message thread from here on.
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->setCurrentThreadAsMessageThread();
    }
}

PluginMessageLoop::HostThreadScope::HostThreadScope() { get().enterHostThread(); }
PluginMessageLoop::HostThreadScope::~HostThreadScope() { get().leaveHostThread(); }

void PluginMessageLoop::enterHostThread()
{
    scopeLock.lock();
    std::lock_guard<std::mutex> state (stateLock);
    if (scopeDepth++ == 0)
    {
        stopBackground();
        if (auto* mm = juce::MessageManager::getInstanceWithoutCreating())
            mm->setCurrentThreadAsMessageThread();
    }
}

void PluginMessageLoop::leaveHostThread()
{
    {
        std::lock_guard<std::mutex> state (stateLock);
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
    std::lock_guard<std::mutex> state (stateLock);
    return thread != nullptr;
}

void PluginMessageLoop::startBackground()
{
    if (thread != nullptr || juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return;
    thread = std::make_unique<DispatchThread>();
    if (! thread->startAndWait())
        thread.reset();
}

void PluginMessageLoop::stopBackground()
{
    if (thread == nullptr)
        return;
    thread->stop();
    thread.reset();
}
