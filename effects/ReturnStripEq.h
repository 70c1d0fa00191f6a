#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

class EngineTables;

// The engine's equaliser tables that a return strip reads (32768 entries each).
struct ReturnStripEqTables
{
    const float* gain = nullptr; // -24 .. +24 dB as amplitude
    const float* inverseGain = nullptr; // 1 / gain
    // The peaking band's -2 cos(w) and alpha follow the rate: read through
    // the engine's tables whenever the bands are worked out.
    const EngineTables* rate = nullptr;

    static ReturnStripEqTables from (const EngineTables& tables);
};

// The three-band equaliser on the return of a send effect (and on a layer's
// strip): high shelf at 8 kHz, a peaking band (100 Hz .. 10 kHz) and a low
// shelf at 100 Hz. Settings glide to a new value over a few milliseconds and
// the bands are state-variable filters, which stay bounded while their
// coefficients move, so automation at any speed never makes the EQ ring up.
class ReturnStripEq
{
public:
    ReturnStripEq() = default;
    explicit ReturnStripEq (const ReturnStripEqTables& eqTables) : tables (eqTables) {}

    // Shelf constants and the glide time for the rate.
    void setSampleRate (double sampleRate);
    // Empties the filters; the settings jump to their targets, and keep
    // jumping until the next sample is processed (a sound being set up).
    void clear();

    // The owner passes no sound for now: the settings take their targets, and
    // jump to new ones, until the next sample is processed.
    void rest() noexcept
    {
        playing = false;
        // Settled, the settings stand at their targets already.
        if (! settled)
            std::copy (std::begin (target), std::end (target), std::begin (current));
    }

    // Switching on clears the filters. Without tables the EQ stays off.
    void setEnabled (bool on);
    bool isEnabled() const noexcept { return enabled; }

    // Settings 0..1 (mid frequency already warped by the caller); NaN reads 0.
    void setHigh (float x) noexcept { setTarget (highBand, x); }
    void setMid (float x) noexcept { setTarget (midGain, x); }
    void setMidFrequency (float x) noexcept { setTarget (midBand, x); }
    void setLow (float x) noexcept { setTarget (lowBand, x); }

    void process (float& left, float& right) noexcept;

private:
    enum Setting
    {
        highBand,
        midGain,
        midBand,
        lowBand,
        numSettings
    };

    // Both channels go through the bands at once: the left in lane 0, the
    // right in lane 1 of a vector (the other lanes stay zero), each lane
    // computed as that channel alone.
    using Lanes = float __attribute__ ((vector_size (16)));
    // The four settings' table positions, in the order of Setting.
    using Positions = int32_t __attribute__ ((vector_size (16)));

    // One band: a trapezoidal state-variable filter whose output mixes the
    // input, band-pass and low-pass parts (m0, m1, m2), each coefficient in
    // every lane.
    struct Band
    {
        Lanes a1 = Lanes {} + 1.0f, a2 {}, a3 {}, m0 = Lanes {} + 1.0f, m1 {}, m2 {};

        // a1, a2 and a3 from one lane of the three bands' worked side by side.
        template <int lane>
        void set (Lanes a1s, Lanes a2s, Lanes a3s) noexcept;
    };
    struct State
    {
        Lanes ic1 {}, ic2 {};

        Lanes run (const Band& b, Lanes x) noexcept
        {
            const Lanes v3 = x - ic2;
            const Lanes v1 = b.a1 * ic1 + b.a2 * v3;
            const Lanes v2 = ic2 + b.a2 * ic1 + b.a3 * v3;
            ic1 = 2.0f * v1 - ic1;
            ic2 = 2.0f * v2 - ic2;
            return b.m0 * x + b.m1 * v1 + b.m2 * v2;
        }
    };

    void setTarget (Setting s, float x) noexcept;
    // One step of the glide, then the bands: kept out of process, whose
    // settled path then saves no registers around a call. glide and
    // updateBands are inlined into it, their one caller.
    void glideAndRun (float& left, float& right) noexcept;
    void glide() noexcept;
    void updateBands (Lanes settings) noexcept;
    void runBands (float& left, float& right) noexcept;

    ReturnStripEqTables tables;
    bool enabled = false;
    bool settled = false;
    bool playing = false;
    float target[numSettings] = { 0.5f, 0.5f, 0.5f, 0.5f };
    float current[numSettings] = { 0.5f, 0.5f, 0.5f, 0.5f };
    float glideCoefficient = 0.0f;
    // The high and the low shelf's tangents (lanes 0 and 1).
    Lanes shelfTan = { 1.0f, 0.0f, 0.0f, 0.0f };
    // The table positions the bands were last worked out for: a band whose
    // inputs have not moved keeps its coefficients. The engine's rate tables
    // change only with a new rate, and setSampleRate forgets these.
    Positions shownAt = Positions {} - 1;
    Band bands[3];
    State states[3];
};
