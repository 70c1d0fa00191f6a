#include "dsp/BandLimitedStep.h"
#include "dsp/EngineTables.h"
#include "dsp/EngineUnits.h"
#include "dsp/FixedEngineTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using EngineUnits::guard;
// Building the tables is not free; share one set between the read-only tests.
const EngineTables& referenceTables()
{
    static const EngineTables tables;
    return tables;
}

TEST (EngineTables, TableSizes)
{
    const auto& t = referenceTables();
    EXPECT_EQ (t.pitchTable.size(), 736u);
    EXPECT_EQ (t.finePitchTable.size(), 1024u);
    EXPECT_EQ (t.slowDecayCoarse().size(), 4000u);
    EXPECT_EQ (t.fastDecayFine().size(), 4096u);
    EXPECT_EQ (t.attackRateTable().size(), 4096u);
    EXPECT_EQ (t.stepTable.size(), 77048u);
    for (const auto table : { t.softKneeCurve, t.exponentialCurve, t.cubicCurve, t.tanhCurve, t.decibelTable, t.attenuationTable,
                              t.eqGainTable, t.eqInverseGainTable, t.eqCosineTable(), t.eqAlphaTable(), t.filterCurveA(),
                              t.filterCurveB(), t.filterCurveC(), t.filterCurveC44k, t.deepAttenuationTable })
        EXPECT_EQ (table.size(), 32768u);
}

