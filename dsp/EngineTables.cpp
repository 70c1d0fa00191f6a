/*
 * Supplies the engine's lookup tables: fixed ones bound at construction, and a set per sample rate
 * held in a cache. prepare() points rate at the cached set and hands the cache buildRateTables()
 * to fill a new one. That fills the EQ, decay and envelope tables, then lets buildFilterCurves()
 * sample the fitted curve functions for the rate class. The constructor prepares 44.1 kHz, so rate
 * is set before the first explicit prepare().
 */
#include "dsp/EngineTables.h"
#include "dsp/BandLimitedStep.h"
#include "dsp/EngineUnits.h"
#include "dsp/FixedEngineTables.h"
#include "dsp/RateTableCache.h"

#include <algorithm>
#include <cmath>

namespace
{
using EngineUnits::guardDouble;
using EngineUnits::twoPi;
using EngineUnits::withGuard;

// ---------------------------------------------------------------------------
// Normal-quality ladder corrections: one fit per standard rate, sampled at
// x = a + s * i / 32767 Hz.

double clamp01 (double x) { return std::clamp (x, 0.0, 1.0); }

// The constant up to 125 Hz also keeps the exponential fit away from its pole near 3.4 Hz, where
// the two exponentials cancel. The two middle fits meet at 12 kHz, both giving about 0.591.
double curve44kA (double x)
{
    if (x <= 125.0)
        return 0.117214;
    if (x < 12000.0)
        return x
                   / (5068.703440418874 * std::exp (-9.121903490744619e-05 * x)
                      - 5063.426146117592 * std::exp (0.00021506045101960208 * x))
               + 0.7751065406444533;
    if (x < 22000.0)
        return x
               / ((((4.655586234327913e-08 - 1.2505232118435514e-12 * x) * x - 0.0003368175597102987) * x - 3.205303671139433) * x
                  + 52752.122947238924);
    return 1.0;
}

double curve44kB (double x)
{
    double y;
    if (x <= 250.0)
        y = 0.100034;
    else if (x <= 18000.0)
        y = x / (34899503123.875336 * (x + 0.5069802678032234) / ((x - 37265.94726323319) * x - 29774538426.998215))
            + 0.9517045624498885;
    else if (x < 22000.0)
        y = 1617.9163367020974 / x - 5079709.843164563 * std::exp (-399199.15001202584 / x);
    else
        y = 0.006648;
    // The branches hold a tenth of the result: 250 Hz and below return 1.00034, 22 kHz and above
    // 0.06648.
    return 10.0 * y;
}

double curve48kA (double x)
{
    if (x <= 8476.6035)
        return 4.165976522361242e-05 * x - 29.470062564837768 / (x * x) + 0.12226509821078674;
    const double l = std::log (6.111205862735126e-05 * x);
    const double l2 = l * l, l3 = l2 * l, l4 = l3 * l, l5 = l4 * l;
    // The small offset at the end closes the join: at 8476.6035 Hz this piece and the one above
    // both give about 0.4754.
    return 4.649365507516995 * l4 + 0.2258494121503248 * l - 0.5742307976511102 * l2 + 0.40137614321826287 * l3
           + 4.5493116857042875 * l5 + 0.6766640149520164 - 0.0002259909;
}

double curve48kB (double x)
{
    if (x <= 14634.783)
        return 0.09227843097706612 / (std::exp (-0.0007085803997460701 * (x + 4169.852854949311)) + 1.0) + 0.913573481280264;
    // The power has a fractional exponent, so its base must not go negative or the result is NaN.
    // The base changes sign near 9.5 kHz, well below this branch.
    const double l = std::log (x);
    return -0.923034482341174 * std::exp (-0.5 * std::pow ((l - 9.159696480334198) * 1.0168373312024361, -4.005598954867985))
           + 0.915097880143849 - 0.001467686;
}

// The cubic and the logarithmic piece meet at about 0.901 at the split.
double curve48kC (double x)
{
    if (x <= 18124.064)
        return 5.00190491806938e-08 * x * x + 4.739188073326339 - 0.0007559683494434541 * x - 1.1030950502034117e-12 * x * x * x
               + 3.236829e-07;
    const double l = std::log (x);
    return 28.642266992566874 / (l * l) - 9.337719e-05 - 7545.260247112424 / x + 334929420.31905395 / (x * x);
}

double curve88kA (double x)
{
    if (x <= 10541.04)
        return std::atan (15.70722631753987 / (x - 14.940645634734175)) * 0.3183098861837907 + 0.13301094713579362
               + 2.193215704646755e-05 * x;
    return -0.2505226314770697 * x / (1.0 - 1.00002955025354 * x + 2.9550253539900595e-05 * x * x);
}

double curve88kB (double x)
{
    if (x <= 10541.04)
        return -0.0027008948444703683 * std::sqrt (x) + 0.09894743814141956 * std::log (x) + 2.7676291328001668 / std::log (x);
    return (0.9572338922116053 * x - 19950.955146423574) / (x - 21055.32093749292);
}

// The first piece has a pole near 21.05 kHz, and the switch at 20825 Hz stops short of it, with
// both pieces at about 0.2501. The cap acts at the low end: 18366 Hz works out at about 1.008 and
// is held to 1.
double curve88kC (double x)
{
    if (x <= 20825.0)
        return std::min (1.0, 7741812.3464445975 / (x * x - 442998164.73260474) + 1.0820655407498077 - 0.0010396);
    const double d = (x - 20751.07521230846) * 0.05113359513382221;
    return 1.0 / (d * d + 1.0) + 0.18473223074982525;
}

double curve96kA (double x)
{
    // The floor matters at the start of the sweep, where 49.82 Hz works out at about -0.0002.
    if (x < 16951.7773)
        return std::max (0.0, 2.0565061310229545e-05 * x - 317.53986735252687 / (x * x) + 0.12672175722272241);
    return -171.71427036778607 / (x - 14641.934257690213) + 0.5496752331770889;
}

// Valid below the pole near 24.15 kHz; the sweep ends at about 23655 Hz.
double curve96kB (double x)
{
    return clamp01 (22910044.758807313 / (x * x - 583064790.5362473) + (1.2410889152407606e-10 * x - 6.003664020744797e-06) * x
                    + 1.0473198059420885);
}

// x must stay below about 23.78 kHz, where the power's base turns negative and its fractional
// exponent would give NaN.
double curve96kC (double x)
{
    const double l = std::log (x);
    return 1.0860597344460552 * std::exp (-0.5 * std::pow ((l - 10.076689412627195) * -27.058484327270207, -1.422506292134349))
           + 0.002071414;
}

double curve192kA (double x)
{
    if (x >= 23368.05078)
        return 0.351962;
    return 1.010948064985246e-05 * x - 6.438139910410871 / x + 0.13151647916830805;
}

// The numerator reaches zero near 23368 Hz, where the sweep ends, so the curve falls to about 0
// before the pole at 24038 Hz.
double curve192kB (double x) { return clamp01 ((1.0308709445531503 * x - 24089.54907555593) / (x - 24038.249398294894)); }

// At the start of the sweep, 21174 Hz, the fit lands just above 1 and is capped. Its pole lies
// near 24.08 kHz, beyond the sweep's end.
double curve192kC (double x) { return std::min (1.0, 35482604.83301553 / (x * x - 579925102.0410798) + 1.2697010222344813); }

// Writes by index without growing the table, so the caller must have sized it to curveSize. Index
// 0 samples start and index 32767 samples start + span.
template <typename Fn>
void fillCurve (std::vector<float>& table, double start, double span, Fn&& fn)
{
    for (int i = 0; i < EngineTables::curveSize; ++i)
    {
        const double v = i * 3.051850947599719e-05;
        table[(size_t) i] = (float) fn (start + span * v);
    }
}
} // namespace

