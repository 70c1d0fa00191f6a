#include "dsp/EngineUnits.h"
#include "dsp/MixLaws.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace
{
using EngineUnits::guard;

typedef float Four __attribute__ ((vector_size (16)));

bool sameBits (float a, float b) { return std::bit_cast<uint32_t> (a) == std::bit_cast<uint32_t> (b); }

// What a listener hears of the balance: the centre passes both channels, a
// turn fades the far channel's own signal linearly and hands it to the near
// side, and a side at its end carries everything.
TEST (MixLaws, BalanceFadesTheFarChannelIntoTheNearOne)
{
    struct Case
    {
        float balance, left, right;
    };
    // Input L = 0.75, R = 0.25.
    for (const auto& c : { Case { 1.0f, 0.75f, 0.25f }, Case { 0.0f, 1.0f, 0.0f }, Case { 2.0f, 0.0f, 1.0f },
                           Case { 0.5f, 0.875f, 0.125f }, Case { 1.5f, 0.375f, 0.625f }, Case { 0.25f, 0.9375f, 0.0625f } })
    {
        SCOPED_TRACE (c.balance);
        const auto out = MixLaws::balanced (MixLaws::balanceAt (c.balance), 0.75f, 0.25f);
        EXPECT_FLOAT_EQ (out.left, c.left);
        EXPECT_FLOAT_EQ (out.right, c.right);
    }
    // The centre and the ends are exact: the channels pass bit for bit, and
    // the silent side is a true zero, not a rounding residue.
    for (const float l : { 0.3f, -0.7f, 1e-30f })
        for (const float r : { 0.1f, 0.9f, -2.5f })
        {
            const auto centre = MixLaws::balanced (MixLaws::balanceAt (1.0f), l, r);
            EXPECT_TRUE (sameBits (centre.left, l) && sameBits (centre.right, r)) << l << ", " << r;
            EXPECT_EQ (MixLaws::balanced (MixLaws::balanceAt (0.0f), l, r).right, 0.0f);
            EXPECT_EQ (MixLaws::balanced (MixLaws::balanceAt (2.0f), l, r).left, 0.0f);
        }
}

// The balance moves sound between the sides and never adds or loses any:
// at every position the two outputs sum to the inputs' sum, and each side's
// level moves only one way as the balance turns.
TEST (MixLaws, BalanceKeepsTheSumOfBothChannelsAtEveryPosition)
{
    std::mt19937 random (3);
    std::uniform_real_distribution<float> level (0.0f, 1.0f);
    for (int trial = 0; trial < 20; ++trial)
    {
        const float l = level (random), r = level (random);
        float lastLeft = std::numeric_limits<float>::infinity(), lastRight = -1.0f;
        for (int step = 0; step <= 128; ++step)
        {
            const float b = (float) step / 64.0f;
            const auto out = MixLaws::balanced (MixLaws::balanceAt (b), l, r);
            ASSERT_NEAR (out.left + out.right, l + r, 1e-6f) << "balance " << b;
            ASSERT_LE (out.left, lastLeft) << "balance " << b;
            ASSERT_GE (out.right, lastRight) << "balance " << b;
            lastLeft = out.left;
            lastRight = out.right;
        }
    }
}

// The strip's and the return's outputs are the balance times their gain: the
// strip guarded, so silence comes out as the guard alone, and the return not.
TEST (MixLaws, StripAndReturnScaleTheBalanceByTheirGain)
{
    const auto b = MixLaws::balanceAt (0.5f);
    const auto strip = MixLaws::stripOutput (b, 0.75f, 0.25f, 0.5f);
    EXPECT_FLOAT_EQ (strip.left, 0.4375f);
    EXPECT_FLOAT_EQ (strip.right, 0.0625f);
    const auto quiet = MixLaws::stripOutput (b, 0.0f, 0.0f, 0.5f);
    EXPECT_TRUE (sameBits (quiet.left, guard) && sameBits (quiet.right, guard));
    const auto returned = MixLaws::returnOutput (b, 0.75f, 0.25f, 2.0f);
    EXPECT_FLOAT_EQ (returned.left, 1.75f);
    EXPECT_FLOAT_EQ (returned.right, 0.25f);
    const auto closed = MixLaws::returnOutput (b, 0.75f, 0.25f, 0.0f);
    EXPECT_TRUE (sameBits (closed.left, 0.0f) && sameBits (closed.right, 0.0f));
}

// The crossfade: no wet share is the dry signal, a full one the wet copy,
// half of it their mean; a wet copy that equals the dry one passes unchanged
// at every share, so turning Dry/Wet over an unaltered signal changes nothing.
TEST (MixLaws, CrossfadeMovesFromTheDryToTheWetSignal)
{
    for (const float dry : { 0.5f, -0.25f, 0.9f })
        for (const float wet : { 0.125f, -0.75f, 0.5f })
        {
            SCOPED_TRACE (testing::Message() << dry << " -> " << wet);
            EXPECT_TRUE (sameBits (MixLaws::crossfade (dry, wet, 0.0f), dry));
            EXPECT_FLOAT_EQ (MixLaws::crossfade (dry, wet, 1.0f), wet);
            EXPECT_NEAR (MixLaws::crossfade (dry, wet, 0.5f), 0.5f * (dry + wet), 1e-6f);
            EXPECT_NEAR (MixLaws::crossfade (dry, wet, 0.82f), 0.18f * dry + 0.82f * wet, 1e-6f);
            for (const float share : { 0.0f, 0.3f, 0.82f, 1.0f })
                EXPECT_TRUE (sameBits (MixLaws::crossfade (dry, dry, share), dry)) << share;
        }
    // Silence in and out is the guard, never a zero a recursion could stall on.
    EXPECT_TRUE (sameBits (MixLaws::crossfade (0.0f, 0.0f, 0.4f), guard));
}

// A vector's lanes follow the law of one sample bit for bit, a NaN balance
// included (it stays NaN rather than turning into a side).
TEST (MixLaws, VectorLanesFollowTheSampleLaw)
{
    const Four balances { 0.0f, 0.7f, 1.0f, std::numeric_limits<float>::quiet_NaN() };
    const Four gains { 0.9f, 1.3f, 0.25f, 1.0f }, l { 0.3f, -0.6f, 1e-3f, 0.5f }, r { -0.2f, 0.45f, 0.8f, 0.5f };
    const auto strip = MixLaws::stripOutput (MixLaws::balanceAt (balances), l, r, gains);
    const auto returned = MixLaws::returnOutput (MixLaws::balanceAt (balances), l, r, gains);
    const Four faded = MixLaws::crossfade (l, r, gains);
    for (int lane = 0; lane < 4; ++lane)
    {
        SCOPED_TRACE (lane);
        const auto b = MixLaws::balanceAt (balances[lane]);
        const auto oneStrip = MixLaws::stripOutput (b, l[lane], r[lane], gains[lane]);
        const auto oneReturn = MixLaws::returnOutput (b, l[lane], r[lane], gains[lane]);
        EXPECT_TRUE (sameBits (strip.left[lane], oneStrip.left) && sameBits (strip.right[lane], oneStrip.right));
        EXPECT_TRUE (sameBits (returned.left[lane], oneReturn.left) && sameBits (returned.right[lane], oneReturn.right));
        EXPECT_TRUE (sameBits (faded[lane], MixLaws::crossfade (l[lane], r[lane], gains[lane])));
    }
    EXPECT_TRUE (std::isnan (strip.left[3]) && std::isnan (strip.right[3]));
}
} // namespace
