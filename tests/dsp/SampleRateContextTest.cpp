/*
 * Checks the factors a SampleRateContext derives from the sample rate, and the response of a
 * BiquadFilter. The context tests set a rate and read the public fields, with 44100 Hz as the rate
 * where the scales are 1; some feed one context several rates in a row to show what carries over.
 * The gain tests call setup(), run processSample() over a steady signal and measure the output
 * once the transient has died away. Between two runs on one filter, reset() clears the history and
 * leaves the coefficients standing.
 */
#include "dsp/BiquadFilter.h"
#include "dsp/SampleRateContext.h"
#include "dsp/EngineUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using EngineUnits::guardDouble;
struct RateCase
{
    double rate;
    int32_t rateClass;
    double rateScale;
};

TEST (SampleRateContext, StandardRatesSetClassAndScale)
{
    const RateCase cases[] = {
        { 44100.0, 0, 1.0 },      { 48000.0, 1, 0.942066 },  { 88200.0, 2, 0.585786 },
        { 96000.0, 3, 0.545397 }, { 192000.0, 4, 0.294361 },
    };
    for (const auto& c : cases)
    {
        SampleRateContext context;
        context.setSampleRate (c.rate);
        EXPECT_EQ (context.rateClass, c.rateClass) << c.rate;
        EXPECT_NEAR (context.rateScale, c.rateScale, 1e-6) << c.rate;
        EXPECT_FLOAT_EQ (context.rateScaleF, (float) context.rateScale);
        EXPECT_DOUBLE_EQ (context.samplePeriod, 1.0 / c.rate);
        EXPECT_DOUBLE_EQ (context.nyquist, c.rate * 0.5);
    }
}

TEST (SampleRateContext, ReferenceRateGivesUnityFactors)
{
    SampleRateContext context;
    context.setSampleRate (44100.0);
    EXPECT_DOUBLE_EQ (context.rateRatio, 1.0);
    EXPECT_DOUBLE_EQ (context.rateScale, 1.0);
    EXPECT_DOUBLE_EQ (context.exponentialRateScale, 1.0);
    EXPECT_DOUBLE_EQ (context.smoothing, 0.002);
    EXPECT_FLOAT_EQ (context.fastSmoothingF, 0.005f);
    EXPECT_FLOAT_EQ (context.slowSmoothingF, 0.0005f);
}

TEST (SampleRateContext, WorkedValues)
{
    SampleRateContext context;
    context.setSampleRate (48000.0);
    EXPECT_NEAR (context.exponentialRateScale, 0.890477, 1e-6);
    // The smoothing follows the rate scale: 0.002 at the reference rate times 0.942066 gives
    // 0.00188413.
    EXPECT_NEAR (context.smoothing, 0.00188413, 1e-8);
    context.setSampleRate (96000.0);
    EXPECT_NEAR (context.exponentialRateScale, 0.374946, 1e-6);
    context.setSampleRate (22050.0);
    EXPECT_DOUBLE_EQ (context.rateScale, 1.5);
    EXPECT_DOUBLE_EQ (context.exponentialRateScale, 3.0);
    EXPECT_NEAR (context.rateScaleCubed, 3.375, 1e-12);
}

TEST (SampleRateContext, OtherRatesKeepThePreviousClass)
{
    SampleRateContext context;
    context.setSampleRate (44100.0);
    // 22050 Hz has no class of its own, so the class of the rate before it stays: 0 after 44100, 3
    // after 96000.
    context.setSampleRate (22050.0);
    EXPECT_EQ (context.rateClass, 0);
    context.setSampleRate (96000.0);
    context.setSampleRate (22050.0);
    EXPECT_EQ (context.rateClass, 3);
    context.setSampleRate (48000.0);
    context.setSampleRate (48000.25);
    EXPECT_EQ (context.rateClass, 1);
    // The rate itself is kept as given, not rounded to the standard 48000.
    EXPECT_DOUBLE_EQ (context.sampleRate, 48000.25);
}

TEST (BiquadFilter, OutputsOnlyTheGuardBeforeSetup)
{
    BiquadFilter filter;
    EXPECT_DOUBLE_EQ (filter.processSample (1.0), guardDouble);
    EXPECT_DOUBLE_EQ (filter.processSample (-3.0), guardDouble);
}

TEST (BiquadFilter, LowPassHasUnityDcGainAndRejectsHighFrequencies)
{
    BiquadFilter filter;
    filter.setup (BiquadFilter::lowPass, 150.0, 44100.0, 0.5);
    // Alpha is sin (omega) / (2 Q), so a Q of 0.5 makes the divisor 1 and the two values equal.
    EXPECT_DOUBLE_EQ (filter.alpha, filter.sinOmega);
    const double* c = filter.coefficients;
    // The gain at DC is the sum of the three feedforward coefficients over 1 plus the two feedback
    // ones, so equal sums mean a gain of 1.
    EXPECT_NEAR (c[0] + c[1] + c[2], 1.0 + c[3] + c[4], 1e-12);

    double y = 0.0;
    for (int i = 0; i < 20000; ++i)
        y = filter.processSample (1.0);
    EXPECT_NEAR (y, 1.0, 1e-9);

    filter.reset();
    double peak = 0.0;
    for (int i = 0; i < 4410; ++i)
    {
        y = filter.processSample (i % 2 == 0 ? 1.0 : -1.0); // Nyquist
        // The sudden start rings for a while; only what is left after it counts as the response.
        if (i > 2000)
            peak = std::max (peak, std::abs (y));
    }
    EXPECT_LT (peak, 1e-3);
}

TEST (BiquadFilter, TypesAtTheirCentreFrequency)
{
    // Steady-state gain at the corner/centre: HP -6 dB (Q 0.5), BP 0 dB, notch silent.
    struct Case
    {
        int32_t type;
        double expectedGain;
    };
    for (const auto& c :
         { Case { BiquadFilter::highPass, 0.5 }, Case { BiquadFilter::bandPass, 1.0 }, Case { BiquadFilter::notch, 0.0 } })
    {
        BiquadFilter filter;
        filter.setup (c.type, 1000.0, 48000.0, 0.5);
        double peak = 0.0;
        for (int i = 0; i < 48000; ++i)
        {
            const double y = filter.processSample (std::sin (2.0 * 3.141592653589793 * 1000.0 * i / 48000.0));
            // A cycle is 48 samples, so the second half of the run still holds about 500 settled
            // cycles to take the peak from.
            if (i > 24000)
                peak = std::max (peak, std::abs (y));
        }
        EXPECT_NEAR (peak, c.expectedGain, 2e-3) << c.type;
    }
}

TEST (BiquadFilter, ResetKeepsCoefficientsAndClearsState)
{
    BiquadFilter filter;
    filter.setup (BiquadFilter::lowPass, 150.0, 44100.0, 0.5);
    double before[5];
    std::copy (filter.coefficients, filter.coefficients + 5, before);
    for (int i = 0; i < 100; ++i)
        filter.processSample (0.7);
    filter.reset();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (filter.coefficients[i], before[i]);
    // With cleared history the output depends only on the new input.
    EXPECT_DOUBLE_EQ (filter.processSample (1.0), before[0] + guardDouble);
    EXPECT_DOUBLE_EQ (filter.lastOutput, before[0] + guardDouble);
}
} // namespace
