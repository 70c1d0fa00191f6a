#pragma once

#include <chrono>

// The host's calls into the module, counted as they enter and leave. A host
// may call exit() on one thread while another is inside the plug-in (loading
// a state, say); the exit then destroys the module's static objects, which
// that call may still be using. The module's end closes the gate, so no new
// call gets in, and waits, bounded, for the calls inside to leave first.
// Its counts are plain atomics: they outlive every other static of ours.
class HostCallGate
{
public:
    // Held for the length of one call from the host; a call that finds the
    // gate closed does nothing and answers as a call that failed.
    class Pass
    {
    public:
        Pass();
        ~Pass();
        Pass (const Pass&) = delete;
        Pass& operator= (const Pass&) = delete;

        bool isOpen() const noexcept { return open; }

    private:
        bool open;
    };

    // Closes the gate for good and waits until the deadline for the calls of
    // other threads to leave (the calling thread's own, if it called exit()
    // from inside the plug-in, cannot); whether they all left.
    static bool closeAndWait (std::chrono::steady_clock::time_point deadline);
};
