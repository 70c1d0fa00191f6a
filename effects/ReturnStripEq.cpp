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

// The square root of a table gain (always positive) as one instruction, with
// no check for a negative input on the way.
float rootOf (float x) noexcept { return _mm_cvtss_f32 (_mm_sqrt_ss (_mm_set_ss (x))); }
} // namespace

ReturnStripEqTables ReturnStripEqTables::from (const EngineTables& t)
{
    return { t.eqGainTable.data(), t.eqInverseGainTable.data(), &t };
}

void ReturnStripEq::Band::set (float g, float k, float mix0, float mix1, float mix2) noexcept
{
    // Plain broadcasts: no term here is ever -0 (gains and tangents are
    // positive), so none needs the sum with +0 that would turn it into +0.
    const auto all = [] (float x) { return Lanes { x, x, x, x }; };
    const float first = 1.0f / (1.0f + g * (g + k));
    const float second = g * first;
    a1 = all (first);
    a2 = all (second);
    a3 = all (g * second);
    m0 = all (mix0);
    m1 = all (mix1);
    m2 = all (mix2);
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
    const float* peakTan = tables.rate->eqPeakTanTable().data();
    shownAt = at;

    if (moved[highBand] != 0)
    {
        const float A = tables.gain[at[highBand]];
        const float k = shelfDamping;
        bands[0].set (highTan * rootOf (A), k, A * A, k * (1.0f - A) * A, 1.0f - A * A);
    }
    if (moved[midGain] != 0 || moved[midBand] != 0 || peakTan != shownPeakTan)
    {
        shownPeakTan = peakTan;
        const int32_t gi = at[midGain];
        const auto fi = (size_t) at[midBand];
        const float A = tables.gain[gi];
        // alpha = sin (w) / 2Q, so the damping 1/Q comes from the tables as well.
        const float k = tables.rate->eqPeakDampingTable()[fi] * tables.inverseGain[gi];
        bands[1].set (peakTan[fi], k, 1.0f, k * (A * A - 1.0f), 0.0f);
    }
    if (moved[lowBand] != 0)
    {
        const float A = tables.gain[at[lowBand]];
        const float k = shelfDamping;
        bands[2].set (lowTan / rootOf (A), k, 1.0f, k * (A - 1.0f), A * A - 1.0f);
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
