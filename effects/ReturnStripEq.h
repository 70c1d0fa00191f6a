#pragma once

#include <cstdint>

class EngineTables;

// The engine's equaliser tables that a return strip reads (32768 entries each).
struct ReturnStripEqTables
{
    const float* gain = nullptr;        // -24 .. +24 dB as amplitude
    const float* inverseGain = nullptr; // 1 / gain
    const float* cosine = nullptr;      // -2 cos(w) of the peaking band's centre
    const float* alpha = nullptr;       // the peaking band's alpha

    static ReturnStripEqTables from (const EngineTables& tables);
};

// The three-band equaliser on the return of a send effect: high shelf at
// 8 kHz, a peaking band (100 Hz .. 10 kHz) and a low shelf at 100 Hz.
// Coefficients come from the engine's tables on every sample, so a setting
// change takes effect on the next sample.
class ReturnStripEq
{
public:
    ReturnStripEq() = default;
    explicit ReturnStripEq (const ReturnStripEqTables& eqTables) : tables (eqTables) {}

    // Shelf constants for the rate.
    void setSampleRate (double sampleRate);
    void clear();

    // Switching on clears the histories. Without tables the EQ stays off.
    void setEnabled (bool on);
    bool isEnabled() const noexcept { return enabled; }

    // Settings 0..1 (mid frequency already warped by the caller).
    void setHigh (float x) noexcept { high = x; }
    void setMid (float x) noexcept { mid = x; }
    void setMidFrequency (float x) noexcept { midFrequency = x; }
    void setLow (float x) noexcept { low = x; }

    void process (float& left, float& right) noexcept;

private:
    struct Section
    {
        float b0, b1, b2, a1, a2;
    };
    struct History
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };

    static float run (const Section& s, History& h, float x) noexcept;

    ReturnStripEqTables tables;
    bool enabled = false;
    float high = 0.5f, mid = 0.5f, midFrequency = 0.5f, low = 0.5f;
    History histories[3][2];
    float highSin = 0.0f, highCos = 1.0f, lowSin = 0.0f, lowCos = 1.0f;
};
