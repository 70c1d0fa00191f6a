#include "dsp/EngineUnits.h"
#include "engine/LayerHighPassJob.h"
#include "engine/MixKernels.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace
{
// One channel a sample at a time, the high-pass as written: the law both
// instruction sets' builds must give bit for bit.
struct ReferenceChannel
{
    std::array<float, 4> s;

    float step (float x, float coefficient, float rateScale)
    {
        using EngineUnits::guard;
        const float c = coefficient * rateScale, gain = 1.0f + 2.0f * coefficient;
        s[0] = s[0] - ((s[0] - x) * c) + guard;
        s[1] = s[1] - ((s[1] - (x - s[0])) * c) + guard;
        s[2] = s[2] - ((s[2] - s[1]) * c) + guard;
        s[3] = s[3] - ((s[3] - s[2]) * c) + guard;
        return ((x - s[0]) * 0.7f - s[1] - s[2] + s[3] + guard) * gain;
    }
};

struct Channels
{
    std::vector<float> left, right, wetLeft, wetRight;
    float coefficient;
    std::array<float, 4> stateLeft, stateRight;

    bool operator== (const Channels&) const = default;
};

void expectSameBits (const std::vector<float>& a, const std::vector<float>& b, const char* what)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_EQ (std::bit_cast<uint32_t> (a[i]), std::bit_cast<uint32_t> (b[i])) << what << " sample " << i;
}

void expectSame (const Channels& a, const Channels& b)
{
    expectSameBits (a.left, b.left, "left");
    expectSameBits (a.right, b.right, "right");
    expectSameBits (a.wetLeft, b.wetLeft, "wet left");
    expectSameBits (a.wetRight, b.wetRight, "wet right");
    expectSameBits ({ a.coefficient }, { b.coefficient }, "coefficient");
    expectSameBits ({ a.stateLeft.begin(), a.stateLeft.end() }, { b.stateLeft.begin(), b.stateLeft.end() }, "left state");
    expectSameBits ({ a.stateRight.begin(), a.stateRight.end() }, { b.stateRight.begin(), b.stateRight.end() }, "right state");
}

constexpr float smoothing = 0.0025f, rateScale = 0.9f;

// What the right channel hears: its own signal, or the left's bits where the
// voices sit in the middle, from the start or from a sample on, or the left's
// but for one sample.
struct Right
{
    enum Kind
    {
        own,
        sameFrom,
        sameBut
    } kind = own;
    size_t at = 0;
};

// Blocks of the given lengths through one build, the state carried from block to block.
Channels runBlocks (void (*run) (LayerHighPassJob&), const std::vector<float>& in, const std::vector<int32_t>& blocks,
                    float coefficient, float target, bool wet, Right right = {})
{
    Channels out { in, in, std::vector<float> (in.size()), std::vector<float> (in.size()), coefficient, {}, {} };
    for (size_t i = 0; i < in.size(); ++i)
        if (right.kind == Right::own || (right.kind == Right::sameFrom && i < right.at))
            out.right[i] = -0.5f * in[in.size() - 1 - i];
    if (right.kind == Right::sameBut)
        out.right[right.at] = std::nextafter (in[right.at], 2.0f);
    int32_t at = 0;
    for (const int32_t n : blocks)
    {
        LayerHighPassJob job { out.left.data() + at,
                               out.right.data() + at,
                               wet ? out.wetLeft.data() + at : nullptr,
                               wet ? out.wetRight.data() + at : nullptr,
                               n,
                               smoothing,
                               rateScale,
                               target,
                               out.coefficient,
                               out.stateLeft,
                               out.stateRight };
        run (job);
        out.coefficient = job.coefficient;
        out.stateLeft = job.stateLeft;
        out.stateRight = job.stateRight;
        at += n;
    }
    return out;
}

Channels runReference (const std::vector<float>& in, float coefficient, float target, bool wet, Right right)
{
    Channels out = runBlocks ([] (LayerHighPassJob&) {}, in, {}, coefficient, target, wet, right);
    ReferenceChannel l {}, r {};
    for (size_t i = 0; i < in.size(); ++i)
    {
        coefficient = coefficient - ((coefficient - target) * smoothing + EngineUnits::guard);
        out.left[i] = l.step (out.left[i], coefficient, rateScale);
        out.right[i] = r.step (out.right[i], coefficient, rateScale);
        if (wet)
        {
            out.wetLeft[i] = out.left[i];
            out.wetRight[i] = out.right[i];
        }
    }
    out.coefficient = coefficient;
    out.stateLeft = l.s;
    out.stateRight = r.s;
    return out;
}
} // namespace

// Both builds against the law a sample at a time: a gliding and a resting
// coefficient, with and without the insert's copy, over blocks of every
// remainder of four, so the four-sample loops and the tails both run (a
// resting block of 8 or more leaves up to 7 samples to its tail). Where the
// channels hold the same bits a block runs one channel for both (a gliding
// one in runs, which the block of 600 crosses); it must not where they
// differ in one sample or their states differ.
TEST (LayerHighPass, BothBuildsGiveTheReferenceBitForBit)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> level (-1.5f, 1.5f);
    std::vector<float> in (1024);
    for (float& x : in)
        x = level (random);
    // Signed zeros where a block of 8 starts, as after a reset.
    in[28] = -0.0f;
    in[29] = 0.0f;
    in[30] = -0.0f;
    const std::vector<int32_t> blocks { 1, 2, 3, 4, 5, 6, 7, 8, 10, 13, 14, 64, 127, 160, 600 };
    const bool avx = __builtin_cpu_supports ("avx");
    struct Case
    {
        const char* name;
        float coefficient, target;
        bool wet;
        Right right;
    };
    // 0.25 is its glide's fixed point: the block takes one factor throughout.
    for (const auto& c : {
             Case { "gliding", 0.0f, 0.25f, false, {} },
             Case { "gliding, wet", 0.0f, 0.25f, true, {} },
             Case { "resting", 0.25f, 0.25f, false, {} },
             Case { "resting, wet", 0.25f, 0.25f, true, {} },
             Case { "gliding, same", 0.0f, 0.25f, false, { Right::sameFrom, 0 } },
             Case { "gliding, same, wet", 0.0f, 0.25f, true, { Right::sameFrom, 0 } },
             Case { "gliding, one sample apart", 0.0f, 0.25f, false, { Right::sameBut, 700 } },
             Case { "resting, same", 0.25f, 0.25f, false, { Right::sameFrom, 0 } },
             Case { "resting, same, wet", 0.25f, 0.25f, true, { Right::sameFrom, 0 } },
             // The channels meet after the first block: the same blocks from then on, from states apart.
             Case { "resting, states apart", 0.25f, 0.25f, false, { Right::sameFrom, 1 } },
             // One sample apart in the middle of the block of 127, or at its first sample.
             Case { "resting, one sample apart", 0.25f, 0.25f, false, { Right::sameBut, 200 } },
             Case { "resting, first sample apart", 0.25f, 0.25f, true, { Right::sameBut, 137 } },
         })
    {
        SCOPED_TRACE (c.name);
        const Channels reference = runReference (in, c.coefficient, c.target, c.wet, c.right);
        expectSame (runBlocks (mixKernelsSse2().layerHighPass, in, blocks, c.coefficient, c.target, c.wet, c.right), reference);
        if (avx)
            expectSame (runBlocks (mixKernelsAvx().layerHighPass, in, blocks, c.coefficient, c.target, c.wet, c.right),
                        reference);
    }
    if (! avx)
        GTEST_SKIP() << "no AVX here: only the baseline build was compared";
}
