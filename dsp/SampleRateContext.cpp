/*
 * Derives each constant from one non-zero host rate, in dependency order: period and ratio first,
 * then the scales, then the glide coefficients built on them.
 */
#include "dsp/SampleRateContext.h"

#include <cmath>

void SampleRateContext::setSampleRate (double sr)
{
    sampleRate = sr;
    sampleRateF = (float) sr;

    samplePeriod = 1.0 / sr;
    samplePeriodF = (float) samplePeriod;
    halfSamplePeriod = 1.0 / (2.0 * sr);
    rateRatio = sr * 2.2675736961451248e-05;
    rateRatioF = (float) rateRatio;
    inverseRateRatio = samplePeriod * 44100.0;

    // 1 at 44.1 kHz and about 0.586 at 88.2 kHz; a coefficient of 0.5 converts exactly, to 1 -
    // 0.5^(44100 / sr).
    rateScale = (1.0 - std::pow (0.5, inverseRateRatio)) * 2.0;
    rateScaleF = (float) rateScale;

    exponentialRateScale = std::pow (2.0, inverseRateRatio) - 1.0;
    // Rounded through float but kept as double, so double arithmetic can use the single-precision
    // value.
    exponentialRateScaleRounded = (double) (float) exponentialRateScale;

    rateScaleCubed = rateScale * rateScale * rateScale;
    rateScaleCubedF = (float) rateScaleCubed;
    nyquist = sr * 0.5;

    smoothing = rateScale * 0.002;
    smoothingF = (float) smoothing;
    smoothing2 = rateScale * 0.002;
    smoothing2F = (float) smoothing2;
    fastSmoothingF = (float) (rateScale * 0.005);
    slowSmoothingF = (float) (rateScale * 0.0005);

    // Only the exact standard rates have fitted filter corrections; anything
    // else keeps the class of the last standard rate.
    static constexpr double classRates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    for (int32_t i = 0; i < 5; ++i)
    {
        // With no exact match rateClass is left unwritten: 0 in a fresh context.
        if (sr == classRates[i])
        {
            rateClass = i;
            break;
        }
    }
}
