/*
 * Scales each channel by 1 minus depth times an LFO shape, the right channel reading the shape at
 * an offset phase. The rate and spread setters store targets that process approaches sample by
 * sample, while depth is read once per block. Each shape value passes two smoothing stages before
 * it becomes a gain. Once neither channel is active, the phases and the smoothing stand still and
 * the output is zero until an input sample passes the wake threshold.
 */
#include "effects/TremoloEffect.h"

#include "effects/LfoSineTable.h"
#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace
{
using EngineUnits::guard;
using EngineUnits::guardDouble;
constexpr float twoPiF = 6.2831855f;
// About -94 dB relative to full scale, the same level at which process lets a channel fall asleep.
constexpr float wakeThreshold = 2e-5f;
} // namespace

TremoloEffect::TremoloEffect()
{
    shapeTable = LfoSineTable::get();
    rateHz = EngineUnits::effectRate (rate);
    setSampleRate (44100.0f);
}

void TremoloEffect::setSampleRate (float sampleRate)
{
    context.setSampleRate ((double) sampleRate);
    rateHz = EngineUnits::effectRate (rate);
    targetIncrement = increment = EngineUnits::phaseIncrement (rateHz, context.sampleRate);
    // Gives 5 for the triangle where setWaveform gives 1; shape only tests for 0, so both select
    // it.
    waveformCode = (int32_t) std::floor (waveform * 5.0 + 0.5);
    leftPhase = previousLeftPhase = 0.0f;
    smoothLeft1 = smoothRight1 = smoothLeft2 = smoothRight2 = 0.0f;
    targetOffset = stereoOffset = (float) (stereoSpread * 3.141592653589793);
    shapeSmoothing = (float) (context.rateScale * 0.01);
    peakDecay = 1.0 - context.rateScale * 0.0001;
}

void TremoloEffect::settle() noexcept
{
    increment = targetIncrement;
    stereoOffset = targetOffset;
    float right = leftPhase + stereoOffset;
    if (right > twoPiF)
        right -= twoPiF;
    // Both stages take the shape itself, so the next block does not ramp in from old gains.
    smoothLeft1 = smoothLeft2 = std::max (shape (leftPhase), 0.0f);
    smoothRight1 = smoothRight2 = std::max (shape (right), 0.0f);
}

void TremoloEffect::setRate (float x)
{
    rate = ((double) x + 1.0) * 0.5;
    rateHz = EngineUnits::effectRate (rate);
    targetIncrement = EngineUnits::phaseIncrement (rateHz, context.sampleRate);
}

void TremoloEffect::setDepth (float x) { depth = x; }

void TremoloEffect::setWaveform (bool triangle)
{
    waveform = triangle ? 1.0 : 0.0;
    waveformCode = triangle ? 1 : 0;
}

void TremoloEffect::setStereoSpread (float x)
{
    stereoSpread = x;
    targetOffset = (float) (stereoSpread * 3.141592653589793);
}

float TremoloEffect::shape (float phi) const noexcept
{
    // "Sinus" (code 0) reads the sine table; "Triangle" rises linearly from
    // 0 at phase 0 to 1 at pi and falls back to 0 at 2 pi.
    if (waveformCode == 0)
        return LfoSineTable::at (shapeTable, phi);
    return phi < 3.1415927f ? ((phi - 1.5707964f) * 0.63661975f + 1.0f) * 0.5f + guard
                            : ((1.5707964f - phi + 3.1415927f) * 0.63661975f + 1.0f) * 0.5f + guard;
}

void TremoloEffect::process (float* left, float* right, int32_t count)
{
    const float g = context.smoothingF;
    const auto depthF = (float) depth;
    const float c = shapeSmoothing;
    const double d = peakDecay + guardDouble;

    for (int32_t n = 0; n < count; ++n)
    {
        increment = Smoothing::approach (increment, targetIncrement, g);
        stereoOffset = Smoothing::approach (stereoOffset, targetOffset, g);

        const float inL = left[n];
        const float inR = right[n];
        if (std::abs (inL) > wakeThreshold)
            leftActive = 1;
        if (std::abs (inR) > wakeThreshold)
            rightActive = 1;

        float outL = 0.0f, outR = 0.0f;
        // One active side keeps both running, so the two channels stay on a common LFO.
        if (leftActive || rightActive)
        {
            leftPhase += increment;
            if (leftPhase > twoPiF)
                leftPhase -= twoPiF;
            // With an offset of up to pi the sum stays near 3 pi at most, so one subtraction
            // brings it back into the cycle: a left phase of 4.0 plus pi is 7.14, which wraps to
            // 0.86.
            const float t = previousLeftPhase + increment;
            rightPhase = t + stereoOffset;
            if (rightPhase > twoPiF)
                rightPhase -= twoPiF;
            else if (rightPhase < 0.0f)
                rightPhase += twoPiF;
            previousLeftPhase = leftPhase;

            // Rounding near the ends of the cycle can put the shape just below 0, which would lift
            // the gain above 1.
            const float shapeL = std::max (shape (leftPhase), 0.0f);
            const float shapeR = std::max (shape (rightPhase), 0.0f);
            smoothLeft1 = Smoothing::approach (smoothLeft1, shapeL, c);
            smoothLeft2 = Smoothing::approach (smoothLeft2, smoothLeft1, c);
            smoothRight1 = Smoothing::approach (smoothRight1, shapeR, c);
            smoothRight2 = Smoothing::approach (smoothRight2, smoothRight1, c);
            outL = (1.0f - depthF * smoothLeft2) * inL;
            outR = (1.0f - depthF * smoothRight2) * inR;
        }
        left[n] = outL;
        right[n] = outR;

        // The gate follows a decaying peak of the output, so short gaps in the sound do not stop
        // the LFO. At a decay of 0.9999 a peak of 1 takes about 108000 samples to fall below 2e-5.
        leftPeak *= d;
        if ((double) outL > leftPeak)
            leftPeak = outL;
        if (leftPeak < 2e-5)
            leftActive = 0;
        rightPeak *= d;
        if ((double) outR > rightPeak)
            rightPeak = outR;
        if (rightPeak < 2e-5)
            rightActive = 0;
    }
}
