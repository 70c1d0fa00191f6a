/*
 * Works out the rate-independent tables into one block of floats, laid out by the header's sizes
 * and offsets. Each formula writes through a span onto its own stretch, so the block must not be
 * resized while they are in use. The closed-form curves need only their index; the last three
 * tables derive from the step passed in, which must hold stepTableSize points.
 */
#include "dsp/FixedEngineTables.h"
#include "dsp/EngineUnits.h"

#include <algorithm>
#include <cmath>

namespace
{
using EngineUnits::guard;
using EngineUnits::guardDouble;
using EngineUnits::withGuard;

// Over the 1.8 to 2.2 that generate() passes, the inner exponential matters only near the top; the
// result falls from about 0.44 to 0.32.
double curveC44kValue (double x)
{
    return 1.0
           - (x / (-0.6321429408711594 * std::exp (-std::exp (85.45793629073039 * x - 191.50253175010374))) + 3.8474572499685147);
}
} // namespace

std::vector<float> FixedEngineTables::generate (const float* bandLimitedStep)
{
    std::vector<float> all (totalSize);
    auto table = [&all] (Table t) { return std::span<float> (all.data() + offset (t), sizes[t]); };
    const auto pitchTable = table (pitch), finePitchTable = table (finePitch), softKneeCurve = table (softKnee),
               exponentialCurve = table (exponential), cubicCurve = table (cubic), tanhCurve = table (tanh),
               decibelTable = table (decibel), attenuationTable = table (attenuation), eqGainTable = table (eqGain),
               eqInverseGainTable = table (eqInverseGain), filterCurveC44k = table (curveC44k),
               deepAttenuationTable = table (deepAttenuation), stepTable = table (step), stepTableByPhase = table (stepByPhase);

    // Entry 105 (key 69) lies 105 semitones above this start, at 440 Hz.
    double hz = 1.02197486445;
    const double semitone = std::pow (2.0, 1.0 / 12.0);
    for (int i = 0; i < EngineTables::pitchSize; ++i)
    {
        pitchTable[(size_t) i] = withGuard (hz);
        hz *= semitone;
    }

    for (int i = 0; i < EngineTables::finePitchSize; ++i)
        finePitchTable[(size_t) i] = withGuard (std::pow (2.0, i * 8.138020833333333e-05));

    for (int i = 0; i < EngineTables::curveSize; ++i)
    {
        // u stops one step short of 1, while v reaches 1 at the last entry.
        const float u = (float) i / 32768.0f;
        const double v = i * 3.051850947599719e-05;
        const double x = u;

        double knee;
        // Both branches give about 0.0899 at 0.15, so the curve does not jump there.
        if (x >= 0.15)
            knee = x - 0.06009325300000001;
        else
            knee = 1.0 - 2.0 / (std::exp (20.0 * (x - 0.3)) + 1.0) + guardDouble + 0.995055;
        softKneeCurve[(size_t) i] = withGuard (knee);

        const float t = 133.0f + 19.0f * u;
        exponentialCurve[(size_t) i] =
            withGuard (1.0 - (1934.6261734925595 * std::pow (0.9419272360585701, (double) t) + 0.3482620806198061));

        const double e = 0.792 * x;
        const double p =
            ((4.518591127014994 * e - 7.9887807549726135) * e + 4.755391075868638) * e - 3.0265503644932856e-16 + guardDouble;
        // At x = 0 the polynomial is a hair below zero; the clamp removes that.
        cubicCurve[(size_t) i] = withGuard (std::max (p, 0.0));

        const float th = 10.0f * u - 5.0f;
        tanhCurve[(size_t) i] = withGuard (0.33333 * (1.0 - 2.0 / (std::exp (2.0 * (double) th) + 1.0) + guardDouble));

        const double level = i * (1.0 / 32768.0);
        // Entry 0 gets a finite floor, as log10 (0) is minus infinity.
        decibelTable[(size_t) i] = withGuard (i == 0 ? -320.0 : 20.0 * std::log10 (level));

        attenuationTable[(size_t) i] = withGuard (std::pow (10.0, -i * (1.0 / 32767.0) * 40.0 * 0.05));

        const float db = (float) (48.0 * v - 24.0);
        // The exponent is dB / 40, the square root of the amplitude ratio: +24 dB gives about
        // 3.98, not 15.8.
        const float gain = (float) std::pow (10.0, (double) (db * 0.025f));
        eqGainTable[(size_t) i] = gain + guard;
        eqInverseGainTable[(size_t) i] = 1.0f / gain + guard;

        filterCurveC44k[(size_t) i] = (float) curveC44kValue (1.8 + 0.4 * v);
        // Stored without the guard, since 1e-20 would swamp a tail that falls to 5e-30.
        deepAttenuationTable[(size_t) i] = (float) (5.0 * std::pow (10.0, -(600.0 * v) * 0.05));
    }

    double residualSum = 0.0;
    for (int i = 0; i < EngineTables::stepTableSize; ++i)
    {
        stepTable[(size_t) i] = bandLimitedStep[i] - 1.0f;
        residualSum += (double) stepTable[(size_t) i];
    }
    table (stepDcTerm)[0] = (float) (-residualSum / (double) EngineTables::stepPointsPerSample);
    // Position 1029 is row 5, column 1, so it lands at 5 * 75 + 1 = 376. Cells past the last live
    // position keep their initial 0.
    for (int position = 0; position <= EngineTables::stepLastLivePosition; ++position)
        stepTableByPhase[(size_t) EngineTables::stepByPhaseIndex (position)] = stepTable[(size_t) position];
    return all;
}