// The copy is made once, on the first call, and the returned reference stays valid for later
// callers.
const std::vector<float>& EngineTables::bandLimitedStep()
{
    static const std::vector<float> step (BandLimitedStep::points, BandLimitedStep::points + stepTableSize);
    return step;
}

EngineTables::EngineTables()
    : pitchTable (FixedEngineTables::get (FixedEngineTables::pitch)),
      finePitchTable (FixedEngineTables::get (FixedEngineTables::finePitch)),
      softKneeCurve (FixedEngineTables::get (FixedEngineTables::softKnee)),
      exponentialCurve (FixedEngineTables::get (FixedEngineTables::exponential)),
      cubicCurve (FixedEngineTables::get (FixedEngineTables::cubic)),
      tanhCurve (FixedEngineTables::get (FixedEngineTables::tanh)),
      decibelTable (FixedEngineTables::get (FixedEngineTables::decibel)),
      attenuationTable (FixedEngineTables::get (FixedEngineTables::attenuation)),
      eqGainTable (FixedEngineTables::get (FixedEngineTables::eqGain)),
      eqInverseGainTable (FixedEngineTables::get (FixedEngineTables::eqInverseGain)),
      filterCurveC44k (FixedEngineTables::get (FixedEngineTables::curveC44k)),
      deepAttenuationTable (FixedEngineTables::get (FixedEngineTables::deepAttenuation)),
      stepTable (FixedEngineTables::get (FixedEngineTables::step)),
      stepTableByPhase (FixedEngineTables::get (FixedEngineTables::stepByPhase)),
      stepDcTerm (FixedEngineTables::get (FixedEngineTables::stepDcTerm)[0])
{
    SampleRateContext context;
    context.setSampleRate (44100.0);
    prepare (context);
}

