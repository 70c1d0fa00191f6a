#pragma once

#include "dsp/EngineUnits.h"

#include <cstdint>

// Second-order IIR section with Audio EQ Cookbook coefficients, direct form I in
// double precision.
class BiquadFilter
{
public:
    enum Type : int32_t
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2, // constant 0 dB peak gain
        notch = 3
    };

    BiquadFilter();
    virtual ~BiquadFilter() = default;

    // The coefficient references point into this object, so it is neither copied nor moved.
    BiquadFilter (const BiquadFilter&) = delete;
    BiquadFilter& operator= (const BiquadFilter&) = delete;

    void setup (int32_t type, double frequencyHz, double rate, double quality);
    void updateCoefficients();
    virtual void reset();

    double processSample (double x)
    {
        const double y = *coefficientRefs[2] * x2 + *coefficientRefs[0] * x + *coefficientRefs[1] * x1 - *coefficientRefs[3] * y1
                         - *coefficientRefs[4] * y2 + EngineUnits::guardDouble;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        lastOutput = y;
        return y;
    }

    int32_t filterType = lowPass;
    double sampleRate = 0.0;
    double coefficients[5] {}; // b0, b1, b2, a1, a2, each divided by a0
    double* coefficientRefs[5] {};
    double x1 = 0.0, x2 = 0.0;
    double y1 = 0.0, y2 = 0.0;
    double lastOutput = 0.0;
    double omega = 0.0, sinOmega = 0.0, cosOmega = 0.0, alpha = 0.0;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double frequency = 0.0;
    double q = 0.0;
};
