// The dip a switch of a sounding layer's path lands in: down and up along
// half a cosine at their own speeds, landing at exactly 0, and turning round
// where it stands however the switch moves.
#include "engine/SwitchFade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The largest step of a half cosine over n samples, with a little room for rounding.
double steepest (int n) { return 3.14159265358979 / (2.0 * n) * 1.001; }

struct Speeds
{
    double rate, outSeconds, inSeconds;
};

class SwitchFadeSpeeds : public ::testing::TestWithParam<Speeds>
{
protected:
    void SetUp() override { fade.prepare (GetParam().rate, GetParam().outSeconds, GetParam().inSeconds); }

    // The way down and the way up, in samples.
    const int out = (int) std::lround (GetParam().outSeconds * GetParam().rate);
    const int in = (int) std::lround (GetParam().inSeconds * GetParam().rate);
    SwitchFade fade;
};

TEST_P (SwitchFadeSpeeds, FallsToZeroAtTheLandingAndRisesAgain)
{
    EXPECT_TRUE (fade.isIdle());
    EXPECT_EQ (fade.next(), 1.0f);

    float last = 1.0f;
    // One way over its samples: never back, and no steeper than half a cosine.
    const auto walk = [&] (int samples, float direction) {
        for (int i = 0; i < samples; ++i)
        {
            const float g = fade.next();
            EXPECT_GE ((g - last) * direction, 0.0f) << "sample " << i;
            EXPECT_LE (std::abs (g - last), steepest (samples)) << "sample " << i;
            last = g;
        }
    };
    fade.request();
    ASSERT_EQ (fade.samplesToLanding(), out);
    walk (out, -1.0f);
    EXPECT_EQ (last, 0.0f);
    EXPECT_EQ (fade.samplesToLanding(), 0);

    fade.landed();
    walk (in, 1.0f);
    EXPECT_EQ (last, 1.0f);
    EXPECT_TRUE (fade.isIdle());
}

TEST_P (SwitchFadeSpeeds, TurnsRoundWhereItStands)
{
    // Down a third, back up, down again past the middle, landed, up a bit,
    // down again: the gain never jumps, and the landing comes at 0.
    std::vector<float> gains { 1.0f };
    const auto walk = [&] (int samples) {
        for (int i = 0; i < samples; ++i)
            gains.push_back (fade.next());
    };
    fade.request();
    walk (out / 3);
    fade.withdraw();
    walk (in / 5);
    fade.request();
    walk (fade.samplesToLanding());
    EXPECT_EQ (gains.back(), 0.0f);
    fade.landed();
    walk (in / 4);
    fade.request();
    EXPECT_LT (fade.samplesToLanding(), out);
    walk (fade.samplesToLanding());
    EXPECT_EQ (gains.back(), 0.0f);
    for (size_t i = 1; i < gains.size(); ++i)
        EXPECT_LE (std::abs (gains[i] - gains[i - 1]), steepest (std::min (out, in))) << "sample " << i;

    fade.finish();
    EXPECT_TRUE (fade.isIdle());
    EXPECT_EQ (fade.next(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P (Rates, SwitchFadeSpeeds,
                          ::testing::Values (Speeds { 44100.0, 0.005, 0.01 }, Speeds { 96000.0, 0.005, 0.005 },
                                             Speeds { 22050.0, 0.01, 0.003 }));
} // namespace
