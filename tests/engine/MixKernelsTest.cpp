#include "dsp/EngineUnits.h"
#include "dsp/MixLaws.h"
#include "engine/MixKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace
{
using EngineUnits::guard;

std::vector<float> randomBlock (std::mt19937& random, size_t n)
{
    std::uniform_real_distribution<float> level (-1.5f, 1.5f);
    std::vector<float> x (n);
    for (float& v : x)
        v = level (random);
    return x;
}

void expectSameBits (const std::vector<float>& a, const std::vector<float>& b, const char* what)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (std::bit_cast<uint32_t> (a[i]), std::bit_cast<uint32_t> (b[i])) << what << " sample " << i;
}

// The settled strip a sample at a time: each output from both channels'
// inputs a sample before; dl and dr carry the last inputs in and out.
void settledStripLaw (std::vector<float>& left, std::vector<float>& right, const MixKernels::StripFactors& f, float& dl,
                      float& dr)
{
    for (size_t s = 0; s < left.size(); ++s)
    {
        const float xl = left[s], xr = right[s];
        const auto out = MixLaws::stripOutput (f.balance, dl, dr, f.gain);
        left[s] = out.left;
        right[s] = out.right;
        dl = xl;
        dr = xr;
    }
}

// Every loop of one build against the same operations a sample at a time,
// over lengths around each vector width, so the vector loops and the tails
// both run, with a NaN and zeros of either sign among the samples.
void expectKernelsFollowTheSamplewiseLaw (const MixKernels& k)
{
    std::mt19937 random (11);
    for (const int32_t n : { 0, 1, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 31, 64, 257 })
    {
        SCOPED_TRACE (n);
        const auto size = (size_t) n;
        std::vector<float> x = randomBlock (random, size), y = randomBlock (random, size);
        const std::vector<float> out = randomBlock (random, size), master = randomBlock (random, size);
        if (n > 2)
        {
            x[1] = -0.0f;
            y[0] = -0.0f;
        }
        if (n > 11)
        {
            // The loudest sample, then a NaN in its lane of either width.
            x[3] = 1.6f;
            x[11] = std::numeric_limits<float>::quiet_NaN();
        }

        // The fader and the output's add, with a steady and a moving master.
        for (const bool steady : { true, false })
        {
            std::vector<float> expected = out, got = out;
            float peak = 0.25f;
            for (size_t s = 0; s < size; ++s)
            {
                const float faded = x[s] * 0.7f + guard;
                expected[s] += faded * (steady ? 0.6f : master[s]);
                peak = std::max (peak, std::abs (faded));
            }
            const float gotPeak = steady ? k.fadeAddAndPeakSteady (got.data(), x.data(), 0.7f, 0.6f, 0.25f, n)
                                         : k.fadeAddAndPeakRamp (got.data(), x.data(), 0.7f, master.data(), 0.25f, n);
            expectSameBits (got, expected, steady ? "steady fade" : "ramped fade");
            expectSameBits ({ gotPeak }, { peak }, "peak");
        }

        // Constants added to up to seven channels at once, each its own: a
        // zero turns a -0 into +0, the others add as they would alone.
        for (int32_t count = 1; count <= 7; ++count)
        {
            std::vector<std::vector<float>> expected, got;
            std::vector<float> constants;
            for (int32_t c = 0; c < count; ++c)
            {
                const float constant = c % 3 == 0 ? 0.0f : -0.375f * (float) c;
                expected.push_back (c % 3 == 0 ? std::vector<float> (size, -0.0f) : randomBlock (random, size));
                got.push_back (expected.back());
                for (float& v : expected.back())
                    v += constant;
                constants.push_back (constant);
            }
            std::vector<float*> channels;
            for (auto& channel : got)
                channels.push_back (channel.data());
            k.addConstants (channels.data(), constants.data(), count, n);
            for (int32_t c = 0; c < count; ++c)
                expectSameBits (got[(size_t) c], expected[(size_t) c], "constant added");
        }

        // A layer's send into a bus: the first set as onto a cleared bus, the
        // next added.
        for (const bool first : { true, false })
        {
            std::vector<float> expected = out, got = out;
            for (size_t s = 0; s < size; ++s)
                expected[s] = (first ? 0.0f : expected[s]) + (x[s] * 0.7f + guard);
            k.addSend (got.data(), x.data(), 0.7f, first, n);
            expectSameBits (got, expected, first ? "first send" : "send added");
        }

        // A return with its fader at rest, its outputs apart or one buffer
        // for both, an input of each channel past full scale (the left one
        // last), a steady or moving master.
        for (const auto& [shared, steady] : { std::pair { false, false }, std::pair { true, false }, std::pair { false, true } })
        {
            const MixKernels::ReturnFactors f { { 0.9f, 0.2f, 0.8f, 0.1f }, 0.75f };
            std::vector<float> busLeft = x, busRight = y, outLeft = out, outRight = shared ? out : master;
            if (n > 0)
                busLeft[size - 1] = 3.0f;
            if (n > 1)
                busRight[size - 2] = 3.0f;
            std::vector<float> expectedBusLeft = busLeft, expectedBusRight = busRight;
            std::vector<float> expectedLeft = outLeft, expectedRight = outRight;
            uint32_t expectedLit = 0;
            for (size_t s = 0; s < size; ++s)
            {
                const auto [outL, outR] = MixLaws::returnOutput (f.balance, expectedBusLeft[s], expectedBusRight[s], f.fader);
                expectedBusLeft[s] = outL;
                expectedBusRight[s] = outR;
                auto& right = shared ? expectedLeft : expectedRight;
                const float m = master[steady ? 0 : s];
                expectedLeft[s] += outL * m;
                right[s] += outR * m;
                expectedLit |= (outL > 1.0f ? 1u : 0u) | (outR > 1.0f ? 2u : 0u);
            }
            float* gotRight = shared ? outLeft.data() : outRight.data();
            const uint32_t lit =
                k.restingReturn (busLeft.data(), busRight.data(), outLeft.data(), gotRight, master.data(), steady, f, n);
            expectSameBits (busLeft, expectedBusLeft, "return's bus left");
            expectSameBits (busRight, expectedBusRight, "return's bus right");
            expectSameBits (outLeft, expectedLeft, "return left");
            if (! shared)
                expectSameBits (outRight, expectedRight, "return right");
            EXPECT_EQ (lit, expectedLit);
        }

        // A voice panned into the pair, set and added.
        for (const bool first : { true, false })
        {
            std::vector<float> expectedLeft = out, expectedRight = master, left = out, right = master;
            for (size_t s = 0; s < size; ++s)
            {
                const float a = x[s] * 0.3f + guard, b = x[s] * 0.7f + guard;
                expectedLeft[s] = first ? a : expectedLeft[s] + a;
                expectedRight[s] = first ? b : expectedRight[s] + b;
            }
            k.mixVoice (left.data(), right.data(), x.data(), n, 0.3f, 0.7f, first);
            expectSameBits (left, expectedLeft, "voice left");
            expectSameBits (right, expectedRight, "voice right");
        }

        // The settled strip: balance off centre, each output from the inputs a sample before.
        {
            const MixKernels::StripFactors f { MixLaws::balanceAt (0.4f), 0.8f };
            std::vector<float> expectedLeft = x, expectedRight = y, left = x, right = y;
            float dl = 0.125f, dr = -0.5f;
            settledStripLaw (expectedLeft, expectedRight, f, dl, dr);
            float gotLeft = 0.125f, gotRight = -0.5f;
            k.settledStrip (left.data(), right.data(), n, f, gotLeft, gotRight);
            expectSameBits (left, expectedLeft, "strip left");
            expectSameBits (right, expectedRight, "strip right");
            expectSameBits ({ gotLeft, gotRight }, { dl, dr }, "strip's last inputs");
        }

        // The same law for channels that hold the same bits, read once for both.
        {
            const MixKernels::StripFactors f { MixLaws::balanceAt (0.4f), 0.8f };
            std::vector<float> expectedLeft = x, expectedRight = x, left = x, right = y;
            float dl = 0.125f, dr = 0.125f;
            settledStripLaw (expectedLeft, expectedRight, f, dl, dr);
            float got = 0.125f;
            k.settledStripAlike (left.data(), right.data(), n, f, got);
            expectSameBits (left, expectedLeft, "alike strip left");
            expectSameBits (right, expectedRight, "alike strip right");
            expectSameBits ({ got }, { dl }, "alike strip's last input");
        }

        // The strip with gliding factors: balances either side of centre, at it,
        // and past both ends (where a gain turns negative), and a NaN.
        {
            std::vector<float> balances = randomBlock (random, size), gains = randomBlock (random, size);
            for (float& b : balances)
                b += 1.0f;
            if (n > 5)
            {
                balances[2] = 1.0f;
                balances[4] = std::numeric_limits<float>::quiet_NaN();
            }
            std::vector<float> expectedLeft = x, expectedRight = y, left = x, right = y;
            float dl = 0.125f, dr = -0.5f;
            for (size_t s = 0; s < size; ++s)
            {
                const float xl = expectedLeft[s], xr = expectedRight[s];
                const auto strip = MixLaws::stripOutput (MixLaws::balanceAt (balances[s]), dl, dr, gains[s]);
                expectedLeft[s] = strip.left;
                expectedRight[s] = strip.right;
                dl = xl;
                dr = xr;
            }
            std::vector<float> pairs;
            for (size_t s = 0; s < size; ++s)
                pairs.insert (pairs.end(), { gains[s], balances[s] });
            float gotLeft = 0.125f, gotRight = -0.5f;
            k.glidingStrip (left.data(), right.data(), n, pairs.data(), gotLeft, gotRight);
            expectSameBits (left, expectedLeft, "gliding strip left");
            expectSameBits (right, expectedRight, "gliding strip right");
            expectSameBits ({ gotLeft, gotRight }, { dl, dr }, "gliding strip's last inputs");
        }

        // Four meter peaks decaying: loud ones, where the guard rounds away;
        // a silent one and one of 1e-15, where it counts; one that falls from
        // just above 2^-40 to where it counts within the block.
        struct PeakCase
        {
            std::vector<float> peaks;
            float decay;
        };
        for (const auto& [peaks, decay] :
             { PeakCase { { 1.4f, 0.0f, 0.03f, 0.9f }, 0.001f }, PeakCase { { 1.4f, 0.5f, 0.03f, 0.9f }, 0.001f },
               PeakCase { { 1.4f, 1e-15f, 0.03f, 0.9f }, 0.001f }, PeakCase { { 0.5f, 0.25f, 0x1.2p-40f, 1.0f }, 0.3f } })
        {
            std::vector<float> expected = peaks, got = peaks;
            for (float& p : expected)
                for (int32_t s = 0; s < n; ++s)
                    p = p - p * decay + guard;
            k.decayPeaks (got.data(), decay, n);
            expectSameBits (got, expected, "peaks");
        }
    }
}
} // namespace

