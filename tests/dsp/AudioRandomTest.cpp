#include "dsp/AudioRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

TEST (AudioRandom, FollowsTheTwoWordRecurrence)
{
    AudioRandom random;
    uint32_t a = 0x67452301u, b = 0xEFCDAB89u;
    for (int i = 0; i < 1000; ++i)
    {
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
        ++counts[x / 100];
    }
    for (int c : counts)
        EXPECT_NEAR (c, 10000, 600);

    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i)
        seen.insert (first.nextBelow (100));
    EXPECT_EQ (seen.size(), 100u);
    EXPECT_EQ (first.nextBelow (1), 0);
    EXPECT_EQ (first.nextBelow (0), 0);
}
