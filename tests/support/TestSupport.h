#pragma once

#include <juce_events/juce_events.h>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <sys/resource.h>

namespace testsupport
{
// Runs the message loop of the test's main thread for about the given time,
// so asynchronous updates and timers are delivered.
void pumpMessages (int milliseconds = 50);

// How long a test waits for an event before it gives up: a busy machine may
// bring it late, and the limit only bites when something is broken.
constexpr int waitLimitMilliseconds = 60000;

// Runs the message loop until the condition holds or the wait limit passes.
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = waitLimitMilliseconds);

// Repeats the step until it answers true or the wait limit passes: for news
// from another process, which no message of this one brings.
bool repeatUntil (const std::function<bool()>& step, int timeoutMilliseconds = waitLimitMilliseconds);

// Runs the work on a new thread with a stack of the given size and waits for
// it, as on a host's thread with a small stack.
void runOnThreadWithStack (size_t stackBytes, const std::function<void()>& work);

// Holds a lock on a thread of its own, as the audio callback holds its locks
// for a whole block, until release() or until the time runs out. release()
// answers whether it still held the lock then: false means the caller's work
// meanwhile waited for the lock (a bounded wait, not a timing threshold).
class LockHeldElsewhere
{
public:
    explicit LockHeldElsewhere (const juce::CriticalSection& lock, int timeoutMilliseconds = waitLimitMilliseconds);
    // Holds a read-write lock for writing.
    explicit LockHeldElsewhere (const juce::ReadWriteLock& lock, int timeoutMilliseconds = waitLimitMilliseconds);
    ~LockHeldElsewhere();
    LockHeldElsewhere (const LockHeldElsewhere&) = delete;
    LockHeldElsewhere& operator= (const LockHeldElsewhere&) = delete;

    bool release();

private:
    template <typename ScopedHold, typename Lock>
    void hold (const Lock& lock, int timeoutMilliseconds);

    juce::WaitableEvent held, done;
    std::atomic<bool> timedOut { false };
    std::thread thread;
};

// A fresh temporary folder, removed when the object goes.
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();
    const juce::File& get() const { return folder; }
    juce::File operator/ (const juce::String& child) const { return folder.getChildFile (child); }

private:
    juce::File folder;
};

// Limits the size of files this process may write while it lives, so a write
// fails part way as on a full disk. Works for root too, unlike permission bits.
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};

// Points XDG_CONFIG_HOME at a fresh temporary folder while it lives, so a
// processor made meanwhile finds empty settings and preset folders there.
class ScopedConfigHome
{
public:
    ScopedConfigHome();
    ~ScopedConfigHome();
    ScopedConfigHome (const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator= (const ScopedConfigHome&) = delete;

    TempFolder temp;

private:
    std::string previous;
};

// The temporary home that TestMain points HOME and XDG_CONFIG_HOME at.
juce::File testHome();
} // namespace testsupport