void EngineTables::prepare (const SampleRateContext& context)
{
    // The lambda holds context by reference, so it may run only while this call lasts.
    rate = &RateTableCache<RateTables>::get (context.sampleRate, context.rateClass,
                                             [&context] (RateTables& made) { buildRateTables (made, context); });
}

void EngineTables::buildRateTables (RateTables& made, const SampleRateContext& context)
{
    const double sr = context.sampleRate;

    made.eqCosine.resize (curveSize);
    made.eqAlpha.resize (curveSize);
    // The peaking band's centre stays below the Nyquist frequency: at low rates
    // the top steps stop short of it, where the bandwidth's law divides by a vanishing sine.
    const double highestCentre = 0.45 * sr;
    for (int i = 0; i < curveSize; ++i)
    {
        // Centres run from 100 Hz to 10 kHz. The limit acts only at rates below about 22.2 kHz: at
        // 16 kHz it is 7200 Hz, and the later entries all repeat that centre.
        const double v = i * 3.051850947599719e-05;
        const double w = twoPi * std::min (9900.0 * v + 100.0, highestCentre) / sr;
        made.eqCosine[(size_t) i] = -2.0f * (float) std::cos (w);
        made.eqAlpha[(size_t) i] = (float) (std::sin (w) * std::sinh (0.5198603854199589 * w / std::sin (w)));
    }
    made.eqPeakTan.resize (curveSize);
    made.eqPeakDamping.resize (curveSize);
    // Reads eqCosine and eqAlpha, so it must follow the loop that fills them.
    for (size_t i = 0; i < (size_t) curveSize; ++i)
    {
        // Single precision as the strip worked them out, the angle kept short
        // of half the rate so its tangent stays finite.
        const float c = std::clamp (-0.5f * made.eqCosine[i], -1.0f, 1.0f);
        // Recovers the angle from the stored -2 cos(w). Without the clamp, a value rounded past 1
        // would make acos return NaN.
        const float w = std::acos (c);
        const float sine = std::max (std::sin (w), 1.0e-6f);
        made.eqPeakTan[i] = (float) EngineUnits::halfTan ((double) w);
        // The floor keeps the damping above zero.
        made.eqPeakDamping[i] = std::max (2.0f * std::abs (made.eqAlpha[i]) / sine, 1.0e-3f);
    }

    const double slow = -twoPi / (4.0 * sr);
    const double fast = -twoPi / sr;
    made.slowDecayCoarse.resize (decayCoarseSize);
    made.fastDecayCoarse.resize (decayCoarseSize);
    // Coarse entries step by 100 and fine ones by 100 / 4096. Exponentials multiply, so apart from
    // the guard a coarse entry times a fine one gives the decay for the sum: coarse 3 and fine
    // 2048 make 300 + 50 = 350.
    for (int i = 0; i < decayCoarseSize; ++i)
    {
        made.slowDecayCoarse[(size_t) i] = withGuard (std::exp (i * 100.0 * slow));
        made.fastDecayCoarse[(size_t) i] = withGuard (std::exp (i * 100.0 * fast));
    }
    made.slowDecayFine.resize (decayFineSize);
    made.fastDecayFine.resize (decayFineSize);
    for (int j = 0; j < decayFineSize; ++j)
    {
        made.slowDecayFine[(size_t) j] = withGuard (std::exp (j * slow * 0.0244140625));
        made.fastDecayFine[(size_t) j] = withGuard (std::exp (j * fast * 0.0244140625));
    }

    made.attackRate.resize (envelopeRateSize);
    made.decayRate.resize (envelopeRateSize);
    for (int j = 0; j < envelopeRateSize; ++j)
    {
        // Brings index 4095 to about 1. Before rate scaling, attack falls from 0.0155 at index 0
        // to about 4.5e-6 there.
        const float x = (float) j * 0.00024420026f;
        const double y = std::pow ((double) x, 3.238896113513868);
        const float attack = (float) (-0.015498038557004743 * y / (y + 0.0001631799795832926) + 0.015499999999999247);
        made.attackRate[(size_t) j] = attack * context.rateScaleF;

        const double z = std::pow (584630.0485056847, (double) x);
        // Before rate scaling, decay falls from about 0.019 at index 0; the added constant is a
        // floor that keeps it from fading to zero.
        const float decay = (float) (1.0 / (52.64586955682043 * z) + 5.157509637010767e-06);
        made.decayRate[(size_t) j] = decay * context.rateScaleF;
    }

    buildFilterCurves (made, context.rateClass);
}

