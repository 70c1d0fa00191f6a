#pragma once

#include "dsp/ResidentPages.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

// Float storage that costs nothing until it is used: delay lines, scratch
// and mix buffers. A buffer of a few pages or more is mapped straight from
// the kernel, whose pages are zero and cost nothing until first written
// (calloc clears whatever heap it hands out by hand, and each page it clears
// is one the kernel must supply at load); a small one comes from calloc.
// Emptying a buffer that nothing was written to since it was last zero is
// skipped, so loading and preparing an instance fills no pages. Writing goes
// through the non-const accessors, which mark the buffer as used.
class ZeroPageBuffer
{
public:
    ZeroPageBuffer() = default;
    ZeroPageBuffer (const ZeroPageBuffer&) = delete;
    ZeroPageBuffer& operator= (const ZeroPageBuffer&) = delete;
    ZeroPageBuffer (ZeroPageBuffer&& other) noexcept { take (other); }
    ZeroPageBuffer& operator= (ZeroPageBuffer&& other) noexcept
    {
        if (this != &other)
        {
            release();
            take (other);
        }
        return *this;
    }
    ~ZeroPageBuffer() { release(); }

    // A fresh buffer of count zeros; the old one is released.
    void allocate (size_t count)
    {
        release();
        const size_t bytes = count * sizeof (float);
        if (bytes >= mappedBytes)
        {
            void* p = ::mmap (nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            values = static_cast<float*> (p);
            mapped = true;
        }
        else
        {
            values = static_cast<float*> (std::calloc (count, sizeof (float)));
            if (values == nullptr && count > 0)
                throw std::bad_alloc();
        }
        length = count;
        written = false;
        ringWrites = 0;
        stale = 0;
    }

    // count zeros: the buffer emptied when it has that size, else a fresh one.
    void reset (size_t count)
    {
        if (count == length)
            zero();
        else
            allocate (count);
    }

    void zero() noexcept { zeroFirst (length); }
    // zero() for a buffer of which at most the first count values were written
    // since it was last zero: the pages past them are left untouched.
    void zeroFirst (size_t count) noexcept
    {
        if (written && length > 0)
            std::memset (values, 0, std::min (count, length) * sizeof (float));
        written = false;
        ringWrites = 0;
        stale = 0;
    }

    // A delay line that holds its ring twice over (position i also at i + half
    // the size) and writes one position per sample counts its writes here, so
    // that zeroRing empties only what was written since the last zero: an
    // untouched page is never faulted in, and a line used briefly costs little.
    // Called before the writes of each block, it also zeroes a share of what
    // forgetRing left stale, and the positions the block is about to write.
    void noteRingWrites (size_t count) noexcept
    {
        written = true;
        const size_t ring = length / 2;
        if (stale > 0)
        {
            const size_t writesAfter = ringWrites + count;
            size_t limit = writesAfter >= ring ? 0 : std::min (stale, ring - writesAfter);
            const size_t budget = staleZeroedPerSample * count;
            limit = limit > budget ? limit - budget : 0;
            zeroStale (limit, stale);
            stale = limit;
        }
        ringWrites = std::min (ring, ringWrites + count);
    }
    // Empties the positions written before end (the next write position).
    void zeroRing (size_t end) noexcept
    {
        const size_t ring = length / 2;
        if (! written || ringWrites + stale >= ring)
        {
            zero();
            return;
        }
        zeroStale (0, stale);
        const size_t begin = (end + ring - ringWrites) % ring;
        const size_t first = std::min (ringWrites, ring - begin);
        for (size_t copy : { size_t (0), ring })
        {
            std::memset (values + copy + begin, 0, first * sizeof (float));
            std::memset (values + copy, 0, (ringWrites - first) * sizeof (float));
        }
        written = false;
        ringWrites = 0;
        stale = 0;
    }
    // The same emptying spread over the blocks that follow: what was written
    // before end (the next write position) reads as zero through isStale until
    // noteRingWrites has zeroed it or the line has written over it, so a long
    // tail costs no single block more than a bounded share. The writes must go
    // on from end; a line that moves its write position zeroes at once.
    void forgetRing (size_t end) noexcept
    {
        const size_t ring = length / 2;
        if (stale > 0 && end != (staleEnd + ringWrites) % ring)
            zeroRing (end);
        // The stale positions lie just behind the ones written since, which
        // join them: together they end at end.
        stale = std::min (ring, stale + ringWrites);
        staleEnd = end;
        ringWrites = 0;
    }
    bool hasStale() const noexcept { return stale > 0; }
    // Whether position i (in either copy) holds a value from before forgetRing
    // that the line has neither zeroed nor written over since.
    bool isStale (size_t i) const noexcept
    {
        const size_t ring = length / 2;
        const size_t position = i < ring ? i : i - ring;
        size_t behind = staleEnd + ring - 1 - position;
        if (behind >= ring)
            behind -= ring;
        return behind < stale;
    }
    enum class Staleness
    {
        none,
        all,
        some
    };
    // Whether the count positions from first on (in either copy, count at most
    // a few dozen) are stale: a reader of a window skips the test per position.
    Staleness stalenessOf (size_t first, size_t count) const noexcept
    {
        const size_t ring = length / 2;
        const bool atFirst = isStale (first), atLast = isStale (first + count - 1);
        // The window holds a whole stale or fresh stretch only when one is shorter.
        if (atFirst == atLast && stale >= count && ring - stale >= count)
            return atFirst ? Staleness::all : Staleness::none;
        return Staleness::some;
    }
    // Position i as a reader sees it: zero while it is stale.
    float readFresh (size_t i) const noexcept { return isStale (i) ? 0.0f : values[i]; }

    // Has the kernel supply the pages of a mapped buffer now, on the calling
    // thread, so that the first writes elsewhere (the audio thread) take no
    // page fault; the contents stay as they are, so it may run while another
    // thread reads and writes them (not while one reallocates the buffer).
    void populate() const noexcept
    {
        if (mapped && length > 0)
            ResidentPages::populate (values, length * sizeof (float));
    }

    float* data() noexcept
    {
        written = true;
        return values;
    }
    const float* data() const noexcept { return values; }
    float& operator[] (size_t i) noexcept
    {
        written = true;
        return values[i];
    }
    float operator[] (size_t i) const noexcept { return values[i]; }
    size_t size() const noexcept { return length; }

private:
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer guards only heap blocks: every buffer stays one.
    static constexpr size_t mappedBytes = ~size_t (0);
#else
    static constexpr size_t mappedBytes = 16 * 1024;
#endif
    // How many stale positions noteRingWrites zeroes per sample it is told of:
    // the reverb's 32 lines, all forgotten by one reset, at 32 a sample zeroed
    // 256 KB in each block of 32 samples after a load.
    static constexpr size_t staleZeroedPerSample = 8;

    // Zeroes the positions lo..hi - 1 behind staleEnd, in both copies.
    void zeroStale (size_t lo, size_t hi) noexcept
    {
        if (hi <= lo)
            return;
        const size_t ring = length / 2;
        const size_t count = hi - lo;
        const size_t begin = (staleEnd + ring - hi) % ring;
        const size_t first = std::min (count, ring - begin);
        for (size_t copy : { size_t (0), ring })
        {
            std::memset (values + copy + begin, 0, first * sizeof (float));
            std::memset (values + copy, 0, (count - first) * sizeof (float));
        }
    }

    void take (ZeroPageBuffer& other) noexcept
    {
        values = other.values;
        length = other.length;
        written = other.written;
        ringWrites = other.ringWrites;
        stale = other.stale;
        staleEnd = other.staleEnd;
        mapped = other.mapped;
        other.values = nullptr;
        other.length = 0;
        other.mapped = false;
    }

    void release() noexcept
    {
        if (mapped)
            ::munmap (values, length * sizeof (float));
        else
            std::free (values);
        values = nullptr;
        length = 0;
        mapped = false;
    }

    float* values = nullptr;
    size_t length = 0;
    size_t ringWrites = 0;
    // Positions written before the last forgetRing and not yet zeroed: the
    // stale ones just behind staleEnd.
    size_t stale = 0, staleEnd = 0;
    bool written = false;
    bool mapped = false;
};
