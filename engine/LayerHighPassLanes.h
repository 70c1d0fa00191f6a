#pragma once

// The layer high-pass's loop, included once per instruction set (see
// LayerHighPassSse2.cpp, LayerHighPassAvx.cpp): internal linkage throughout,
// so no copy built for one set is ever linked in place of the other.

#include "dsp/EngineUnits.h"
#include "engine/LayerHighPassJob.h"

#include <cstring>
#include <type_traits>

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
    // each lane with the operations the channel has alone.
    PairLanes s0 { job.stateLeft[0], job.stateRight[0] }, s1 { job.stateLeft[1], job.stateRight[1] };
    PairLanes s2 { job.stateLeft[2], job.stateRight[2] }, s3 { job.stateLeft[3], job.stateRight[3] };
    float c = coefficient * rs, gain = 1.0f + 2.0f * coefficient;
    // What a sample's output is made of, in the lanes of its pair.
    struct Terms
    {
        PairLanes d, s1, s2, s3, gain;
    };
    const auto advance = [&] (PairLanes x) {
        if constexpr (glides)
        {
            coefficient = coefficient - ((coefficient - target) * k + guard);
            c = coefficient * rs;
            gain = 1.0f + 2.0f * coefficient;
        }
        s0 = s0 - ((s0 - x) * c) + guard;
        const PairLanes d = x - s0;
        s1 = s1 - ((s1 - d) * c) + guard;
        s2 = s2 - ((s2 - s1) * c) + guard;
        s3 = s3 - ((s3 - s2) * c) + guard;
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

// A coefficient that its glide's step leaves as it is keeps it for good: the
// block then takes one factor and one gain throughout.
void runLayerHighPass (LayerHighPassJob& job)
{
    const float x = job.coefficient;
    const float next = x - ((x - job.target) * job.smoothing + EngineUnits::guard);
    const bool settled = std::memcmp (&next, &x, sizeof (float)) == 0;
    const bool wet = job.wetLeft != nullptr;
    if (settled && wet)
        runLayerHighPass<false, true> (job);
    else if (settled)
        runLayerHighPass<false, false> (job);
    else if (wet)
        runLayerHighPass<true, true> (job);
    else
        runLayerHighPass<true, false> (job);
}
} // namespace
