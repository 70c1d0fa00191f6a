#include "effects/ReturnStripEq.h"
#include "dsp/EngineUnits.h"

#include "dsp/EngineTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>

namespace
{
using EngineUnits::halfTan;
using EngineUnits::pi;
constexpr double glideSeconds = 0.005;
constexpr float shelfDamping = 1.4142135f; // slope 1 (Q of 1/sqrt 2)

// Within a quarter of one table step a setting has arrived.
constexpr float arrived = 0.25f / 32767.0f;

using Lanes = float __attribute__ ((vector_size (16)));

// Plain broadcasts: no term of a band is ever -0 (gains and tangents are
// positive), so none needs the sum with +0 that would turn it into +0.
Lanes all (float x) noexcept { return Lanes { x, x, x, x }; }

// The square root of a table gain (always positive) as one instruction, with
// no check for a negative input on the way.
Lanes rootOf (Lanes x) noexcept { return (Lanes) _mm_sqrt_ps ((__m128) x); }
} // namespace

ReturnStripEqTables ReturnStripEqTables::from (const EngineTables& t)
{
    return { t.eqGainTable.data(), t.eqInverseGainTable.data(), &t };
}

template <int lane>
void ReturnStripEq::Band::set (Lanes a1s, Lanes a2s, Lanes a3s) noexcept
{
    // The band's lane of the three bands' coefficients, in every lane (a
    // shuffle that leaves its source as it is, so none is copied first).
    a1 = (Lanes) _mm_shuffle_epi32 ((__m128i) a1s, lane * 0x55);
    a2 = (Lanes) _mm_shuffle_epi32 ((__m128i) a2s, lane * 0x55);
    a3 = (Lanes) _mm_shuffle_epi32 ((__m128i) a3s, lane * 0x55);
}

void ReturnStripEq::setSampleRate (double sampleRate)
{
    shelfTan = Lanes { (float) halfTan (2.0 * pi * 8000.0 / sampleRate), (float) halfTan (2.0 * pi * 100.0 / sampleRate) };
    glideCoefficient = (float) std::exp (-1.0 / (glideSeconds * sampleRate));
    shownAt = Positions {} - 1;
    settled = false;
}

void ReturnStripEq::clear()
{
    for (auto& s : states)
        s = State {};
    std::copy (std::begin (target), std::end (target), std::begin (current));
    settled = false;
    playing = false;
}

void ReturnStripEq::setEnabled (bool on)
{
    on = on && tables.gain != nullptr;
    if (on && ! enabled)
        clear();
    enabled = on;
}

void ReturnStripEq::setTarget (Setting s, float x) noexcept
{
    x = x > 0.0f ? std::min (x, 1.0f) : 0.0f;
    if (x != target[s])
    {
        target[s] = x;
        if (! playing)
            current[s] = x;
        settled = false;
    }
}

__attribute__ ((always_inline)) inline void ReturnStripEq::glide() noexcept
{
    // The four settings as the lanes of one vector, each lane rounding as the
    // setting alone would; a lane within a quarter step of its target lands.
    static_assert (numSettings == 4);
    Lanes value, goal;
    std::memcpy (&value, current, sizeof (value));
    std::memcpy (&goal, target, sizeof (goal));
    value = goal + (value - goal) * glideCoefficient;
    const Lanes distance = value - goal;
    const auto landed = (Lanes) _mm_andnot_ps (_mm_set1_ps (-0.0f), (__m128) distance) < arrived;
    value = landed ? goal : value;
    std::memcpy (current, &value, sizeof (value));
    settled = _mm_movemask_ps ((__m128) landed) == 0xf;
    updateBands (value);
}

