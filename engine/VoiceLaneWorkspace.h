#pragma once

#include <cstddef>

// Room for the lane state of a voice group (or two) while it renders: the
// lanes' objects and per-chunk arrays, far too large for an audio thread's
// stack (a host may give that thread 256 KB or less). Allocated before audio
// runs and reused by every group of its layer, so rendering never allocates;
// its pages cost nothing until first used.
class VoiceLaneWorkspace
{
public:
    static constexpr size_t alignment = 64; // the widest lane vectors
    static constexpr size_t groupBytes = 256 * 1024; // two groups of eight lanes (about 221 KB)
    static constexpr size_t aloneBytes = 40 * 1024; // one voice alone (about 34 KB)

    explicit VoiceLaneWorkspace (size_t bytes);
    ~VoiceLaneWorkspace();
    VoiceLaneWorkspace (const VoiceLaneWorkspace&) = delete;
    VoiceLaneWorkspace& operator= (const VoiceLaneWorkspace&) = delete;

    void* data() const { return memory; }
    // Has the kernel supply its pages now, on the calling thread, without
    // changing what they hold (see ZeroPageBuffer::populate).
    void populate() const noexcept;

private:
    void* memory;
    size_t size;
};
