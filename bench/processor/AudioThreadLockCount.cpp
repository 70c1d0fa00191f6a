/*
 * Interposes three pthread lock calls and records the address of each lock before passing the call
 * on. A per-thread flag steers the address either to a table of call counts for the marked thread
 * or, while armed, to a lock-free set for other threads. Both tables are fixed arrays, so
 * recording neither allocates nor locks. The two are compared only when the totals are read, so
 * the expected order is arm, marked blocks, disarm, read.
 */
#include "AudioThreadLockCount.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <dlfcn.h>
#include <pthread.h>

namespace
{
// Plain data only: these are read inside the lock calls themselves, which run
// before any constructor and must not call anything that locks.
thread_local bool insideBlock = false;
std::atomic<bool> armed { false };

// Addresses other threads locked while armed: an open-addressing set that any
// thread adds to without a lock.
constexpr std::size_t numShared = 1 << 14;
// Zero marks a free slot. Between two calls of arm() a slot changes only once, from zero to an
// address, which lets a search stop at the first zero.
std::array<std::atomic<std::uintptr_t>, numShared> sharedLocks {};

// The audio thread's lock addresses and how often it took each (one thread writes).
constexpr std::size_t numAudio = 1 << 10;
struct AudioEntry
{
    std::uintptr_t address;
    long calls;
};
std::array<AudioEntry, numAudio> audioLocks {};

std::size_t slotOf (std::uintptr_t address, std::size_t size) noexcept
{
    // The mask works as a modulo only because both table sizes are powers of two. Address 0x10
    // shifts to 1, so it starts at slot 15381 of 16384 or slot 21 of 1024.
    return (std::size_t) ((address >> 4) * 0x9E3779B97F4A7C15ull) & (size - 1);
}

void noteShared (std::uintptr_t address) noexcept
{
    for (std::size_t i = slotOf (address, numShared), n = 0; n < numShared; i = (i + 1) & (numShared - 1), ++n)
    {
        auto seen = sharedLocks[i].load (std::memory_order_relaxed);
        if (seen == address)
            return;
        if (seen == 0 && sharedLocks[i].compare_exchange_strong (seen, address))
            return;
        // A failed exchange loads the winner's address into seen: if it is the same lock, the work
        // is done, otherwise the search moves on.
        if (seen == address)
            return;
    }
}

bool isShared (std::uintptr_t address) noexcept
{
    for (std::size_t i = slotOf (address, numShared), n = 0; n < numShared; i = (i + 1) & (numShared - 1), ++n)
    {
        const auto seen = sharedLocks[i].load (std::memory_order_relaxed);
        if (seen == address)
            return true;
        if (seen == 0)
            return false;
    }
    return false;
}

void noteAudio (std::uintptr_t address) noexcept
{
    // Once all 1024 entries are taken, a new address goes uncounted while known ones still count.
    for (std::size_t i = slotOf (address, numAudio), n = 0; n < numAudio; i = (i + 1) & (numAudio - 1), ++n)
        if (audioLocks[i].address == address || audioLocks[i].address == 0)
        {
            audioLocks[i].address = address;
            ++audioLocks[i].calls;
            return;
        }
}

void noteLock (const void* lock) noexcept
{
    const auto address = reinterpret_cast<std::uintptr_t> (lock);
    if (insideBlock)
        noteAudio (address);
    else if (armed.load (std::memory_order_relaxed))
        noteShared (address);
}

} // namespace

namespace AudioThreadLockCount
{
// A flag, not a depth: the end of an inner Block would also end the outer one.
Block::Block() noexcept { insideBlock = true; }
Block::~Block() { insideBlock = false; }

// The audio entries are plain data, so no thread may be inside a Block while they are cleared.
void arm() noexcept
{
    for (auto& entry : audioLocks)
        entry = {};
    for (auto& address : sharedLocks)
        address.store (0, std::memory_order_relaxed);
    armed.store (true);
}

void disarm() noexcept { armed.store (false); }

Counts read() noexcept
{
    Counts counts;
    // Sorting happens here, so a lock another thread took later still counts as shared with all
    // its calls: 5 calls on a shared lock and 3 on another give shared 5, own 3.
    for (const auto& entry : audioLocks)
        if (entry.address != 0)
            (isShared (entry.address) ? counts.shared : counts.own) += entry.calls;
    return counts;
}
} // namespace AudioThreadLockCount

// The program's own definitions come before the system library's, so every
// lock in the program and the framework passes through here.
#define MORVANTA_COUNTED_LOCK(name, type)                                                                                        \
    int name (type* lock)                                                                                                        \
    {                                                                                                                            \
        static std::atomic<int (*) (type*)> next { nullptr };                                                                    \
        auto* call = next.load (std::memory_order_relaxed);                                                                      \
        if (call == nullptr)                                                                                                     \
            next.store (call = reinterpret_cast<int (*) (type*)> (dlsym (RTLD_NEXT, #name)));                                    \
        noteLock (lock);                                                                                                         \
        return call (lock);                                                                                                      \
    }

// C linkage keeps the names unmangled, as replacing the library's symbols requires. Threads racing
// on the first call each look up and store the same pointer.
extern "C"
{
    MORVANTA_COUNTED_LOCK (pthread_mutex_lock, pthread_mutex_t)
    MORVANTA_COUNTED_LOCK (pthread_rwlock_rdlock, pthread_rwlock_t)
    MORVANTA_COUNTED_LOCK (pthread_rwlock_wrlock, pthread_rwlock_t)
}