// The responses of the classic shelf and peaking biquads of these tables
// (bilinear, prewarped), laid out for the state-variable form. A glide moves a
// setting's table position only every few samples near its end: nothing is
// worked out while none moved, and only the bands whose positions moved are
// written again.
__attribute__ ((always_inline)) inline void ReturnStripEq::updateBands (Lanes value) noexcept
{
    // Each lane as (int) (min (x, 1) * 32767) for x > 0, else 0 (NaN too):
    // max (x, 0) gives the 0 for NaN and -0 alike.
    const __m128 inRange = _mm_min_ps ((__m128) Lanes { 1.0f, 1.0f, 1.0f, 1.0f }, _mm_max_ps ((__m128) value, _mm_setzero_ps()));
    const Positions at =
        (Positions) _mm_cvttps_epi32 (_mm_mul_ps (inRange, (__m128) Lanes { 32767.0f, 32767.0f, 32767.0f, 32767.0f }));
    const int kept = _mm_movemask_ps ((__m128) (at == shownAt));
    if (kept == 0xf)
        return;
    shownAt = at;

    // Positions are never negative: read as unsigned, they index directly.
    const float high = tables.gain[(uint32_t) at[highBand]], low = tables.gain[(uint32_t) at[lowBand]];
    const auto gi = (uint32_t) at[midGain];
    const auto fi = (uint32_t) at[midBand];
    const float mid = tables.gain[gi];
    // alpha = sin (w) / 2Q, so the damping 1/Q comes from the tables as well
    // (in lane 0, the others zero).
    const Lanes peakK =
        (Lanes) _mm_mul_ss (_mm_load_ss (&tables.rate->eqPeakDampingTable()[fi]), _mm_load_ss (&tables.inverseGain[gi]));

    // The three bands side by side, each lane computed as that band alone:
    // the high shelf in lane 0, the low shelf in 1, the peak in 2. g is a
    // shelf's tangent times the root of its gain (high) or over it (low); the
    // peak's tangent is divided by the root of 1, which leaves it as it is.
    const Lanes root = rootOf (Lanes { high, low, 1.0f, 1.0f });
    const Lanes tangent = __builtin_shufflevector (shelfTan, Lanes { tables.rate->eqPeakTanTable()[fi] }, 0, 1, 4, 5);
    const Lanes times = tangent * root, over = tangent / root;
    const Lanes g = __builtin_shufflevector (over, times, 4, 1, 2, 3);
    const Lanes k = __builtin_shufflevector (Lanes { shelfDamping, shelfDamping }, peakK, 0, 1, 4, 5);
    const Lanes a1 = 1.0f / (1.0f + g * (g + k));
    const Lanes a2 = g * a1;
    const Lanes a3 = g * a2;

    // The peak's m0 and m2 and the low shelf's m0 keep their first 1, 0, 1.
    if ((kept & 1 << highBand) == 0)
    {
        bands[0].set<0> (a1, a2, a3);
        bands[0].m0 = all (high * high);
        bands[0].m1 = all (shelfDamping * (1.0f - high) * high);
        bands[0].m2 = all (1.0f - high * high);
    }
    if ((kept & (1 << midGain | 1 << midBand)) != (1 << midGain | 1 << midBand))
    {
        bands[1].set<2> (a1, a2, a3);
        bands[1].m1 = all (peakK[0] * (mid * mid - 1.0f));
    }
    if ((kept & 1 << lowBand) == 0)
    {
        bands[2].set<1> (a1, a2, a3);
        bands[2].m1 = all (shelfDamping * (low - 1.0f));
        bands[2].m2 = all (low * low - 1.0f);
    }
}

inline void ReturnStripEq::runBands (float& left, float& right) noexcept
{
    Lanes x = { left, right, 0.0f, 0.0f };
    // Every sample of every strip runs this chain: unrolled, it runs without
    // the loop's counting and each band's fields sit at fixed offsets.
#pragma GCC unroll 3
    for (int32_t b = 0; b < 3; ++b)
        x = states[b].run (bands[b], x);
    left = x[0];
    right = x[1];
}

__attribute__ ((noinline)) void ReturnStripEq::glideAndRun (float& left, float& right) noexcept
{
    glide();
    runBands (left, right);
}

void ReturnStripEq::process (float& left, float& right) noexcept
{
    playing = true;
    if (! settled)
        return glideAndRun (left, right);
    runBands (left, right);
}
