#include "plugin/PluginMessageLoop.h"

namespace juce
{
// The framework's Linux message queue step (juce_linux_Messaging.cpp):
// delivers one pending message or file-descriptor callback.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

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
            juce::dispatchNextMessageOnSystemQueue (false);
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
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            return;
}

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
