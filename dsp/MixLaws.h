#pragma once

#include "dsp/EngineUnits.h"

#include <algorithm>
#include <immintrin.h>
#include <type_traits>

// The laws by which the engine mixes two signals, each written once for one
// sample or a vector of samples alike (as Smoothing.h is for the glides), so
// a loop's vector body and its scalar tail cannot drift apart.
namespace MixLaws
{
template <typename Sample>
struct Stereo
{
    Sample left, right;
};

// min (x, 1), which is (1 < x ? 1 : x): a NaN stays. A vector takes it in one
// instruction, which GCC does not find in the comparison.
template <typename Sample>
inline __attribute__ ((always_inline)) Sample atMostOne (Sample x) noexcept
{
    if constexpr (std::is_same_v<Sample, float>)
        return std::min (x, 1.0f);
    else if constexpr (sizeof (Sample) == 16)
        return (Sample) _mm_min_ps (Sample {} + 1.0f, (__m128) x);
    else
        return (Sample) _mm256_min_ps (Sample {} + 1.0f, (__m256) x);
}

// A stereo balance: the share of each channel that stays on its side and the
// share of the other channel that crosses over to it.
template <typename Factor>
struct Balance
{
    Factor toLeft, crossLeft, toRight, crossRight;
};

// The balance at b, 0..2 with 1 the centre: the centre passes both channels,
// and turning towards a side fades the far channel's own share and hands what
// it loses to the near one, so the two outputs always sum to the inputs'
// sum. At 0 the left carries L + R and the right is silent; at 2 the reverse.
template <typename Factor>
inline __attribute__ ((always_inline)) Balance<Factor> balanceAt (Factor b) noexcept
{
    const Factor toLeft = atMostOne (2.0f - b), toRight = atMostOne (b);
    return { toLeft, 1.0f - toRight, toRight, 1.0f - toLeft };
}

template <typename Factor, typename Sample>
inline __attribute__ ((always_inline)) Stereo<Sample> balanced (const Balance<Factor>& f, Sample l, Sample r) noexcept
{
    return { f.toLeft * l + f.crossLeft * r, f.crossRight * l + f.toRight * r };
}

// A layer strip's output: balanced, times the gain, guarded.
template <typename Factor, typename Sample, typename Gain>
inline __attribute__ ((always_inline)) Stereo<Sample> stripOutput (const Balance<Factor>& f, Sample l, Sample r,
                                                                   Gain gain) noexcept
{
    const Stereo<Sample> b = balanced (f, l, r);
    return { b.left * gain + EngineUnits::guard, b.right * gain + EngineUnits::guard };
}

// A send effect's return: balanced, times its fader.
template <typename Factor, typename Sample, typename Gain>
inline __attribute__ ((always_inline)) Stereo<Sample> returnOutput (const Balance<Factor>& f, Sample l, Sample r,
                                                                    Gain fader) noexcept
{
    const Stereo<Sample> b = balanced (f, l, r);
    return { b.left * fader, b.right * fader };
}

// One signal faded into another by the second's share (0 the first, 1 the
// second): from + (to - from) * share.
template <typename Sample, typename Share>
inline __attribute__ ((always_inline)) Sample blend (Sample from, Sample to, Share share) noexcept
{
    return from + (to - from) * share;
}

// A dry signal crossfaded with its wet copy by the wet share (0 dry, 1 wet),
// guarded, as it leaves an insert for the strip: blend + guard.
template <typename Sample, typename Share>
inline __attribute__ ((always_inline)) Sample crossfade (Sample dry, Sample wet, Share share) noexcept
{
    return blend (dry, wet, share) + EngineUnits::guard;
}
} // namespace MixLaws
