/*
 * Computes a second-order section's coefficients and clears its history; processSample() in the
 * header then reads them through the pointers set at construction. setup() must run first: it
 * stores the parameters, updates the coefficients and then resets.
 */
#include "dsp/BiquadFilter.h"

#include <cmath>

BiquadFilter::BiquadFilter()
{
    for (int i = 0; i < 5; ++i)
        coefficientRefs[i] = &coefficients[i];
}

void BiquadFilter::setup (int32_t type, double frequencyHz, double rate, double quality)
{
    filterType = type;
    frequency = frequencyHz;
    sampleRate = rate;
    q = quality;
    updateCoefficients();
    reset();
}

// sampleRate and q are divisors here, so neither may be zero. An unknown type takes the low-pass
// case.
void BiquadFilter::updateCoefficients()
{
    constexpr double twoPi = 6.283185307179586;
    omega = twoPi * frequency / sampleRate;
    sinOmega = std::sin (omega);
    cosOmega = std::cos (omega);
    alpha = sinOmega / (2.0 * q);

    switch (filterType)
    {
        case highPass:
            b0 = b2 = (1.0 + cosOmega) * 0.5;
            b1 = -(1.0 + cosOmega);
            break;
        case bandPass:
            b0 = alpha;
            b1 = 0.0;
            b2 = -alpha;
            break;
        case notch:
            b0 = b2 = 1.0;
            b1 = -2.0 * cosOmega;
            break;
        case lowPass:
        default:
            b0 = b2 = (1.0 - cosOmega) * 0.5;
            b1 = 1.0 - cosOmega;
            break;
    }

    // Dividing by a0 here spares processSample() a division per sample.
    a0 = 1.0 + alpha;
    a1 = -2.0 * cosOmega;
    a2 = 1.0 - alpha;

    *coefficientRefs[0] = b0 / a0;
    *coefficientRefs[1] = b1 / a0;
    *coefficientRefs[2] = b2 / a0;
    *coefficientRefs[3] = a1 / a0;
    *coefficientRefs[4] = a2 / a0;
}

// lastOutput keeps its value.
void BiquadFilter::reset()
{
    x1 = x2 = 0.0;
    y1 = y2 = 0.0;
}
