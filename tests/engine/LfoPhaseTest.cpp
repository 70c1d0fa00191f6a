#include "engine/LfoPhase.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
struct Walk
{
    float phase;
    std::vector<int> wraps; // sample index of each wrap
};

Walk singleSteps (float phase, float increment, int n)
{
    Walk w { phase, {} };
    for (int i = 0; i < n; ++i)
        if (LfoPhase::step (w.phase, increment))
            w.wraps.push_back (i);
    return w;
}

uint32_t bits (float x)
{
    uint32_t b;
    std::memcpy (&b, &x, sizeof (b));
    return b;
}

void expectSameWalk (float phase, float increment, int n)
{
    const auto reference = singleSteps (phase, increment, n);
    int wraps = 0;
    const float fast = LfoPhase::advance (phase, increment, n, [&] { ++wraps; });
    ASSERT_EQ (bits (fast), bits (reference.phase)) << "phase " << phase << " increment " << increment << " n " << n;
    ASSERT_EQ (wraps, (int) reference.wraps.size()) << "phase " << phase << " increment " << increment;
}
} // namespace

// The closed-form advance must land on the very float the per-sample steps
// reach, with the same number of wraps, whatever the rate and start.
TEST (LfoPhase, AdvanceMatchesSingleStepsBitForBit)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> start (0.0f, 6.2831855f);
    std::uniform_real_distribution<float> logRate (-14.0f, 0.5f);
    std::uniform_int_distribution<int> length (1, 5000);
    for (int trial = 0; trial < 20000; ++trial)
        expectSameWalk (start (rng), std::pow (10.0f, logRate (rng)), length (rng));
}

TEST (LfoPhase, AdvanceHandlesTiesEdgesAndOddInputs)
{
    // Increments exactly half-way between multiples of the phase's spacing round to even.
    for (int e = -20; e <= 2; ++e)
        for (float m : { 0.5f, 1.5f, 2.5f, 3.5f, 1.0f, 0.25f })
            for (float phase : { 1.0f, 1.5f, 2.0f, 3.9999998f, 4.0f, 6.2831850f, 6.2831855f, 0.001f })
                expectSameWalk (phase, std::ldexp (m, e), 3000);
    // Zero, denormal, huge, negative and NaN values take single steps.
    for (float phase : { 0.0f, 1e-40f, 7.0f, 100.0f, -1.0f })
        for (float increment : { 0.0f, 1e-40f, 1e-3f, 3.0f, 7.0f, -1e-3f })
            expectSameWalk (phase, increment, 500);
    int wraps = 0;
    EXPECT_TRUE (std::isnan (LfoPhase::advance (NAN, 0.1f, 100, [&] { ++wraps; })));
    EXPECT_EQ (wraps, 0);
}

// Advances taken through the recent ones land where each alone would, with as
// many wraps, whichever of phase, increment and count a repeat shares.
TEST (LfoPhase, RecentAdvancesLandAsEachAlone)
{
    struct Advance
    {
        float phase, increment;
        int n;
    };
    const std::vector<Advance> advances { { 0.5f, 0.3f, 128 },  { 0.5f, 0.3f, 128 }, { 0.5f, 0.3f, 64 }, { 0.5f, 0.31f, 128 },
                                          { 0.75f, 0.3f, 128 }, { 0.5f, 0.3f, 128 }, { 0.5f, 0.3f, 64 } };
    LfoPhase::Recent recent;
    for (size_t i = 0; i < advances.size(); ++i)
    {
        const auto [phase, increment, n] = advances[i];
        int wraps = 0, wrapsAlone = 0;
        const float got = recent.advance (phase, increment, n, [&] { ++wraps; });
        const float alone = LfoPhase::advance (phase, increment, n, [&] { ++wrapsAlone; });
        EXPECT_EQ (std::bit_cast<uint32_t> (got), std::bit_cast<uint32_t> (alone)) << "advance " << i;
        EXPECT_EQ (wraps, wrapsAlone) << "advance " << i;
        EXPECT_GT (wraps, 0) << "advance " << i;
    }
}
