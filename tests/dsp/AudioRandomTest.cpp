/*
 * Checks the AudioRandom generator against a recurrence written out by hand, then the numbers
 * derived from it, scaled and bounded. The last test holds the batched stepFour to the plain
 * next(), comparing both state words after equal numbers of steps. Seeds are fixed throughout, so
 * every run draws the same sequences.
 */
#include "dsp/AudioRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <type_traits>
#include <utility>

TEST (AudioRandom, FollowsTheTwoWordRecurrence)
{
    AudioRandom random;
    uint32_t a = 0x67452301u, b = 0xEFCDAB89u;
    for (int i = 0; i < 1000; ++i)
    {
        // The output is b before the step, so the first draw is the initial b; the step then gives
        // a = 0x88888888 and b = 0x78563411, the sum wrapping at 32 bits.
        const int32_t expected = (int32_t) b;
        a ^= b;
        b += a;
        ASSERT_EQ (random.next(), expected) << i;
    }
    EXPECT_EQ (random.a, a);
    EXPECT_EQ (random.b, b);

    random.reset();
    EXPECT_EQ (random.next(), (int32_t) 0xEFCDAB89u);
}

TEST (AudioRandom, ScaledValuesSpanTheirRange)
{
    AudioRandom random;
    float lo = 0.0f, hi = 0.0f;
    for (int i = 0; i < 100000; ++i)
    {
        // A signed 32-bit draw times 2^-30 spans -2 up to 2.
        const float x = random.nextScaled (-30);
        lo = std::min (lo, x);
        hi = std::max (hi, x);
    }
    EXPECT_GE (lo, -2.0f);
    EXPECT_LT (hi, 2.0f);
    EXPECT_LT (lo, -1.9f);
    EXPECT_GT (hi, 1.9f);
}

TEST (AudioRandom, BoundedValuesAreUniformAndRepeatable)
{
    AudioRandom first (1, 2), second (1, 2);
    int counts[10] {};
    for (int i = 0; i < 100000; ++i)
    {
        const int32_t x = first.nextBelow (1000);
        ASSERT_EQ (x, second.nextBelow (1000));
        ASSERT_GE (x, 0);
        ASSERT_LT (x, 1000);
        // Buckets hold 100 values each, so 999 lands in counts[9]; the range assertions above keep
        // the index in bounds.
        ++counts[x / 100];
    }
    // The tolerance is about six standard deviations (roughly 95) around the expected 10000.
    for (int c : counts)
        EXPECT_NEAR (c, 10000, 600);

    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert (first.nextBelow (100));
    EXPECT_EQ (seen.size(), 100u);
    EXPECT_EQ (first.nextBelow (1), 0);
    EXPECT_EQ (first.nextBelow (0), 0);
}

// Four generators stepped side by side end where each would stepping alone,
// whatever their states (carries across the whole word, all bits set, zero).
TEST (AudioRandom, FourSteppedTogetherEndAsEachSteppedAlone)
{
    const std::pair<uint32_t, uint32_t> seeds[] = {
        { AudioRandom::initialA, AudioRandom::initialB },
        { 0u, 0u },
        { 0xFFFFFFFFu, 0xFFFFFFFFu },
        { 0x80000000u, 0x7FFFFFFFu },
        { 1u, 0xFFFFFFFFu },
        { 0x9E3779B9u, 0x85EBCA6Bu },
        { 0xDEADBEEFu, 1u },
        { 12345u, 67890u },
    };
    // The step count travels as a type because stepFour takes it as a template argument.
    const auto check = [&]<int steps> (std::integral_constant<int, steps>) {
        // The window slides by one over eight seeds, giving five groups, so seed 3 takes each of
        // the four positions in turn.
        for (size_t first = 0; first + 4 <= std::size (seeds); ++first)
        {
            AudioRandom together[4], alone[4];
            for (size_t i = 0; i < 4; ++i)
                together[i] = alone[i] = AudioRandom (seeds[first + i].first, seeds[first + i].second);
            AudioRandom::stepFour<steps> ({ &together[0], &together[1], &together[2], &together[3] });
            for (size_t i = 0; i < 4; ++i)
            {
                for (int s = 0; s < steps; ++s)
                    alone[i].next();
                EXPECT_EQ (together[i].a, alone[i].a) << steps << " steps, seed " << first + i;
                EXPECT_EQ (together[i].b, alone[i].b) << steps << " steps, seed " << first + i;
            }
        }
    };
    check (std::integral_constant<int, 1> {});
    check (std::integral_constant<int, 9> {});
    check (std::integral_constant<int, 40> {});
}
