/*
 * Helpers that let a test drive the message loop, hold a lock or run work on another thread, and
 * alter the process's surroundings for a while. pumpUntil() builds on repeatUntil(), with a short
 * run of the message loop as its step. The classes act in their constructors and undo it in their
 * destructors. The environment and the file size limit belong to the whole process, so its other
 * threads meet those changes too.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <csignal>
#include <cstdlib>

namespace testsupport
{
void pumpMessages (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

template <typename ScopedHold, typename Lock>
void LockHeldElsewhere::hold (const Lock& lock, int timeoutMilliseconds)
{
    thread = std::thread ([this, &lock, timeoutMilliseconds] {
        const ScopedHold sl (lock);
        held.signal();
        // The flag is set while the lock is still held, so whoever gets the lock after a timeout
        // finds it already true.
        if (! done.wait (timeoutMilliseconds))
            timedOut = true;
    });
    // Returns only once the thread owns the lock.
    held.wait();
}

LockHeldElsewhere::LockHeldElsewhere (const juce::CriticalSection& lock, int timeoutMilliseconds)
{
    hold<juce::ScopedLock> (lock, timeoutMilliseconds);
}

LockHeldElsewhere::LockHeldElsewhere (const juce::ReadWriteLock& lock, int timeoutMilliseconds)
{
    hold<juce::ScopedWriteLock> (lock, timeoutMilliseconds);
}

LockHeldElsewhere::~LockHeldElsewhere() { release(); }

bool LockHeldElsewhere::release()
{
    // The destructor calls this again after an explicit release(); the thread is then already
    // joined.
    if (thread.joinable())
    {
        done.signal();
        thread.join();
    }
    return ! timedOut;
}

void runOnThreadWithStack (size_t stackBytes, const std::function<void()>& work)
{
    pthread_attr_t attributes;
    ASSERT_EQ (pthread_attr_init (&attributes), 0);
    ASSERT_EQ (pthread_attr_setstacksize (&attributes, stackBytes), 0);
    pthread_t thread;
    auto body = [] (void* arg) -> void* {
        (*static_cast<const std::function<void()>*> (arg))();
        return nullptr;
    };
    // The thread gets a pointer to the caller's function, not a copy; the join keeps it valid
    // until the work ends.
    ASSERT_EQ (pthread_create (&thread, &attributes, body, const_cast<std::function<void()>*> (&work)), 0);
    pthread_join (thread, nullptr);
    pthread_attr_destroy (&attributes);
}

bool repeatUntil (const std::function<bool()>& step, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;
    // The step comes before the clock, so even a timeout of 0 tries it once.
    while (! step())
        if (juce::Time::getMillisecondCounter() > end)
            return false;
    return true;
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    return condition()
           || repeatUntil (
               [&] {
                   pumpMessages (5);
                   return condition();
               },
               timeoutMilliseconds);
}

ScopedConfigHome::ScopedConfigHome()
{
    if (const char* value = std::getenv ("XDG_CONFIG_HOME"))
        previous = value;
    ::setenv ("XDG_CONFIG_HOME", temp.get().getFullPathName().toRawUTF8(), 1);
}

// The variable is put back before the member temp deletes its folder.
ScopedConfigHome::~ScopedConfigHome() { ::setenv ("XDG_CONFIG_HOME", previous.c_str(), 1); }

// mkdtemp picks and creates the name in one step: tests run as parallel
// processes, and a check-then-create name could be handed to two of them.
static juce::File makeUniqueTempFolder()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("morvanta-test-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return {};
    return juce::File (pattern);
}

TempFolder::TempFolder() : folder (makeUniqueTempFolder()) {}

namespace
{
// Makes the tree writable for deletion without following links: a test may
// leave a link to "/" or a link loop inside its folder.
void makeWritable (const juce::File& item)
{
    if (item.isSymbolicLink())
        return;
    // Parent before children: entries can only be removed from a folder that is writable.
    item.setReadOnly (false, false);
    if (item.isDirectory())
        for (auto& child : item.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
            makeWritable (child);
}
} // namespace

TempFolder::~TempFolder()
{
    makeWritable (folder);
    folder.deleteRecursively();
}

FileSizeLimit::FileSizeLimit (rlim_t bytes)
{
    getrlimit (RLIMIT_FSIZE, &saved);
    // By default this signal ends the process; ignored, the write fails with an error instead.
    previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit drops; with the hard one kept, the destructor can raise it again without
    // privileges.
    limited.rlim_cur = bytes;
    setrlimit (RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, previousHandler);
}

juce::File testHome() { return juce::File (juce::SystemStats::getEnvironmentVariable ("HOME", {})); }
} // namespace testsupport
