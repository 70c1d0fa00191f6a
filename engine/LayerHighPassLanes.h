#pragma once

// The layer high-pass's loop, included once per instruction set with the
// mixing loops (MixKernelLoops.h): internal linkage throughout, so no copy
// built for one set is ever linked in place of the other.

#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"
#include "engine/LayerHighPassJob.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE4_1__)
#include <immintrin.h>
#endif

namespace
{
typedef float PairLanes __attribute__ ((vector_size (16)));
typedef int32_t PairLaneBits __attribute__ ((vector_size (16)));

PairLanes loadFour (const float* p) noexcept
{
    PairLanes x;
    std::memcpy (&x, p, sizeof (x));
    return x;
}

void storeFour (float* p, PairLanes x) noexcept { std::memcpy (p, &x, sizeof (x)); }

template <bool glides, bool wet>
void runLayerHighPass (LayerHighPassJob& job)
{
    using EngineUnits::guard;
    const float k = job.smoothing;
    const float rs = job.rateScale;
    const float target = job.target;
    float coefficient = job.coefficient;
    float* const left = job.left;
    float* const right = job.right;
    float* const wl = job.wetLeft;
    float* const wr = job.wetRight;
    const int32_t n = job.n;
    // Left and right run side by side in the first two lanes of one vector,
    // each lane with the operations the channel has alone (the other two lanes
    // repeat them, which spares an instruction that zeroes them and that
    // valgrind cannot run).
    const auto pair = [] (float l, float r) { return PairLanes { l, r, l, r }; };
    PairLanes s0 = pair (job.stateLeft[0], job.stateRight[0]), s1 = pair (job.stateLeft[1], job.stateRight[1]);
    PairLanes s2 = pair (job.stateLeft[2], job.stateRight[2]), s3 = pair (job.stateLeft[3], job.stateRight[3]);
    float c = coefficient * rs, gain = 1.0f + 2.0f * coefficient;
    // What a sample's output is made of, in the lanes of its pair.
    struct Terms
    {
        PairLanes d, s1, s2, s3, gain;
    };
    const auto advance = [&] (PairLanes x) {
        if constexpr (glides)
        {
            coefficient = Smoothing::approach (coefficient, target, k);
            c = coefficient * rs;
            gain = 1.0f + 2.0f * coefficient;
        }
        s0 = Smoothing::glide (s0, x, c);
        const PairLanes d = x - s0;
        s1 = Smoothing::glide (s1, d, c);
        s2 = Smoothing::glide (s2, s1, c);
        s3 = Smoothing::glide (s3, s2, c);
        return Terms { d, s1, s2, s3, PairLanes {} + gain };
    };
    const auto output = [] (const Terms& t) { return ((t.d * 0.7f - t.s1 - t.s2 + t.s3 + guard) * t.gain); };
    // Two samples' outputs at once, the first in the low lanes.
    const auto outputTwo = [&] (const Terms& a, const Terms& b) {
        const auto low = [] (PairLanes x, PairLanes y) { return __builtin_shuffle (x, y, PairLaneBits { 0, 1, 4, 5 }); };
        return output (
            { low (a.d, b.d), low (a.s1, b.s1), low (a.s2, b.s2), low (a.s3, b.s3), glides ? low (a.gain, b.gain) : a.gain });
    };
    int32_t i = 0;
    // Four samples at a time: the pairs are taken out of the channels' four
    // and put back into them, rather than moved one float at a time.
    for (; i + 4 <= n; i += 4)
    {
        const PairLanes l = loadFour (left + i), r = loadFour (right + i);
        const PairLanes first = __builtin_shuffle (l, r, PairLaneBits { 0, 4, 1, 5 });
        const PairLanes last = __builtin_shuffle (l, r, PairLaneBits { 2, 6, 3, 7 });
        const Terms t0 = advance (first);
        const Terms t1 = advance (__builtin_shuffle (first, PairLaneBits { 2, 3, 2, 3 }));
        const PairLanes y01 = outputTwo (t0, t1);
        const Terms t2 = advance (last);
        const Terms t3 = advance (__builtin_shuffle (last, PairLaneBits { 2, 3, 2, 3 }));
        const PairLanes y23 = outputTwo (t2, t3);
        const PairLanes yl = __builtin_shuffle (y01, y23, PairLaneBits { 0, 2, 4, 6 });
        const PairLanes yr = __builtin_shuffle (y01, y23, PairLaneBits { 1, 3, 5, 7 });
        storeFour (left + i, yl);
        storeFour (right + i, yr);
        if constexpr (wet)
        {
            storeFour (wl + i, yl);
            storeFour (wr + i, yr);
        }
    }
    for (; i < n; ++i)
    {
        const PairLanes y = output (advance (PairLanes { left[i], right[i] }));
        left[i] = y[0];
        right[i] = y[1];
        if constexpr (wet)
        {
            wl[i] = y[0];
            wr[i] = y[1];
        }
    }
    job.coefficient = coefficient;
    job.stateLeft = { s0[0], s1[0], s2[0], s3[0] };
    job.stateRight = { s0[1], s1[1], s2[1], s3[1] };
}

// A resting coefficient's block as a wavefront: one vector holds stages 1 and
// 0 of both channels, stage 1 a sample behind, another stages 3 and 2, each a
// sample behind the one before, so a step of two vectors moves all four
// stages, every lane with the operations of its stage and sample alone. The
// first three steps put back the lanes whose sample lies before the block;
// the samples past the last whole pass of four go to the loop above. Returns
// the samples done, with the states as they stand after the last of them.
template <bool wet>
int32_t runLayerHighPassWavefront (LayerHighPassJob& job)
{
    using EngineUnits::guard;
    const int32_t n = job.n;
    if (n < 8)
        return 0;
    const float c = job.coefficient * job.rateScale;
    const PairLanes gain = PairLanes {} + (1.0f + 2.0f * job.coefficient);
    float* const left = job.left;
    float* const right = job.right;
    const auto pick = [] (PairLanes a, PairLanes b, PairLaneBits lanes) { return __builtin_shuffle (a, b, lanes); };
    const PairLaneBits lowOfBoth { 0, 1, 4, 5 }, highOfBoth { 2, 3, 6, 7 }, highThenLow { 2, 3, 4, 5 };
    const PairLaneBits lowOfFirst { 0, 1, 6, 7 }, pairsLow { 0, 4, 1, 5 }, pairsHigh { 2, 6, 3, 7 };
    const PairLanes zero {};

    // Lanes: left, right of the older stage, then of the newer one.
    const PairLanes restA { job.stateLeft[1], job.stateRight[1], job.stateLeft[0], job.stateRight[0] };
    const PairLanes restB { job.stateLeft[3], job.stateRight[3], job.stateLeft[2], job.stateRight[2] };
    PairLanes a = restA, b = restB, inA {};
    // x holds the pairs of samples t - 1 and t; stage 1 takes x - s0 of t - 1,
    // which lane 0's subtraction of 0 leaves exactly as it is for stage 0.
    const auto step = [&](PairLanes x) __attribute__ ((always_inline))
    {
        inA = x - pick (a, zero, highThenLow);
        const PairLanes inB = pick (b, a, highThenLow);
        a = Smoothing::glide (a, inA, c);
        b = Smoothing::glide (b, inB, c);
    };
    const auto output = [&](PairLanes d, PairLanes s1, PairLanes s2, PairLanes s3) __attribute__ ((always_inline))
    {
        return (d * 0.7f - s1 - s2 + s3 + guard) * gain;
    };

    PairLanes l = loadFour (left), r = loadFour (right);
    PairLanes low = pick (l, r, pairsLow), high = pick (l, r, pairsHigh);
    step (pick (zero, low, lowOfBoth));
    a = pick (restA, a, lowOfFirst);
    b = restB;
    step (low);
    b = restB;
    PairLanes inA1 = inA, a1 = a;
    step (pick (low, high, highThenLow));
    b = pick (restB, b, lowOfFirst);
    PairLanes inA2 = inA, a2 = a, b2 = b;

    // Steps i + 3 .. i + 6, then samples i .. i + 3 out.
    struct Ends
    {
        PairLanes s0, s1, s2, s3; // lanes 0, 1 or 2, 3: the states after sample i + 3
    };
    const auto pass = [&](int32_t i) __attribute__ ((always_inline))
    {
        l = loadFour (left + i + 4);
        r = loadFour (right + i + 4);
        const PairLanes nextLow = pick (l, r, pairsLow), nextHigh = pick (l, r, pairsHigh);
        step (high);
        const PairLanes inA3 = inA, a3 = a, b3 = b;
        step (pick (high, nextLow, highThenLow));
        const PairLanes inA4 = inA, a4 = a, b4 = b;
        // Samples i and i + 1 are complete: out of the registers before the next steps.
        const PairLanes y01 =
            output (pick (inA1, inA2, lowOfBoth), pick (a1, a2, lowOfBoth), pick (b2, b3, highOfBoth), pick (b3, b4, lowOfBoth));
        step (nextLow);
        const PairLanes inA5 = inA, a5 = a, b5 = b;
        step (pick (nextLow, nextHigh, highThenLow));
        const PairLanes y23 =
            output (pick (inA3, inA4, lowOfBoth), pick (a3, a4, lowOfBoth), pick (b4, b5, highOfBoth), pick (b5, b, lowOfBoth));
        const PairLanes yl = __builtin_shuffle (y01, y23, PairLaneBits { 0, 2, 4, 6 });
        const PairLanes yr = __builtin_shuffle (y01, y23, PairLaneBits { 1, 3, 5, 7 });
        storeFour (left + i, yl);
        storeFour (right + i, yr);
        if constexpr (wet)
        {
            storeFour (job.wetLeft + i, yl);
            storeFour (job.wetRight + i, yr);
        }
        inA1 = inA5;
        a1 = a5;
        inA2 = inA;
        a2 = a;
        b2 = b;
        high = nextHigh;
        return Ends { a3, a4, b5, b };
    };
    int32_t i = 0;
    for (; i + 12 <= n; i += 4)
        pass (i);
    const Ends ends = pass (i);
    job.stateLeft = { ends.s0[2], ends.s1[0], ends.s2[2], ends.s3[0] };
    job.stateRight = { ends.s0[3], ends.s1[1], ends.s2[3], ends.s3[1] };
    return i + 4;
}

// Whether two blocks hold the same bits: -0 and +0 differ, as do NaNs of
// different payloads, so a channel computed from one gives the other exactly.
bool sameBits (const float* a, const float* b, int32_t n) noexcept
{
    typedef int32_t EightBits __attribute__ ((vector_size (32)));
    EightBits differ {};
    int32_t i = 0;
#pragma GCC unroll 4
    for (; i + 8 <= n; i += 8)
    {
        EightBits x, y;
        std::memcpy (&x, a + i, sizeof (x));
        std::memcpy (&y, b + i, sizeof (y));
        differ |= x ^ y;
    }
    int32_t any = 0;
    for (int l = 0; l < 8; ++l)
        any |= differ[l];
    for (; i < n; ++i)
    {
        int32_t x, y;
        std::memcpy (&x, a + i, sizeof (x));
        std::memcpy (&y, b + i, sizeof (y));
        any |= x ^ y;
    }
    return any == 0;
}

// A block whose two channels hold the same bits, from the same states: one
// channel's four stages in one vector (lanes: stages 2, 3, 1, 0), each stage a
// sample behind the one before, and the output summed along the same lanes,
// its terms in their order (stage 1's lane subtracts, 2's subtracts, 3's
// adds). Both channels take the result. A gliding coefficient is stepped
// ahead for the samples of a run, so each lane takes its own sample's factor.
// The first three steps put back the stages whose sample lies before the
// block; the samples past the last whole four go to the two-channel loop.
// Returns the samples done, with the states and coefficient as they stand
// after the last of them.
template <bool glides, bool wet>
int32_t runLayerHighPassOneChannel (LayerHighPassJob& job)
{
    using EngineUnits::guard;
    constexpr int32_t longestRun = 512;
    const int32_t n = glides ? std::min (job.n, longestRun) : job.n;
    if (n < 7)
        return 0;
    const float rs = job.rateScale;
    // coefficients[3 + t] is sample t's; those before and past the run only
    // reach lanes that are put back or never read.
    std::array<float, glides ? 3 + longestRun + 8 : 1> coefficients;
    if constexpr (glides)
    {
        float x = job.coefficient;
        std::fill (coefficients.begin(), coefficients.begin() + 3, x);
#pragma GCC unroll 4
        for (int32_t t = 0; t < n; ++t)
        {
            x = Smoothing::approach (x, job.target, job.smoothing);
            coefficients[(size_t) (3 + t)] = x;
        }
        std::fill_n (coefficients.begin() + 3 + n, 8, x);
    }
    const float c = job.coefficient * rs;
    // The lanes' factors at step t: stages 2, 3, 1, 0 at samples t - 2, t - 3, t - 1, t.
    const auto factors = [&](int32_t t) __attribute__ ((always_inline))
    {
        if constexpr (glides)
            return __builtin_shuffle (loadFour (coefficients.data() + t), PairLaneBits { 1, 0, 2, 3 }) * rs;
        else
            return c;
    };
    // The gains of samples i .. i + 3.
    const auto gains = [&](int32_t i) __attribute__ ((always_inline))
    {
        if constexpr (glides)
            return 1.0f + 2.0f * loadFour (coefficients.data() + 3 + i);
        else
            return PairLanes {} + (1.0f + 2.0f * job.coefficient);
    };
    float* const left = job.left;
    const auto& s = job.stateLeft;
    const PairLanes rest { s[2], s[3], s[1], s[0] }, zero {};
    PairLanes v = rest, sum {};
    // m holds x(t - 1) and x(t) in lanes 2 and 3. Stage 1 takes x(t - 1) - s0,
    // the other lanes' subtraction of +0 leaves their input as it is (-0 too).
    const auto step = [&](PairLanes m, int32_t t) __attribute__ ((always_inline))
    {
#if defined(__SSE4_1__)
        const PairLanes s0 = _mm_insert_ps (v, v, 0xeb); // lane 3 to lane 2, the others +0
#else
        const PairLanes s0 = __builtin_shuffle (v, zero, PairLaneBits { 4, 4, 3, 4 });
#endif
        const PairLanes in = __builtin_shuffle (v, m, PairLaneBits { 2, 0, 6, 7 }) - s0;
        v = Smoothing::glide (v, in, factors (t));
        const PairLanes q = __builtin_shuffle (sum, in * 0.7f, PairLaneBits { 2, 0, 6, 7 });
        sum = __builtin_shuffle (q - v, q + v, PairLaneBits { 0, 5, 2, 7 });
    };

    const PairLanes first = loadFour (left);
    step (__builtin_shuffle (zero, first, PairLaneBits { 0, 0, 0, 4 }), 0);
    v = __builtin_shuffle (rest, v, PairLaneBits { 0, 1, 2, 7 });
    step (__builtin_shuffle (first, PairLaneBits { 0, 0, 0, 1 }), 1);
    v = __builtin_shuffle (rest, v, PairLaneBits { 0, 1, 6, 7 });
    step (__builtin_shuffle (first, PairLaneBits { 0, 0, 1, 2 }), 2);
    v = __builtin_shuffle (v, rest, PairLaneBits { 0, 5, 2, 3 });

    // Steps i + 3 .. i + 6, then samples i .. i + 3 out: lane 1 of each step's sum.
    struct Ends
    {
        PairLanes s0, s1, s2, s3; // the states after sample i + 3 (lanes 3, 2, 0, 1)
    };
    const auto pass = [&](int32_t i, const float* x) __attribute__ ((always_inline))
    {
        step (loadFour (x), i + 3);
        const PairLanes v0 = v, y0 = sum;
        step (loadFour (x + 1), i + 4);
        const PairLanes v1 = v, y1 = sum;
        step (loadFour (x + 2), i + 5);
        const PairLanes v2 = v, y2 = sum;
        step (loadFour (x + 3), i + 6);
        const PairLanes ys =
            __builtin_shuffle (__builtin_shuffle (y0, y1, PairLaneBits { 0, 4, 1, 5 }),
                               __builtin_shuffle (y2, sum, PairLaneBits { 0, 4, 1, 5 }), PairLaneBits { 2, 3, 6, 7 });
        const PairLanes y = (ys + guard) * gains (i);
        storeFour (left + i, y);
        storeFour (job.right + i, y);
        if constexpr (wet)
        {
            storeFour (job.wetLeft + i, y);
            storeFour (job.wetRight + i, y);
        }
        return Ends { v0, v1, v2, v };
    };
    int32_t i = 0;
#pragma GCC unroll 2
    for (; i + 11 <= n; i += 4)
        pass (i, left + i);
    Ends ends = pass (i, left + i);
    // A last whole four whose steps run past the block: from a copy with
    // zeros after it, which only the stages' lanes past its end take in.
    if (i + 8 <= n)
    {
        i += 4;
        float x[8] {};
        std::memcpy (x, left + i, (size_t) (n - i) * sizeof (float));
        ends = pass (i, x);
    }
    job.stateLeft = { ends.s0[3], ends.s1[2], ends.s2[0], ends.s3[1] };
    job.stateRight = job.stateLeft;
    if constexpr (glides)
        job.coefficient = coefficients[(size_t) (3 + i + 3)];
    return i + 4;
}

// A coefficient that its glide's step leaves as it is keeps it for good: the
// block then takes one factor and one gain throughout. Centred voices give
// both channels the same bits; while the states agree too, the right
// channel's work would be a copy of the left's.
void runLayerHighPass (LayerHighPassJob& job)
{
    const float x = job.coefficient;
    const float next = Smoothing::approach (x, job.target, job.smoothing);
    const bool settled = std::memcmp (&next, &x, sizeof (float)) == 0;
    const bool wet = job.wetLeft != nullptr;
    const bool oneChannel = std::memcmp (job.stateLeft.data(), job.stateRight.data(), sizeof (job.stateLeft)) == 0
                            && sameBits (job.left, job.right, job.n);
    LayerHighPassJob rest = job;
    const auto take = [&] (int32_t done) {
        rest.left += done;
        rest.right += done;
        rest.wetLeft = wet ? rest.wetLeft + done : nullptr;
        rest.wetRight = wet ? rest.wetRight + done : nullptr;
        rest.n -= done;
        return done > 0;
    };
    if (oneChannel && settled)
        take (wet ? runLayerHighPassOneChannel<false, true> (rest) : runLayerHighPassOneChannel<false, false> (rest));
    else if (oneChannel)
        while (take (wet ? runLayerHighPassOneChannel<true, true> (rest) : runLayerHighPassOneChannel<true, false> (rest)))
            ;
    else if (settled)
        take (wet ? runLayerHighPassWavefront<true> (rest) : runLayerHighPassWavefront<false> (rest));
    if (settled)
        wet ? runLayerHighPass<false, true> (rest) : runLayerHighPass<false, false> (rest);
    else
        wet ? runLayerHighPass<true, true> (rest) : runLayerHighPass<true, false> (rest);
    job.coefficient = rest.coefficient;
    job.stateLeft = rest.stateLeft;
    job.stateRight = rest.stateRight;
    job.alike = oneChannel;
}
} // namespace
