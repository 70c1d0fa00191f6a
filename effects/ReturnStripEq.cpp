#include "effects/ReturnStripEq.h"

#include "engine/EngineTables.h"

#include <algorithm>
#include <cmath>

ReturnStripEqTables ReturnStripEqTables::from (const EngineTables& t)
{
    return { t.eqGainTable.data(), t.eqInverseGainTable.data(), t.eqCosineTable.data(), t.eqAlphaTable.data() };
}

void ReturnStripEq::setSampleRate (double sampleRate)
{
    const double pi = 3.141592653589793;
    const double wHigh = 2.0 * pi * 8000.0 / sampleRate;
    const double wLow = 2.0 * pi * 100.0 / sampleRate;
    highSin = (float) std::sin (wHigh);
    highCos = (float) std::cos (wHigh);
    lowSin = (float) std::sin (wLow);
    lowCos = (float) std::cos (wLow);
}

void ReturnStripEq::clear()
{
    for (auto& stage : histories)
        for (auto& h : stage)
            h = History {};
}

void ReturnStripEq::setEnabled (bool on)
{
    on = on && tables.gain != nullptr;
    if (on && ! enabled)
        clear();
    enabled = on;
}

float ReturnStripEq::run (const Section& s, History& h, float x) noexcept
{
    const float y = s.b0 * x + s.b1 * h.x1 + s.b2 * h.x2 - s.a1 * h.y1 - s.a2 * h.y2 + 1e-20f;
    h.x2 = h.x1;
    h.x1 = x;
    h.y2 = h.y1;
    h.y1 = y;
    return y;
}

static int32_t tableIndex (float x) noexcept
{
    // NaN falls to 0 as well.
    return (int32_t) ((x > 0.0f ? std::min (x, 1.0f) : 0.0f) * 32767.0f);
}

void ReturnStripEq::process (float& left, float& right) noexcept
{
    constexpr float g = 1e-20f;

    Section sections[3];
    {
        // High shelf, slope 1.
        const float A = tables.gain[tableIndex (high)];
        const float c = highCos;
        const float k = std::sqrt (2.0f * A) * highSin;
        const float a0 = (A + 1.0f) - (A - 1.0f) * c + k;
        sections[0] = { A * ((A + 1.0f) + (A - 1.0f) * c + k) / a0 + g,
                        -2.0f * A * ((A - 1.0f) + (A + 1.0f) * c) / a0 + g,
                        A * ((A + 1.0f) + (A - 1.0f) * c - k) / a0 + g,
                        2.0f * ((A - 1.0f) - (A + 1.0f) * c) / a0 + g,
                        ((A + 1.0f) - (A - 1.0f) * c - k) / a0 + g };
    }
    {
        // Peaking band; the cosine table already holds -2 cos(w).
        const int32_t gi = tableIndex (mid);
        const int32_t fi = tableIndex (midFrequency);
        const float A = tables.gain[gi];
        const float invA = tables.inverseGain[gi];
        const float alpha = tables.alpha[fi];
        const float q = tables.cosine[fi];
        const float a0 = 1.0f + alpha * invA;
        sections[1] = { (1.0f + alpha * A) / a0 + g, q / a0 + g, (1.0f - alpha * A) / a0 + g,
                        q / a0 + g, (1.0f - alpha * invA) / a0 + g };
    }
    {
        // Low shelf, slope 1.
        const float A = tables.gain[tableIndex (low)];
        const float c = lowCos;
        const float k = std::sqrt (2.0f * A) * lowSin;
        const float a0 = (A + 1.0f) + (A - 1.0f) * c + k;
        sections[2] = { A * ((A + 1.0f) - (A - 1.0f) * c + k) / a0 + g,
                        2.0f * A * ((A - 1.0f) - (A + 1.0f) * c) / a0 + g,
                        A * ((A + 1.0f) - (A - 1.0f) * c - k) / a0 + g,
                        -2.0f * ((A - 1.0f) + (A + 1.0f) * c) / a0 + g,
                        ((A + 1.0f) + (A - 1.0f) * c - k) / a0 + g };
    }

    for (int32_t s = 0; s < 3; ++s)
    {
        left = run (sections[s], histories[s][0], left);
        right = run (sections[s], histories[s][1], right);
    }
}
