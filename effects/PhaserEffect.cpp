/*
 * Sweeps a pair of second-order all-passes per channel with triangle LFOs and adds their output to
 * the high-passed input, which cuts notches where the two are out of phase. Most setters write a
 * target; process moves the current values towards the targets once per sample, then runs
 * processChannel on each channel that is awake. The settings are stored too, because setSampleRate
 * replays them to renew what depends on the rate. A sleeping channel passes its input through
 * unchanged until a sample exceeds the wake threshold.
 */
#include "effects/PhaserEffect.h"

#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
using EngineUnits::guard;
using EngineUnits::guardDouble;
using EngineUnits::pi;
using EngineUnits::twoPi;
using EngineUnits::wakeThreshold;
using EngineUnits::wakeThresholdDouble;
constexpr int32_t sweepSize = 16384;

// Exponential sweep curve from 0 to 1, shared by every instance.
const double* sweepCurve()
{
    struct Table
    {
        double values[sweepSize];
        Table()
        {
            // Spans three octaves, scaled to run from 0 to just under 1. Halfway, i = 8192 gives
            // about 0.261, so the sweep spends longer at the low end.
            for (int32_t i = 0; i < sweepSize; ++i)
                values[i] = (std::pow (2.0, 3.0 * i / (double) sweepSize) - 1.0) / 7.0 + guardDouble;
        }
    };
    static const Table table;
    return table.values;
}

// Rises from 0 at phase 0 to 1 at pi and falls back to 0 at 2 pi. Callers wrap the phase first:
// beyond that range the result goes negative.
double triangle (double phase)
{
    return phase < pi ? ((phase - pi * 0.5) * (2.0 / pi) + 1.0) * 0.5 + guardDouble
                      : ((pi * 0.5 - phase + pi) * (2.0 / pi) + 1.0) * 0.5 + guardDouble;
}

double onePoleHighPass (double* state, double x, double gain, double pole)
{
    // Uses the previous input and output, so both are overwritten only afterwards. The callers'
    // gain of (1 + pole) / 2 gives unity at half the sample rate.
    const double h = (x - state[0]) * gain + pole * state[1] + guardDouble;
    state[0] = x;
    state[1] = h;
    return h;
}
} // namespace

PhaserEffect::PhaserEffect()
{
    sweepTable = sweepCurve();
    target[levelValue] = current[levelValue] = 1.0f;
    setSampleRate (44100.0f);
    // The setters only fill the targets; copying them here keeps the first block from gliding up
    // from zero.
    for (int32_t i = 0; i < smoothedCount; ++i)
        current[i] = target[i];
}

void PhaserEffect::setSampleRate (float sampleRate)
{
    context.setSampleRate ((double) sampleRate);
    // Sweep-range corrections for the standard rates; other rates keep the last one.
    static constexpr double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    static constexpr double factors[] = { 1.0, 1.034, 1.0625, 1.0681, 1.1363 };
    for (int32_t i = 0; i < 5; ++i)
        if (context.sampleRate == rates[i])
            rateFactor = factors[i];

    for (auto& ch : channels)
    {
        std::fill (std::begin (ch.phase), std::end (ch.phase), 0.0);
        std::fill (std::begin (ch.shiftedPhase), std::end (ch.shiftedPhase), 0.0);
    }
    setSweepDepth (sweepDepth);
    setSweepOffset (sweepOffset);
    setSecondDepth (secondDepth);
    // The increments divide by the sample rate, so without this replay the LFOs would run at the
    // wrong speed after a rate change.
    setRate (rateSetting);
    setSecondRate (secondRateSetting);
    setFeedback (feedbackSetting);
    setStereo (stereoSetting);
    sweepSmoothing = 0.01 * context.rateScale;
    envelopeDecay = 1.0 - 0.0001 * context.rateScale;

    lowPole = std::exp (-twoPi * 50.0 / context.sampleRate) + guardDouble;
    lowGain = (lowPole + 1.0) * 0.5 + guardDouble;
    highPole = std::exp (-twoPi * 5000.0 / context.sampleRate) + guardDouble;
    highGain = (highPole + 1.0) * 0.5 + guardDouble;
    clear();
}