TEST (EngineTables, PitchTables)
{
    const auto& t = referenceTables();
    EXPECT_NEAR (t.pitchTable[105], 440.0f, 1e-3f);
    EXPECT_NEAR (t.pitchTable[36], 8.1757989156f, 1e-6f);
    EXPECT_NEAR (t.pitchTable[117] / t.pitchTable[105], 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ (t.finePitchTable[0], 1.0f);
    EXPECT_NEAR (t.finePitchTable[1023] * t.finePitchTable[1], std::pow (2.0f, 1.0f / 12.0f), 1e-6f);
}

TEST (EngineTables, FixedCurves)
{
    const auto& t = referenceTables();
    EXPECT_NEAR (t.softKneeCurve[0], 0.0f, 1e-6f);
    // Continuous at 0.15 (index 4915.2).
    EXPECT_NEAR (t.softKneeCurve[4915], 0.089907f, 1e-4f);
    EXPECT_NEAR (t.softKneeCurve[4916], 0.089907f, 1e-4f);
    EXPECT_NEAR (t.softKneeCurve[32767], 0.939876f, 1e-5f);
    EXPECT_NEAR (t.exponentialCurve[0], -0.025756f, 1e-5f);
    EXPECT_NEAR (t.exponentialCurve[32767], 0.434343f, 1e-5f);
    EXPECT_FLOAT_EQ (t.cubicCurve[0], guard);
    EXPECT_NEAR (t.cubicCurve[32767], 0.999985f, 1e-5f);
    EXPECT_NEAR (t.tanhCurve[0], -0.3333f, 1e-4f);
    EXPECT_NEAR (t.tanhCurve[16384], 0.0f, 1e-6f);
    EXPECT_NEAR (t.tanhCurve[32767], 0.3333f, 1e-4f);
    EXPECT_FLOAT_EQ (t.decibelTable[0], -320.0f);
    EXPECT_NEAR (t.decibelTable[16384], -6.0206f, 1e-4f);
    EXPECT_FLOAT_EQ (t.attenuationTable[0], 1.0f);
    EXPECT_NEAR (t.attenuationTable[32767], 0.01f, 1e-7f);
    EXPECT_NEAR (t.eqGainTable[0], 0.251189f, 1e-6f);
    EXPECT_NEAR (t.eqGainTable[32767], 3.981072f, 1e-5f);
    // No entry is exactly 0 dB.
    EXPECT_NEAR (t.eqGainTable[16383], 0.999958f, 1e-6f);
    EXPECT_NEAR (t.eqGainTable[16384], 1.000042f, 1e-6f);
    EXPECT_NEAR (t.eqInverseGainTable[0] * t.eqGainTable[0], 1.0f, 1e-6f);
    EXPECT_NEAR (t.filterCurveC44k[0], 0.0f, 1e-6f);
    EXPECT_NEAR (t.filterCurveC44k[32767], 0.74f, 1e-3f);
    EXPECT_FLOAT_EQ (t.deepAttenuationTable[0], 5.0f);
    EXPECT_NEAR (t.deepAttenuationTable[32767], 5e-30f, 1e-35f);
}

TEST (EngineTables, DecayPairsCombineIntoOneExponential)
{
    EngineTables t;
    SampleRateContext context;
    context.setSampleRate (48000.0);
    t.prepare (context);
    for (const double x : { 0.0, 1.5, 37.25, 123.999, 3999.75 })
    {
        const int i = (int) x;
        const int j = (int) ((x - i) * 4096.0);
        const double xr = i + j / 4096.0;
        EXPECT_NEAR (t.slowDecayCoarse()[(size_t) i] * t.slowDecayFine()[(size_t) j],
                     std::exp (-2.0 * 3.141592653589793 * 25.0 * xr / 48000.0), 1e-6)
            << x;
        EXPECT_NEAR (t.fastDecayCoarse()[(size_t) i] * t.fastDecayFine()[(size_t) j],
                     std::exp (-2.0 * 3.141592653589793 * 100.0 * xr / 48000.0), 1e-6)
            << x;
    }
}

TEST (EngineTables, EnvelopeRatesScaleWithTheRate)
{
    EngineTables t;
    SampleRateContext context;
    context.setSampleRate (44100.0);
    t.prepare (context);
    EXPECT_NEAR (t.attackRateTable()[0], 0.0155f, 1e-7f);
    EXPECT_NEAR (t.attackRateTable()[4095], 4.49e-6f, 2e-8f);
    EXPECT_NEAR (t.decayRateTable()[0], 0.019f, 2e-5f);
    EXPECT_NEAR (t.decayRateTable()[4095], 5.19e-6f, 2e-8f);

    context.setSampleRate (96000.0);
    t.prepare (context);
    EXPECT_NEAR (t.attackRateTable()[0], 0.0155f * context.rateScaleF, 1e-7f);
}

// The normal-quality corrections must meet the fixed values the filter uses
// outside each table's range, at every standard rate.
TEST (EngineTables, FilterCurvesPerRateClass)
{
    struct Case
    {
        double rate;
        float aStart, aEnd, bStart, bEnd, cStart, cEnd;
    };
    const Case cases[] = {
        { 44100.0, 0.117214f, 1.0f, 1.00034f, 0.06648f, NAN, NAN },
        { 48000.0, NAN, 0.806073f, 1.0f, NAN, 1.0f, 0.29054594f },
        { 96000.0, 0.0f, 0.522269f, 1.0f, 8.620664e-6f, 1.0f, 0.19587082f },
        { 192000.0, NAN, NAN, 1.0f, 0.0001559174f, 1.0f, 0.2058991f },
        { 88200.0, NAN, NAN, 1.0f, NAN, 1.0f, 0.184742f },
    };
    EngineTables t;
    SampleRateContext context;
    for (const auto& c : cases)
    {
        context.setSampleRate (c.rate);
        t.prepare (context);
        auto check = [&] (float expected, float actual, const char* what) {
            if (! std::isnan (expected))
            {
                EXPECT_NEAR (actual, expected, 2e-3f) << c.rate << " " << what;
            }
        };
        check (c.aStart, t.filterCurveA().front(), "A start");
        check (c.aEnd, t.filterCurveA().back(), "A end");
        check (c.bStart, t.filterCurveB().front(), "B start");
        check (c.bEnd, t.filterCurveB().back(), "B end");
        check (c.cStart, t.filterCurveC().front(), "C start");
        check (c.cEnd, t.filterCurveC().back(), "C end");
        for (const auto table : { t.filterCurveA(), t.filterCurveB(), t.filterCurveC() })
            for (float x : table)
                ASSERT_TRUE (std::isfinite (x)) << c.rate;
    }
}

// The rate-dependent tables are built once per rate for the process: engines
// at one rate read the same set, and one engine moving to another rate leaves
// what the others read as it was.
TEST (EngineTables, EnginesShareTheTablesOfTheirRateAndKeepRatesApart)
{
    SampleRateContext at44k, at96k;
    at44k.setSampleRate (44100.0);
    at96k.setSampleRate (96000.0);
    EngineTables a, b;
    EXPECT_EQ (a.attackRateTable().data(), b.attackRateTable().data());
    EXPECT_EQ (a.eqCosineTable().data(), b.eqCosineTable().data());

    a.prepare (at96k);
    EXPECT_NE (a.eqCosineTable().data(), b.eqCosineTable().data());
    EXPECT_NEAR (a.attackRateTable()[0], 0.0155f * at96k.rateScaleF, 1e-7f);
    EXPECT_NEAR (b.attackRateTable()[0], 0.0155f, 1e-7f);
    EXPECT_NEAR (b.filterCurveB().back(), 0.06648f, 1e-4f);

    // Back at 44.1 kHz the resonance correction is the 44.1 kHz fit again.
    a.prepare (at44k);
    EXPECT_EQ (a.filterCurveC().data(), a.filterCurveC44k.data());
    EXPECT_EQ (a.eqAlphaTable().data(), b.eqAlphaTable().data());

    // A non-standard rate keeps the class, so the fits of that class are used.
    SampleRateContext context;
    context.setSampleRate (96000.0);
    context.setSampleRate (50000.0);
    a.prepare (context);
    EXPECT_NEAR (a.filterCurveB().back(), 8.620664e-6f, 2e-3f);
    context.setSampleRate (44100.0);
    context.setSampleRate (50000.0);
    a.prepare (context);
    EXPECT_NEAR (a.filterCurveB().back(), 0.06648f, 1e-4f);
}

// The plug-in loads the step the build computed; it must be the generator's, bit for bit.
TEST (EngineTables, BuiltStepIsTheGeneratorsStep)
{
    const auto fresh = BandLimitedStep::generate();
    const auto& built = EngineTables::bandLimitedStep();
    ASSERT_EQ (fresh.size(), built.size());
    EXPECT_EQ (std::memcmp (fresh.data(), built.data(), fresh.size() * sizeof (float)), 0);
}

TEST (EngineTables, BandLimitedStepShape)
{
    const auto& step = EngineTables::bandLimitedStep();
    ASSERT_EQ (step.size(), 77048u);

    // One silent output sample, then the rise.
    for (int i = 0; i <= 1024; ++i)
        ASSERT_EQ (step[(size_t) i], 0.0f) << i;
    EXPECT_GT (step[1025], 0.0f);
    EXPECT_LT (step[1025], 1e-6f);

    // Settled to exactly 1 by 72 samples.
    for (size_t i = 73730; i < step.size(); ++i)
        ASSERT_EQ (step[i], 1.0f) << i;
    EXPECT_NEAR (step[73729], 1.0f, 1e-6f);

    const auto peak = std::max_element (step.begin(), step.end());
    const auto peakPoint = peak - step.begin();
    EXPECT_GT (*peak, 1.15f);
    EXPECT_LT (*peak, 1.35f);
    EXPECT_GT (peakPoint, 5500);
    EXPECT_LT (peakPoint, 8000);
    EXPECT_GE (*std::min_element (step.begin(), step.end()), 0.0f);

    // Decaying ringing: each later window swings less around 1.
    float previousSwing = 1.0f;
    for (int start = 8 * 1024; start < 64 * 1024; start += 8 * 1024)
    {
        float swing = 0.0f;
        for (int i = start; i < start + 8 * 1024; ++i)
            swing = std::max (swing, std::abs (step[(size_t) i] - 1.0f));
        EXPECT_LT (swing, previousSwing) << start;
        previousSwing = swing;
    }
    EXPECT_LT (previousSwing, 1e-4f);
}

TEST (EngineTables, StepResidualAndDcTerm)
{
    const auto& t = referenceTables();
    for (int i = 0; i <= 1024; ++i)
        ASSERT_EQ (t.stepTable[(size_t) i], -1.0f);
    for (size_t i = 73730; i < t.stepTable.size(); ++i)
        ASSERT_EQ (t.stepTable[i], 0.0f);

    double sum = 0.0;
    for (float x : t.stepTable)
        sum += x;
    EXPECT_FLOAT_EQ (t.stepDcTerm, (float) (-sum / 1024.0));
    // A step delayed by about one sample with a short rise: a little under five samples.
    EXPECT_GT (t.stepDcTerm, 4.0f);
    EXPECT_LT (t.stepDcTerm, 5.5f);
}

// The plug-in reads the fixed tables the build computed; they must be what the
// generator makes of the step, bit for bit, and every engine reads them.
TEST (EngineTables, BuiltFixedTablesAreTheGeneratorsTables)
{
    const auto fresh = FixedEngineTables::generate (BandLimitedStep::points);
    ASSERT_EQ (fresh.size(), FixedEngineTables::totalSize);
    EXPECT_EQ (std::memcmp (fresh.data(), FixedEngineTables::points, fresh.size() * sizeof (float)), 0);
    const auto& t = referenceTables();
    EXPECT_EQ (t.softKneeCurve.data(), FixedEngineTables::get (FixedEngineTables::softKnee).data());
    EXPECT_EQ (t.stepDcTerm, FixedEngineTables::get (FixedEngineTables::stepDcTerm)[0]);
}
} // namespace

// The peaking band's terms are read from tables in place of being worked out
// per sample; every entry must be the single-precision value of that work,
// so a gliding mid band sounds bit for bit as before.
TEST (EngineTables, PeakBandTermsAreTheSinglePrecisionTrigOfEveryFrequencyIndex)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        SampleRateContext context;
        context.setSampleRate (rate);
        EngineTables t;
        t.prepare (context);
        int mismatches = 0;
        for (size_t i = 0; i < (size_t) EngineTables::curveSize; ++i)
        {
            const float w = std::acos (std::clamp (-0.5f * t.eqCosineTable()[i], -1.0f, 1.0f));
            const auto tangent = (float) std::tan (std::min ((double) w, 0.98 * 3.141592653589793) * 0.5);
            const float damping = std::max (2.0f * std::abs (t.eqAlphaTable()[i]) / std::max (std::sin (w), 1.0e-6f), 1.0e-3f);
            mismatches += t.eqPeakTanTable()[i] != tangent || t.eqPeakDampingTable()[i] != damping ? 1 : 0;
        }
        EXPECT_EQ (mismatches, 0) << rate << " Hz";
    }
}
