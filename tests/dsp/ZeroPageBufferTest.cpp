// Float storage reads as zeros when fresh and after zero(), whether
// it is a small heap block or a large kernel mapping, and moves whole.
#include "dsp/ZeroPageBuffer.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
bool allZero (const ZeroPageBuffer& line)
{
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] != 0.0f)
            return false;
    return true;
}
} // namespace

TEST (ZeroPageBuffer, FreshAndEmptiedLinesReadZeroAtEverySize)
{
    // Below and above the size that is mapped from the kernel.
    for (size_t count : { size_t (1), size_t (1000), size_t (4095), size_t (4096), size_t (200000) })
    {
        ZeroPageBuffer line;
        line.allocate (count);
        ASSERT_EQ (line.size(), count);
        EXPECT_TRUE (allZero (line)) << count;

        // Written through both accessors, then emptied.
        line.data()[0] = 1.0f;
        line[count - 1] = -2.0f;
        line[count / 2] = 3.0f;
        line.zero();
        EXPECT_TRUE (allZero (line)) << count;

        // A line reallocated after use is fresh again, at another size too.
        line[count / 3] = 4.0f;
        line.allocate (count + 7);
        EXPECT_EQ (line.size(), count + 7);
        EXPECT_TRUE (allZero (line)) << count;

        // Moving hands the samples over and leaves the source empty.
        line[5 % line.size()] = 6.0f;
        ZeroPageBuffer moved (std::move (line));
        EXPECT_EQ (moved.size(), count + 7);
        EXPECT_EQ (moved[5 % moved.size()], 6.0f);
        EXPECT_EQ (line.size(), 0u);
        line = std::move (moved);
        EXPECT_EQ (line[5 % line.size()], 6.0f);
        line.zero();
        EXPECT_TRUE (allZero (line)) << count;
    }
}

TEST (ZeroPageBuffer, RingZeroEmptiesWhatWasWrittenSinceTheLastZero)
{
    // A ring writer puts each value at its position in both copies; zeroRing
    // must find every value written since the last zero, wherever the ring
    // started and however often it wrapped.
    struct Case
    {
        size_t ring;
        std::vector<size_t> runs; // writes between zeros; the last is checked
    };
    const Case cases[] = {
        { 100, { 1 } },
        { 100, { 37 } },
        { 100, { 99 } },
        { 100, { 100 } },
        { 100, { 250 } },
        { 100, { 60, 70 } },
        { 100, { 99, 2 } },
        { 100, { 30, 30, 100 } },
        { 9000, { 8000, 2000 } },
        { 9000, { 5, 20000 } },
        { 9000, { 4100, 4100, 4100 } },
    };
    for (const auto& c : cases)
    {
        ZeroPageBuffer line;
        line.allocate (2 * c.ring);
        size_t index = 0;
        float value = 1.0f;
        for (const size_t run : c.runs)
        {
            line.noteRingWrites (run);
            for (size_t n = 0; n < run; ++n, index = (index + 1) % c.ring, value += 1.0f)
                line[index] = line[index + c.ring] = value;
            line.zeroRing (index);
            EXPECT_TRUE (allZero (line)) << c.ring << " after " << run;
        }
    }
}

TEST (ZeroPageBuffer, ALineForgottenReadsAsOneEmptiedAtOnce)
{
    // Two rings written alike, block by block; at each clear one is emptied at
    // once and the other forgotten. Every position must read the same through
    // readFresh as the emptied one holds, before each block's writes.
    struct Case
    {
        size_t ring, block;
        std::vector<size_t> clearsAt; // block numbers
        size_t blocks;
    };
    const Case cases[] = {
        { 5000, 32, { 40 }, 400 }, // less than a lap before the clear
        { 5000, 32, { 200 }, 400 }, // several laps: the whole ring stale
        { 5000, 7, { 300, 303, 310 }, 2000 }, // clears while still stale
        { 3000, 128, { 10, 11, 12, 40 }, 200 },
        { 20000, 64, { 100, 150 }, 700 }, // mapped, across the end
        { 3000, 1, { 3000, 3001, 3003 }, 3400 }, // one sample a block, the stretches short
    };
    for (const auto& c : cases)
    {
        ZeroPageBuffer now, later;
        now.allocate (2 * c.ring);
        later.allocate (2 * c.ring);
        size_t write = 0;
        float value = 1.0f;
        for (size_t b = 0; b < c.blocks; ++b)
        {
            if (std::find (c.clearsAt.begin(), c.clearsAt.end(), b) != c.clearsAt.end())
            {
                now.zeroRing (write);
                later.forgetRing (write);
            }
            now.noteRingWrites (c.block);
            later.noteRingWrites (c.block);
            for (size_t i = 0; i < 2 * c.ring; ++i)
                ASSERT_EQ (now[i], std::as_const (later).readFresh (i))
                    << "ring " << c.ring << " block " << b << " position " << i;
            // A window said to be wholly stale or fresh is so at every position.
            for (size_t first = 0; first + 32 <= 2 * c.ring; first += 5)
            {
                const auto staleness = later.stalenessOf (first, 32);
                if (staleness == ZeroPageBuffer::Staleness::some)
                    continue;
                for (size_t i = first; i < first + 32; ++i)
                    ASSERT_EQ (later.isStale (i), staleness == ZeroPageBuffer::Staleness::all)
                        << "ring " << c.ring << " block " << b << " window at " << first;
            }
            for (size_t n = 0; n < c.block; ++n, value += 1.0f)
            {
                now[write] = now[write + c.ring] = value;
                later[write] = later[write + c.ring] = value;
                write = (write + 1) % c.ring;
            }
        }
        EXPECT_FALSE (later.hasStale()) << "ring " << c.ring;
    }
}