void PhaserEffect::clear()
{
    // Phases, sweep, envelope and the active flag are left alone, so the LFOs carry on from where
    // they stood.
    for (auto& ch : channels)
    {
        std::fill (std::begin (ch.lowHighPass), std::end (ch.lowHighPass), 0.0);
        std::fill (std::begin (ch.highHighPass), std::end (ch.highHighPass), 0.0);
        ch.a = Section {};
        ch.b = Section {};
        ch.lastOutput = 0.0f;
    }
}

void PhaserEffect::setRate (double x)
{
    rateSetting = x;
    rateHz[0] = EngineUnits::effectRate (x);
    increment[0] = twoPi * rateHz[0] / context.sampleRate + guardDouble;
}

void PhaserEffect::setSecondRate (double x)
{
    secondRateSetting = x;
    rateHz[1] = EngineUnits::effectRate (x);
    increment[1] = twoPi * rateHz[1] / context.sampleRate + guardDouble;
}

void PhaserEffect::setSweepDepth (double x)
{
    sweepDepth = x;
    target[depthValue] = (float) x;
}
void PhaserEffect::setSweepOffset (double x)
{
    sweepOffset = x;
    target[offsetValue] = (float) x;
}
void PhaserEffect::setSecondDepth (double x)
{
    secondDepth = x;
    target[secondDepthValue] = (float) x;
}
void PhaserEffect::setOutputLevel (float x) { target[levelValue] = x; }

void PhaserEffect::setFeedback (double x)
{
    feedbackSetting = x;
    // Feedback has no smoothed value: a change acts from the next sample. A setting of 1 gives
    // 0.95.
    feedbackAmount = 0.95 * x;
}

void PhaserEffect::setStereo (double x)
{
    stereoSetting = x;
    target[stereoValue] = (float) (x * pi);
}

double PhaserEffect::sweepTargetOf (const double lfo[2]) const noexcept
{
    // With depth 0.792, offset 0.048 and no second depth, the sweep spans 0.048 to 0.84; larger
    // sums are held at 1.
    return std::clamp ((double) current[depthValue] * lfo[0] + (double) current[secondDepthValue] * lfo[1]
                           + (double) current[offsetValue],
                       0.0, 1.0);
}

void PhaserEffect::settle() noexcept
{
    // Comes first because the stereo offset and sweepTargetOf below read the current values. The
    // phases do not advance.
    std::copy (std::begin (target), std::end (target), std::begin (current));
    for (int32_t c = 0; c < 2; ++c)
    {
        // The right channel reads its LFOs at the stereo offset.
        auto& ch = channels[c];
        double lfo[2];
        for (int32_t i = 0; i < 2; ++i)
        {
            double p = ch.phase[i] + (c == 1 ? (double) current[stereoValue] : 0.0);
            if (p > twoPi)
                p -= twoPi;
            lfo[i] = triangle (p);
        }
        ch.sweep = sweepTargetOf (lfo);
    }
}

