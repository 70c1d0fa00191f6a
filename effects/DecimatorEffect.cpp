/*
 * Reduces the rate and resolution of stereo audio in place. The control setters turn their values
 * into factors that process reads. For each sample, process counts down to the next hold, filters
 * the recent input at that instant, applies gain and quantize, and queues the jump from the old
 * held value as a step that later samples play out. Countdown, history, held values and running
 * steps carry over between calls, so block boundaries leave no seam.
 */
#include "effects/DecimatorEffect.h"
#include "dsp/EngineUnits.h"

#include "effects/DecimatorTables.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using EngineUnits::guardDouble;

DecimatorEffect::DecimatorEffect()
{
    DecimatorTables::buildInBackground();
    std::fill (std::begin (stepPositions), std::end (stepPositions), (double) DecimatorTables::stepIdlePosition);
    setSampleRate (44100.0f);
}

void DecimatorEffect::setSampleRate (float sampleRate)
{
    context.setSampleRate ((double) sampleRate);
    for (auto& pair : inputHistory)
        pair[0] = pair[1] = 0.0;
    for (auto& pair : stepRing)
        pair[0] = pair[1] = 0.0;
    std::fill (std::begin (stepPositions), std::end (stepPositions), (double) DecimatorTables::stepIdlePosition);
    // Runs after the context has its new rate, because the hold ratio is derived from
    // inverseRateRatio.
    setFrequency (frequency);
}

void DecimatorEffect::clear()
{
    setSampleRate ((float) context.sampleRate);
    heldLeft = heldRight = 0.0;
}

double DecimatorEffect::mapFrequency (double x)
{
    // Evaluated by Horner's rule: x = 0.5 gives about 0.177, and x = 1 lands just above 1, which
    // the min below trims.
    const double p = ((((1.6276041269302368 * x - 3.2552082538604736) * x + 3.5807292461395264) * x - 1.4322916269302368) * x
                      + 0.4791666567325592)
                         * x
                     + 2.704651904152642e-16;
    // Written as a negated comparison so that NaN also ends up at the lower limit.
    if (! (p >= 0.001))
        return 0.001;
    return std::min (p, 1.0);
}

void DecimatorEffect::setFrequency (double x)
{
    frequency = x;
    // Below 44.1 kHz the held rate would exceed the host rate: hold every sample then.
    const double r = std::min (mapFrequency (x) * context.inverseRateRatio, 1.0);
    holdRatio = r;
    holdLength = 1.0 / r + guardDouble;
    // With anti-aliasing a step is read more slowly: at r = 0.25 it advances 32 points per sample
    // instead of 128, so it lasts four times as long.
    stepAdvance = antiAliasing ? r * DecimatorTables::stepPointsPerSample : (double) DecimatorTables::stepPointsPerSample;
}

void DecimatorEffect::setAntiAliasing (bool on)
{
    antiAliasing = on;
    setFrequency (frequency);
}

void DecimatorEffect::setPreamp (float x) { inputGain = (double) (float) std::pow (10.0, (double) x * 2.4); }

void DecimatorEffect::setQuantize (float x)
{
    const float n = std::floor (16.0f * x + 0.5f) + 1.0f;
    quantizeLevels = (double) (std::exp2 (n) - 1.0f);
}

double DecimatorEffect::quantize (double v) const noexcept
{
    const double q = quantizeLevels;
    if (q > 65536.0)
        return v;
    // A single level yields only 0 or 1: with no dither, 0.5 and above gives 1 and anything lower
    // gives 0.
    if (q == 1.0)
        return std::clamp (std::trunc (0.25 * (double) ditherValue + v + 0.5), 0.0, 1.0);
    const double h = q * 0.5 + guardDouble;
    // With q = 3 and no dither, h is 1.5, so v = 0.5 truncates 1.25 to 1 and returns about 0.667;
    // v = 1 reaches level 2, or 1.333, hence the clamp.
    const double level = std::trunc (((double) ditherValue * (1.0 / (2.0 * q) + guardDouble) + v) * h + 0.5);
    return std::clamp (level * (1.0 / h + guardDouble), -1.0, 1.0);
}

void DecimatorEffect::process (float* left, float* right, int32_t count)
{
    // The shared tables are collected on first use, not at load.
    if (sincTable == nullptr)
    {
        const auto& tables = DecimatorTables::get();
        sincTable = tables.sincTable.data();
        holdStep = tables.holdStep.data();
    }

    constexpr double idle = DecimatorTables::stepIdlePosition;
    const double advance = stepAdvance;
    const double lastLive = idle - advance;

    for (int32_t n = 0; n < count; ++n)
    {
        ditherValue = (float) dither.next() * 4.656612873077393e-10f;

        bool hold = false;
        double frac = 0.0;
        // A holdLength of 2.5 from a zero countdown holds at samples 0, 2 and 5: keeping the
        // remainder preserves the average spacing. frac is how far the countdown has passed zero.
        holdCountdown -= 1.0;
        if (holdCountdown < 0.0)
        {
            hold = true;
            frac = -holdCountdown;
            holdCountdown += holdLength;
        }

        inputHistory[historyIndex][0] = inputHistory[historyIndex + historyLength][0] = (double) left[n];
        inputHistory[historyIndex][1] = inputHistory[historyIndex + historyLength][1] = (double) right[n];

        if (hold)
        {
            if (frac >= 1.0)
                frac -= 1.0;
            // At most one hold per sample, so the fraction stays inside [0, 1).
            frac = frac >= 0.0 ? std::min (frac, 0.99999999) : 0.0;
            const double* sinc = sincTable + (int32_t) (frac * DecimatorTables::sincPointsPerCrossing);
            double v[2] = { 0.0, 0.0 };
            for (int32_t k = 0; k < historyLength; ++k)
            {
                const double w = sinc[k * DecimatorTables::sincPointsPerCrossing];
                v[0] += w * inputHistory[historyIndex + k][0] + guardDouble;
                v[1] += w * inputHistory[historyIndex + k][1] + guardDouble;
            }
            const double newLeft = quantize (v[0] * inputGain);
            const double newRight = quantize (v[1] * inputGain);
            // The step table rises from -1 to 0, so a jump from 0.2 to 0.5 stores 0.3 and starts
            // at 0.5 - 0.3 = 0.2. The difference must be taken before the held values are
            // replaced.
            stepRing[stepIndex][0] = newLeft - heldLeft;
            stepRing[stepIndex][1] = newRight - heldRight;
            heldLeft = newLeft;
            heldRight = newRight;
            stepPositions[stepIndex] = frac * advance;
            stepIndex = (stepIndex + 1) % stepSlots;
        }

        double outL = heldLeft, outR = heldRight;
        for (int32_t s = 0; s < stepSlots; ++s)
        {
            double& position = stepPositions[s];
            const auto p = (int32_t) position;
            const double t = holdStep[p] + (holdStep[p + 1] - holdStep[p]) * (position - (double) p) + guardDouble;
            outL += stepRing[s][0] * t;
            outR += stepRing[s][1] * t;
            // Parks a finished step before its position could pass idle, which keeps the reads at
            // p and p + 1 bounded.
            position = position >= lastLive ? idle : position + advance;
        }
        left[n] = (float) outL;
        right[n] = (float) outR;

        historyIndex = (historyIndex + 1) % historyLength;
    }
}