void EngineTables::buildFilterCurves (RateTables& made, int rateClass)
{
    made.filterCurveA.resize (curveSize);
    made.filterCurveB.resize (curveSize);
    // Curve C stays empty for class 0 and for unknown classes, so it must not be indexed there.
    if (rateClass >= 1 && rateClass <= 4)
        made.filterCurveC.resize (curveSize);
    // Each start and span belongs to its fit: widening a sweep can carry x over a pole or into
    // NaN. For class 3, curve C ends at 20907.5 + 2509.3 = 23416.7 Hz, under its 23.78 kHz limit.
    switch (rateClass)
    {
        case 1:
            fillCurve (made.filterCurveA, 50.5518, 23369.7722, curve48kA);
            fillCurve (made.filterCurveB, 249.361, 37854.736000000004, curve48kB);
            fillCurve (made.filterCurveC, 11140.958, 26963.139000000003, curve48kC);
            break;
        case 2:
            fillCurve (made.filterCurveA, 49.80514, 21950.19486, curve88kA);
            fillCurve (made.filterCurveB, 995.9276, 21004.0724, curve88kB);
            fillCurve (made.filterCurveC, 18366.0, 8642.0, curve88kC);
            break;
        case 3:
            fillCurve (made.filterCurveA, 49.821857, 20857.631243, curve96kA);
            fillCurve (made.filterCurveB, 996.093506, 22658.949494, curve96kB);
            fillCurve (made.filterCurveC, 20907.4531, 2509.260900000001, curve96kC);
            break;
        case 4:
            fillCurve (made.filterCurveA, 49.838585, 21124.432894999998, curve192kA);
            fillCurve (made.filterCurveB, 998.862732, 22369.188048, curve192kB);
            fillCurve (made.filterCurveC, 21174.271484375, 2204.5775156249983, curve192kC);
            break;
        // Unknown classes fall back to the 44.1 kHz fits.
        case 0:
        default:
            // At 44.1 kHz the resonance correction is filterCurveC44k.
            fillCurve (made.filterCurveA, 125.0, 21875.0, curve44kA);
            fillCurve (made.filterCurveB, 250.0, 21750.0, curve44kB);
            break;
    }
}