TEST (MixKernels, BothBuildsFollowTheSamplewiseLaw)
{
    {
        SCOPED_TRACE ("baseline");
        expectKernelsFollowTheSamplewiseLaw (mixKernelsSse2());
    }
    if (! __builtin_cpu_supports ("avx"))
        GTEST_SKIP() << "no AVX here: only the baseline build was compared";
    SCOPED_TRACE ("AVX");
    expectKernelsFollowTheSamplewiseLaw (mixKernelsAvx());
}

namespace
{
// Sixteen glides settled by one build as a set of one, as a lone voice settles
// them, against Smoothing::glide's law stepped n times lane by lane: the kept
// lanes must end where those steps leave them, whenever each comes to rest.
void expectGlidesSettleAsSteppedAlone (const MixKernels& k)
{
    const auto law = [] (float value, float target, float rate, int32_t n) {
        for (int32_t s = 0; s < n; ++s)
            value = value - (value - target) * rate + guard;
        return value;
    };
    std::mt19937 random (5);
    std::uniform_real_distribution<float> level (-2.0f, 2.0f);
    for (const float rate : { 0.3f, 0.0045f })
    {
        // Each lane's rest under this rate: where its steps end up.
        std::vector<float> targets (16), rests (16);
        for (size_t l = 0; l < 16; ++l)
        {
            targets[l] = l == 15 ? 0.0f : level (random);
            rests[l] = law (targets[l], targets[l], rate, 20000);
        }
        struct Case
        {
            const char* what;
            std::vector<float> values;
        };
        std::vector<Case> cases { { "all at rest", rests }, { "far from the targets", randomBlock (random, 16) } };
        // Lane l starts 4^-l away from its rest, so the lanes come to rest one
        // after another, some within the first steps and some long after.
        Case staggered { "coming to rest at different steps", rests };
        for (size_t l = 0; l < 16; ++l)
            staggered.values[l] += std::ldexp (1.0f, -2 * (int) l);
        cases.push_back (staggered);
        // One lane moving alone: the last of those kept with sync, and past them.
        for (const size_t lane : { size_t { 14 }, size_t { 15 } })
        {
            Case alone { lane == 14 ? "only lane 14 moving" : "only lane 15 moving", rests };
            alone.values[lane] += 0.5f;
            cases.push_back (alone);
        }

        for (const auto& [what, values] : cases)
            for (const int32_t kept : { 14, 15, 16 })
                for (const int32_t n : { 0, 1, 2, 8, 9, 10, 16, 17, 23, 32, 33, 128, 133 })
                {
                    SCOPED_TRACE (testing::Message() << what << ", rate " << rate << ", kept " << kept << ", n " << n);
                    MixKernels::GlideSet set;
                    std::copy (values.begin(), values.end(), set.values);
                    std::copy (targets.begin(), targets.end(), set.targets);
                    set.rate = rate;
                    set.kept = kept;
                    k.settleGlideSets (&set, 1, n);
                    for (size_t l = 0; l < (size_t) kept; ++l)
                    {
                        const float expected = law (values[l], targets[l], rate, n);
                        ASSERT_EQ (std::bit_cast<uint32_t> (set.values[l]), std::bit_cast<uint32_t> (expected)) << "lane " << l;
                    }
                }
    }
}

// Sets of glides settled side by side, each against the law stepped lane by
// lane: sets of their own rates and kept lanes coming to rest at different
// runs of steps (or not at all), in groups of every size the builds take.
void expectGlideSetsSettleAsSteppedAlone (const MixKernels& k)
{
    std::mt19937 random (9);
    std::uniform_real_distribution<float> level (-2.0f, 2.0f);
    const auto law = [] (float value, float target, float rate, int32_t n) {
        for (int32_t s = 0; s < n; ++s)
            value = value - (value - target) * rate + guard;
        return value;
    };
    // Set j: its own rate and kept lanes; lane l starts (j + l)-dependent far
    // from its rest, so each set comes to rest after its own number of steps.
    std::vector<MixKernels::GlideSet> originals (7);
    for (size_t j = 0; j < originals.size(); ++j)
    {
        auto& set = originals[j];
        set.rate = std::array { 0.3f, 0.5f, 0.0045f, 0.2f, 0.3f, 0.7f, 0.4f }[j];
        set.kept = std::array { 14, 15, 16, 15, 14, 16, 15 }[j];
        for (size_t l = 0; l < 16; ++l)
        {
            set.targets[l] = level (random);
            set.values[l] = law (set.targets[l], set.targets[l], set.rate, 20000) + std::ldexp (1.0f, -(int) (j + 2 * l) % 24);
        }
    }
    // Lanes that move far longer than the rest of their sets: one of those
    // always kept, and alone in sets otherwise at rest, the last kept of sets
    // keeping 15 and 16.
    originals[4].values[3] += 1.0f;
    for (const auto& [j, lane] : { std::pair { 1, 14 }, std::pair { 5, 15 } })
    {
        auto& set = originals[(size_t) j];
        for (size_t l = 0; l < 16; ++l)
            set.values[l] = law (set.targets[l], set.targets[l], set.rate, 20000) + (l == (size_t) lane ? 1.0f : 0.0f);
    }
    for (int32_t count = 1; count <= (int32_t) originals.size(); ++count)
        for (const int32_t n : { 1, 8, 9, 30, 128, 133 })
        {
            SCOPED_TRACE (testing::Message() << count << " sets, n " << n);
            std::vector<MixKernels::GlideSet> sets (originals.begin(), originals.begin() + count);
            k.settleGlideSets (sets.data(), count, n);
            for (size_t j = 0; j < (size_t) count; ++j)
                for (size_t l = 0; l < (size_t) sets[j].kept; ++l)
                {
                    const auto& o = originals[j];
                    ASSERT_EQ (std::bit_cast<uint32_t> (sets[j].values[l]),
                               std::bit_cast<uint32_t> (law (o.values[l], o.targets[l], o.rate, n)))
                        << "set " << j << " lane " << l;
                }
        }
}
} // namespace

TEST (MixKernels, BothBuildsSettleGlidesWhereSteppingEachAloneLeavesIt)
{
    {
        SCOPED_TRACE ("baseline");
        expectGlidesSettleAsSteppedAlone (mixKernelsSse2());
    }
    if (! __builtin_cpu_supports ("avx"))
        GTEST_SKIP() << "no AVX here: only the baseline build was compared";
    SCOPED_TRACE ("AVX");
    expectGlidesSettleAsSteppedAlone (mixKernelsAvx());
}

TEST (MixKernels, BothBuildsSettleGlideSetsSideBySideAsEachAlone)
{
    {
        SCOPED_TRACE ("baseline");
        expectGlideSetsSettleAsSteppedAlone (mixKernelsSse2());
    }
    if (! __builtin_cpu_supports ("avx"))
        GTEST_SKIP() << "no AVX here: only the baseline build was compared";
    SCOPED_TRACE ("AVX");
    expectGlideSetsSettleAsSteppedAlone (mixKernelsAvx());
}
