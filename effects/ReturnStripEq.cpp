#include "effects/ReturnStripEq.h"
#include "dsp/EngineUnits.h"

#include "dsp/EngineTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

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

void ReturnStripEq::Band::set (Lanes g, Lanes k, Lanes mix0, Lanes mix1, Lanes mix2) noexcept
{
    // Every input in every lane, so each coefficient comes out in every lane.
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
    m0 = mix0;
    m1 = mix1;
    m2 = mix2;
}

void ReturnStripEq::setSampleRate (double sampleRate)
{
    highTan = (float) halfTan (2.0 * pi * 8000.0 / sampleRate);
    lowTan = (float) halfTan (2.0 * pi * 100.0 / sampleRate);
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

void ReturnStripEq::glide() noexcept
{
    // The four settings as the lanes of one vector, each lane rounding as the
    // setting alone would; a lane within a quarter step of its target lands.
    static_assert (numSettings == 4);
    Lanes value, goal;
    std::memcpy (&value, current, sizeof (value));
    std::memcpy (&goal, target, sizeof (goal));
    value = goal + (value - goal) * glideCoefficient;
    const Lanes distance = value - goal;
    const auto landed = distance < arrived && distance > -arrived;
    value = landed ? goal : value;
    std::memcpy (current, &value, sizeof (value));
    updateBands();
    settled = landed[0] != 0 && landed[1] != 0 && landed[2] != 0 && landed[3] != 0;
}

// The responses of the classic shelf and peaking biquads of these tables
// (bilinear, prewarped), laid out for the state-variable form. A glide moves a
// setting's table position only every few samples near its end, so only the
// bands whose positions moved are worked out again.
void ReturnStripEq::updateBands() noexcept
{
    // Each lane as (int) (min (x, 1) * 32767) for x > 0, else 0 (NaN too).
    Lanes value;
    std::memcpy (&value, current, sizeof (value));
    const Lanes one = Lanes {} + 1.0f;
    value = value > 0.0f ? value : Lanes {};
    value = one < value ? one : value;
    const Positions at = __builtin_convertvector(value * 32767.0f, Positions);
    const Positions moved = at != shownAt;
    shownAt = at;

    const Lanes k = all (shelfDamping);
    if (moved[highBand] != 0)
    {
        const Lanes A = all (tables.gain[at[highBand]]);
        bands[0].set (all (highTan) * rootOf (A), k, A * A, k * (one - A) * A, one - A * A);
    }
    if (moved[midGain] != 0 || moved[midBand] != 0)
    {
        const int32_t gi = at[midGain];
        const auto fi = (size_t) at[midBand];
        const Lanes A = all (tables.gain[gi]);
        // alpha = sin (w) / 2Q, so the damping 1/Q comes from the tables as well.
        const Lanes peakK = all (tables.rate->eqPeakDampingTable()[fi] * tables.inverseGain[gi]);
        bands[1].set (all (tables.rate->eqPeakTanTable()[fi]), peakK, one, peakK * (A * A - one), Lanes {});
    }
    if (moved[lowBand] != 0)
    {
        const Lanes A = all (tables.gain[at[lowBand]]);
        bands[2].set (all (lowTan) / rootOf (A), k, one, k * (A - one), A * A - one);
    }
}

void ReturnStripEq::process (float& left, float& right) noexcept
{
    playing = true;
    if (! settled)
        glide();

    Lanes x = { left, right, 0.0f, 0.0f };
    for (int32_t b = 0; b < 3; ++b)
        x = states[b].run (bands[b], x);
    left = x[0];
    right = x[1];
}
