#include "dsp/EngineTables.h"
#include "dsp/StepCorrectionRing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <random>
#include <vector>

namespace
{
// The plain form: a true ring, every slot visited on every sweep, reading the
// residual in its own order.
struct FullSweepRing
{
    int32_t slots[20];
    int next = 0;
    FullSweepRing() { std::fill (std::begin (slots), std::end (slots), EngineTables::stepIdlePosition); }
    void addEdge (int32_t position)
    {
        slots[next] = position < 0 ? 0 : position;
        next = (next + 1) % 20;
    }
    int32_t newest (int j) const { return slots[(next + 39 - j) % 20]; }
    float sweep (const float* table)
    {
        float c = 0.0f;
        for (auto& s : slots)
        {
            if (s > EngineTables::stepLastLivePosition)
                s = EngineTables::stepIdlePosition;
            else
            {
                c -= table[s];
                s += 1024;
            }
        }
        return c;
    }
};

TEST (StepCorrectionRing, LiveSlotSweepMatchesSweepingAllSlots)
{
    EngineTables tables;
    const float* table = tables.stepTable.data();
    const float* byPhase = tables.stepTableByPhase.data();
    std::mt19937 rng (99);
    // Edge densities from sparse to more than 20 per 75 samples, plus far-out start positions.
    for (const int period : { 1, 2, 3, 5, 40, 200 })
    {
        StepCorrectionRing ring;
        FullSweepRing reference;
        for (int i = 0; i < 20000; ++i)
        {
            if (rng() % (unsigned) period == 0)
            {
                int32_t position = (int32_t) (rng() % 1024);
                if (rng() % 50 == 0)
                    position = 80000 + (int32_t) (rng() % 100000);
                if (rng() % 50 == 0)
                    position = -5;
                ring.addEdge (position);
                reference.addEdge (position);
            }
            // Summed in a different order, so allow rounding.
            ASSERT_NEAR (ring.sweep (byPhase), reference.sweep (table), 1e-5f) << period << " " << i;
        }
        for (int j = 0; j < 20; ++j)
            EXPECT_EQ (ring.slots[j], reference.newest (j)) << period << " " << j;
    }
}

// A block swept at once must give every sample's sum bit for bit as sample by sample,
// and leave the same ring: blocks of 1 to 64 samples, edges from none to one per sample,
// rings full past 20 edges, far-out and negative positions.
TEST (StepCorrectionRing, BlockSweepMatchesSampleBySample)
{
    EngineTables tables;
    const float* byPhase = tables.stepTableByPhase.data();
    std::mt19937 rng (7);
    for (const int period : { 1, 2, 3, 5, 40, 200 })
    {
        StepCorrectionRing blockwise, reference;
        for (int block = 0; block < 400; ++block)
        {
            const int n = 1 + (int) (rng() % 64);
            std::vector<StepCorrectionRing::Edge> edges;
            for (int i = 0; i < n; ++i)
                if (rng() % (unsigned) period == 0)
                {
                    int32_t position = (int32_t) (rng() % 1024);
                    if (rng() % 50 == 0)
                        position = 70000 + (int32_t) (rng() % 100000);
                    if (rng() % 50 == 0)
                        position = -5;
                    edges.push_back ({ i, position });
                }
            std::vector<float> out ((size_t) (n + 7) / 8 * 8, 0.0f);
            blockwise.sweepBlock (edges.data(), (int) edges.size(), n, byPhase, out.data());
            size_t e = 0;
            for (int i = 0; i < n; ++i)
            {
                for (; e < edges.size() && edges[e].sample == i; ++e)
                    reference.addEdge (edges[e].position);
                const float expected = reference.sweep (byPhase);
                ASSERT_EQ (std::bit_cast<uint32_t> (out[(size_t) i]), std::bit_cast<uint32_t> (expected))
                    << period << " " << block << " " << i;
            }
            ASSERT_EQ (blockwise.live, reference.live) << period << " " << block;
            ASSERT_TRUE (std::equal (std::begin (blockwise.slots), std::end (blockwise.slots), std::begin (reference.slots)))
                << period << " " << block;
        }
    }
}

// Four voices' rings swept side by side must give each lane bit for bit what its
// voice's ring gives alone, from edge densities that differ lane by lane, and a
// store and load between blocks must hand the rings over as they stand.
TEST (StepCorrectionRing, LanesMatchEachVoiceRingAlone)
{
    typedef int32_t I __attribute__ ((vector_size (16)));
    typedef float F __attribute__ ((vector_size (16)));
    EngineTables tables;
    const float* byPhase = tables.stepTableByPhase.data();
    const auto gather = [] (const float* table, I index) {
        F v;
        for (int l = 0; l < 4; ++l)
            v[l] = table[index[l]];
        return v;
    };
    const auto anyLane = [] (I mask) { return mask[0] != 0 || mask[1] != 0 || mask[2] != 0 || mask[3] != 0; };
    std::mt19937 rng (21);
    const int periods[4] = { 1, 3, 40, 400 };
    StepCorrectionRing alone[4];
    StepCorrectionRingLanes<I> lanes;
    lanes.clear();
    for (int block = 0; block < 300; ++block)
    {
        for (int i = 0; i < 64; ++i)
        {
            for (int l = 0; l < 4; ++l)
                if (rng() % (unsigned) periods[(l + block / 100) % 4] == 0)
                {
                    const int32_t position = rng() % 60 == 0 ? -3 : (int32_t) (rng() % 1024);
                    alone[l].addEdge (position);
                    lanes.addEdge (l, position);
                }
            const F swept = lanes.sweep<F> (byPhase, gather, anyLane);
            for (int l = 0; l < 4; ++l)
                ASSERT_EQ (std::bit_cast<uint32_t> (swept[l]), std::bit_cast<uint32_t> (alone[l].sweep (byPhase)))
                    << block << " " << i << " " << l;
        }
        StepCorrectionRing stored[4];
        for (int l = 0; l < 4; ++l)
        {
            lanes.store (l, stored[l]);
            ASSERT_EQ (stored[l].live, alone[l].live) << block << " " << l;
            ASSERT_TRUE (std::equal (std::begin (stored[l].slots), std::end (stored[l].slots), std::begin (alone[l].slots)))
                << block << " " << l;
        }
        lanes.clear();
        for (int l = 0; l < 4; ++l)
            lanes.load (l, stored[l]);
    }
}

TEST (StepCorrectionRing, SingleEdgeFadesFromOneToZero)
{
    EngineTables tables;
    StepCorrectionRing ring;
    ring.addEdge (0);
    EXPECT_FLOAT_EQ (ring.sweep (tables.stepTableByPhase.data()), 1.0f); // first sample of the step is silent
    float last = 1.0f;
    for (int i = 1; i < 80; ++i)
        last = ring.sweep (tables.stepTableByPhase.data());
    EXPECT_EQ (last, 0.0f);
    EXPECT_EQ (ring.live, 0);
}
} // namespace
