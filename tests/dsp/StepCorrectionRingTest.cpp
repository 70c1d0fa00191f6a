#include "dsp/EngineTables.h"
#include "dsp/StepCorrectionRing.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
// The plain form: every slot visited on every sweep, reading the residual in its own order.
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
        for (int s = 0; s < 20; ++s)
            EXPECT_EQ (ring.slots[s], reference.slots[s]);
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
