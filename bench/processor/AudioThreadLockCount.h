#pragma once

// Counts the locks the audio thread takes inside a block. The benchmark
// program takes the place of the system's lock calls (mutexes and read-write
// locks: the framework's locks, events and message queue end in them) and
// passes each on. A lock counts as shared when another thread took it too
// while counting was armed, as only those can make the audio thread wait; the
// others are the audio thread's own (its callback's locks).
namespace AudioThreadLockCount
{
// Marks this thread as the audio thread inside a block while it lives.
struct Block
{
    Block() noexcept;
    ~Block();
};

// Starts counting afresh; other threads' locks are noted from here on.
void arm() noexcept;
// Stops noting other threads' locks.
void disarm() noexcept;

struct Counts
{
    long shared = 0; // lock calls on locks other threads took too
    long own = 0; // lock calls on locks only the audio thread took
};
// What the audio thread took since arm(); call on the audio thread.
Counts read() noexcept;
} // namespace AudioThreadLockCount