void PhaserEffect::processChannel (Channel& ch, float& sample, bool isRight) noexcept
{
    double lfo[2];
    for (int32_t i = 0; i < 2; ++i)
    {
        // Reached only while the channel is active, so a sleeping channel's LFOs stand still.
        ch.phase[i] += increment[i];
        if (! isRight)
        {
            if (ch.phase[i] > twoPi)
                ch.phase[i] -= twoPi;
            lfo[i] = triangle (ch.phase[i]);
        }
        else
        {
            double p = ch.phase[i] + (double) current[stereoValue];
            if (p > twoPi)
            {
                p -= twoPi;
                // The base wraps when the shifted phase does, so it can go negative: offset pi and
                // base 1.1 pi give p = 0.1 pi and base -0.9 pi. If the offset then falls to 0, p
                // is -0.9 pi and the test below lifts it to 1.1 pi.
                ch.phase[i] -= twoPi;
            }
            if (p < 0.0)
                p += twoPi;
            ch.shiftedPhase[i] = p;
            lfo[i] = triangle (p);
        }
    }

    const double h = onePoleHighPass (ch.lowHighPass, (double) sample, lowGain, lowPole);
    const double b = onePoleHighPass (ch.highHighPass, h, highGain, highPole);

    ch.sweep = Smoothing::approach (ch.sweep, sweepTargetOf (lfo), sweepSmoothing);
    const double s = ch.sweep;
    // The clamp keeps the index inside the table. A sweep of 0 gives 44.3 Hz, 0.5 about 205 Hz and
    // 1 about 660 Hz, before the rate factor.
    const double f = (sweepTable[(int32_t) (std::clamp (s, 0.0, 1.0) * (sweepSize - 1))] * 615.7 + 44.3) * rateFactor;

    const double theta = twoPi * f * context.halfSamplePeriod;
    const double cosTheta = std::cos (theta);
    const double rA = std::exp (-16.0 * pi * f / (2.0 * context.sampleRate)) + guardDouble;
    const double rB = std::exp (-theta) + guardDouble;
    // A pole pair of radius r at angle theta gives a1 = -2 r cos (theta) and a2 = r * r.
    const auto a1A = (float) (-2.0 * rA * cosTheta + guardDouble), a2A = (float) (rA * rA + guardDouble);
    const auto a1B = (float) (-2.0 * rB * cosTheta + guardDouble), a2B = (float) (rB * rB + guardDouble);

    auto allPass = [] (Section& sec, float a1, float a2, float x) {
        // The same a1 and a2 appear in mirrored order on the input side, so the gain is one at
        // every frequency and only the phase turns.
        const float y = a2 * x + a1 * sec.x1 + sec.x2 - a1 * sec.y1 - a2 * sec.y2 + guard;
        sec.x2 = sec.x1;
        sec.x1 = x;
        sec.y2 = sec.y1;
        sec.y1 = y;
        return y;
    };

    // Two passes per sample: the pair runs at twice the rate.
    const auto hf = (float) h;
    // This pass only advances the sections' states; its result is dropped. Feedback enters in the
    // second pass alone.
    allPass (ch.b, a1B, a2B, allPass (ch.a, a1A, a2A, hf));
    const auto u = (float) (h + feedbackAmount * (double) ch.lastOutput);
    const float y = allPass (ch.b, a1B, a2B, allPass (ch.a, a1A, a2A, u));
    ch.lastOutput = y;

    // Fades as the sweep rises and vanishes without feedback: at amount 0.95 and s = 0.5 the
    // factor on b is 0.95 * 0.25 * 7, about 1.66.
    const double bite = feedbackAmount * b * (1.0 - s) * (1.0 - s) * 7.0 + guardDouble;
    const double out = ((double) y + h + bite) * 0.75 * ((double) current[levelValue] + guardDouble);
    sample = (float) out;

    // A peak follower on the output, not the input, so the feedback tail can ring out before the
    // channel sleeps.
    ch.envelope *= envelopeDecay + guardDouble;
    if (std::abs (out) > ch.envelope)
        ch.envelope = std::abs (out);
    if (ch.envelope < wakeThresholdDouble)
        ch.active = false;
}

void PhaserEffect::process (float* left, float* right, int32_t count)
{
    const float fs = context.fastSmoothingF;
    for (int32_t n = 0; n < count; ++n)
    {
        // Relies on stereoValue being the last entry of the enum: the ones before it glide, while
        // the stereo offset moves by approach.
        for (int32_t i = 0; i < stereoValue; ++i)
            current[i] = Smoothing::glide (current[i], target[i], fs);
        current[stereoValue] = Smoothing::approach (current[stereoValue], target[stereoValue], fs);

        float* samples[2] = { left + n, right + n };
        for (int32_t c = 0; c < 2; ++c)
        {
            auto& ch = channels[c];
            if (std::abs (*samples[c]) > wakeThreshold)
                ch.active = true;
            if (ch.active)
                processChannel (ch, *samples[c], c == 1);
        }
    }
}
