/*
 * Produces a stereo modulated delay with two voices, each reading both channel lines at positions
 * swept by its own LFOs. An input sample is filtered, joined by feedback from the first voice and
 * written to its line; the voices are then read, mixed and passed through the strip EQ. Setters
 * store the raw setting and a target, and process() glides the current values towards the targets
 * while the tail is active, or copies them when it is idle. A rate change goes through
 * setSampleRate(), which derives the rate-dependent values again from the stored settings.
 */
#include "effects/ModulatedDelayEffect.h"

#include "effects/FractionalDelayKernel.h"
#include "effects/LfoSineTable.h"
#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace
{
using EngineUnits::guard;
using EngineUnits::guardDouble;
constexpr float twoPiF = 6.2831855f;
constexpr float piF = 3.1415927f;
using EngineUnits::twoPi;
// The floor decides the ring length up to 200 kHz, where 30 ms reaches 6000 samples.
constexpr int32_t minimumRing = 6000;

using Lanes = float __attribute__ ((vector_size (16)));

// The LFO's triangle at a phase of 0..2 pi, kept at 0 or above: of one phase,
// or of the four phases as the lanes of one vector, each lane as alone.
template <typename Value>
inline Value triangle (Value phase) noexcept
{
    constexpr float halfPi = 1.5707964f;
    constexpr float twoOverPi = 0.63661975f;
    // Rises from 0 at phase 0 to 1 at pi, then falls back to 0 at 2 pi. Both slopes are computed
    // and one is selected, because vector lanes can't branch separately.
    const Value rising = ((phase - halfPi) * twoOverPi + 1.0f) * 0.5f + guard;
    const Value falling = ((halfPi - phase + piF) * twoOverPi + 1.0f) * 0.5f + guard;
    const Value v = phase < piF ? rising : falling;
    return v < 0.0f ? Value {} : v;
}
} // namespace

ModulatedDelayEffect::ModulatedDelayEffect() { initialise(); }

ModulatedDelayEffect::ModulatedDelayEffect (const ReturnStripEqTables& eqTables) : stripEq (eqTables) { initialise(); }

// Fetching the shared sine table and kernel here has them built during construction rather than in
// the first process() call.
void ModulatedDelayEffect::initialise()
{
    lfoSineTable = LfoSineTable::get();
    FractionalDelayKernel::get();
    context.setSampleRate (44100.0);
    setSampleRate (44100.0f);
}

// The context must take the new rate first, since the ring length, LFO increments and filter
// coefficients below are computed from it. LFO phases and their smoothers restart at 0.
void ModulatedDelayEffect::setSampleRate (float sampleRate)
{
    context.setSampleRate ((double) sampleRate);
    maxDelay = (int32_t) (0.03 * context.sampleRate);

    // The ring grows with the rate so the longest delay stays inside the stored history.
    const int32_t ring = std::max (minimumRing, maxDelay);
    if (ring != ringLength)
    {
        ringLength = ring;
        for (auto* line : { &leftLine, &rightLine })
            line->allocate ((size_t) (2 * ringLength));
    }

    updateTargets();
    firstLeftPhase = secondLeftPhase = firstRightBase = secondRightBase = 0.0f;
    firstRightPhase = secondRightPhase = 0.0f;

    lfoSmoothing = (float) (0.01 * context.rateScale);
    std::fill (std::begin (lfoStage1), std::end (lfoStage1), 0.0f);
    std::fill (std::begin (lfoStage2), std::end (lfoStage2), 0.0f);

    clear();

    // The high-pass keeps its set cutoff (the inserts always use 33 Hz).
    updateHighPassCoefficients();
    inputLeft = InputFilter {};
    inputRight = InputFilter {};
    lowShelfCoefficient = std::exp (-twoPi * 88.5 / context.sampleRate);
    lowPassCoefficient = std::exp (-twoPi * 6000.0 / context.sampleRate);

    // Feedback keeps its current value; process() then glides it to the target, or copies it if
    // the tail is idle.
    for (int32_t i = 0; i < smoothedCount; ++i)
        if (i != feedbackValue)
            current[i] = target[i];

    tail.setRateScale (context.rateScale);
    stripEq.setSampleRate (context.sampleRate);
}

// Silences the sound held in lines, taps and filters, but leaves LFO phases, settings and their
// glides alone.
void ModulatedDelayEffect::clear()
{
    // zeroRing() is given the old write position, so the reset of writeIndex has to come after it.
    for (auto* line : { &leftLine, &rightLine })
        line->zeroRing ((size_t) writeIndex);
    writeIndex = 0;
    std::fill (std::begin (taps), std::end (taps), 0.0f);
    // The input filters would otherwise ring out what they last heard.
    inputLeft = InputFilter {};
    inputRight = InputFilter {};
    stripEq.clear();
}

void ModulatedDelayEffect::settle() noexcept
{
    std::copy (std::begin (target), std::end (target), std::begin (current));
    stripEq.rest();
}

void ModulatedDelayEffect::updateTargets()
{
    setFirstLfoRate ((float) firstRateSetting);
    setSecondLfoRate ((float) secondRateSetting);
    setFirstDepth (firstDepth);
    setFirstOffset (firstOffset);
    setSecondDepth (secondDepth);
    setSecondOffset (secondOffset);
    setFirstLevel (firstLevel);
    setSecondLevel (secondLevel);
    // Written directly because the stereo setters would also realign the right phases at a value
    // of 0.
    target[firstStereoValue] = (float) (firstStereo * 3.141592653589793);
    target[secondStereoValue] = (float) (secondStereo * 3.141592653589793);
    setWaveform (waveformSetting);
    target[feedbackValue] = feedbackAmount * feedbackSign;
}

void ModulatedDelayEffect::updateHighPassCoefficients()
{
    highPassPole = std::exp (-twoPi * (double) highPassFrequency / context.sampleRate) + guardDouble;
    // This gain gives the high-pass unity response at the top of the band, whatever the pole.
    highPassGain = (highPassPole + 1.0) * 0.5 + guardDouble;
}

void ModulatedDelayEffect::setFirstLfoRate (float x)
{
    firstRateSetting = x;
    firstRateHz = EngineUnits::effectRate (x);
    target[firstIncrement] = EngineUnits::phaseIncrement (firstRateHz, context.sampleRate);
}

void ModulatedDelayEffect::setSecondLfoRate (float x)
{
    secondRateSetting = x;
    secondRateHz = EngineUnits::effectRate (x);
    target[secondIncrement] = EngineUnits::phaseIncrement (secondRateHz, context.sampleRate);
}

// Maps 0..1 to 1..800 Hz and empties the high-pass state of both channels, leaving their shelf and
// low-pass state.
void ModulatedDelayEffect::setHighPass (float x)
{
    highPassFrequency = 799.0f * x + 1.0f;
    updateHighPassCoefficients();
    inputLeft.previousInput = inputLeft.highPass = 0.0;
    inputRight.previousInput = inputRight.highPass = 0.0;
}

void ModulatedDelayEffect::setFirstDepth (double x)
{
    firstDepth = x;
    target[firstDepthValue] = (float) x;
}
void ModulatedDelayEffect::setFirstOffset (double x)
{
    firstOffset = x;
    target[firstOffsetValue] = (float) x;
}
void ModulatedDelayEffect::setSecondDepth (double x)
{
    secondDepth = x;
    target[secondDepthValue] = (float) x;
}
void ModulatedDelayEffect::setSecondOffset (double x)
{
    secondOffset = x;
    target[secondOffsetValue] = (float) x;
}
void ModulatedDelayEffect::setFirstLevel (double x)
{
    firstLevel = x;
    target[firstLevelValue] = (float) x;
}
void ModulatedDelayEffect::setSecondLevel (double x)
{
    secondLevel = x;
    target[secondLevelValue] = (float) x;
}

void ModulatedDelayEffect::setWaveform (double x)
{
    waveformSetting = x;
    // Rounds 0..1 to a whole number 0..5. Settings below 0.1 give 0, the triangle; other numbers
    // read the sine table.
    waveform = (int32_t) std::floor (5.0 * x + 0.5);
}

// The setting is a share of half a cycle, so 1 puts the right LFO pi ahead of the left. At 0 the
// right bases are copied from the left phases, so the channels run in step; this realigns both
// voices, not just the one being set.
void ModulatedDelayEffect::setFirstStereo (double x)
{
    if (x == 0.0)
        alignRightPhases();
    firstStereo = x;
    target[firstStereoValue] = (float) (x * 3.141592653589793);
}

void ModulatedDelayEffect::setSecondStereo (double x)
{
    if (x == 0.0)
        alignRightPhases();
    secondStereo = x;
    target[secondStereoValue] = (float) (x * 3.141592653589793);
}

void ModulatedDelayEffect::alignRightPhases()
{
    firstRightBase = firstLeftPhase;
    secondRightBase = secondLeftPhase;
}

void ModulatedDelayEffect::setFeedback (double x, float sign)
{
    feedbackSetting = x;
    // For settings up to 1 the factor 0.95 keeps the feedback gain below 1, so echoes die away.
    // The sign sets their polarity.
    feedbackAmount = (float) (0.95 * x);
    feedbackSign = sign;
    target[feedbackValue] = feedbackAmount * feedbackSign;
}

void ModulatedDelayEffect::setLfoLinked (bool linked) { lfoLinked = linked ? 1 : 0; }

// The order is first left, second left, first right, second right, as in the LFO smoother arrays.
void ModulatedDelayEffect::getPhases (float phases[4]) const noexcept
{
    phases[0] = firstLeftPhase;
    phases[1] = secondLeftPhase;
    phases[2] = firstRightPhase;
    phases[3] = secondRightPhase;
}

float ModulatedDelayEffect::lfoValue (float phase) const noexcept
{
    if (waveform == 0)
        return triangle (phase);
    const float v = LfoSineTable::at (lfoSineTable, phase);
    return v < 0.0f ? 0.0f : v;
}

// Shapes what enters the delay line: a high-pass, a low cut around 88.5 Hz and a low-pass at 6
// kHz. Feedback is added after this, so repeats are not filtered again.
double ModulatedDelayEffect::condition (InputFilter& f, double x) const noexcept
{
    const double h = (x - f.previousInput) * highPassGain + highPassPole * f.highPass + guardDouble;
    f.previousInput = x;
    f.highPass = h;
    // The new sample takes the place of the current value and the stored state that of the target,
    // the reverse of the settings' glides. The coefficient is the share of old state kept, so the
    // order matters.
    const double l = Smoothing::glide (h, f.lowShelf, lowShelfCoefficient);
    f.lowShelf = l;
    // Well below 88.5 Hz l is nearly h, which leaves -0.24 h, about 12 dB down and inverted; well
    // above it l fades and h passes almost unchanged.
    const double u = h - 1.24 * l;
    const double m = Smoothing::glide (u, f.lowPass, lowPassCoefficient);
    f.lowPass = m;
    return m;
}

// The four LFOs (each delay voice's left and right) one sample on: the right
// ones at their stereo offsets from running bases, the second following the
// first where linked; each value smoothed twice into lfoStage2.
inline __attribute__ ((always_inline)) void ModulatedDelayEffect::stepLfos() noexcept
{
    firstLeftPhase += current[firstIncrement];
    if (firstLeftPhase > twoPiF)
        firstLeftPhase -= twoPiF;
    secondLeftPhase += current[secondIncrement];
    if (secondLeftPhase > twoPiF)
        secondLeftPhase -= twoPiF;
    if (lfoLinked)
        secondLeftPhase = firstLeftPhase;

    firstRightBase += current[firstIncrement];
    secondRightBase += current[secondIncrement];
    if (lfoLinked)
        secondRightBase = firstRightBase;

    // The base wraps when base plus offset passes 2 pi, so it can itself be negative. With base 4
    // and offset pi the sum is 7.14, the base becomes -2.28 and the phase 0.86. If the offset then
    // drops to 0, the phase is -2.28, which the loop below lifts to 4.
    firstRightPhase = firstRightBase + current[firstStereoValue];
    if (firstRightPhase > twoPiF)
        firstRightBase -= twoPiF;
    secondRightPhase = secondRightBase + current[secondStereoValue];
    if (secondRightPhase > twoPiF)
        secondRightBase -= twoPiF;
    for (float* p : { &firstRightPhase, &secondRightPhase })
    {
        if (*p > twoPiF)
            *p -= twoPiF;
        else if (*p < 0.0f)
            *p += twoPiF;
    }

    float values[4];
    if (waveform == 0)
    {
        const Lanes v = triangle (Lanes { firstLeftPhase, secondLeftPhase, firstRightPhase, secondRightPhase });
        std::memcpy (values, &v, sizeof (values));
    }
    else
    {
        values[0] = lfoValue (firstLeftPhase);
        values[1] = lfoValue (secondLeftPhase);
        values[2] = lfoValue (firstRightPhase);
        values[3] = lfoValue (secondRightPhase);
    }
    for (int32_t i = 0; i < 4; ++i)
    {
        // Two smoothers in series round off the triangle's corners and soften jumps when the
        // waveform or stereo offset changes.
        lfoStage1[i] = Smoothing::glide (lfoStage1[i], values[i], lfoSmoothing);
        lfoStage2[i] = Smoothing::glide (lfoStage2[i], lfoStage1[i], lfoSmoothing);
    }
}

void ModulatedDelayEffect::process (float* left, float* right, int32_t count)
{
    if (count <= 0)
        return;

    const auto& kernel = FractionalDelayKernel::get();
    const float smoothingF = context.fastSmoothingF;
    // Depth and offset each cover half of the usable delay, so at 1 each they reach it in full. At
    // 44.1 kHz maxDelay is 1323 and the scale 645.5 samples.
    const float delayScale = 0.5f * (float) (maxDelay - FractionalDelayKernel::taps);
    // The kernel's latency is a count of samples; the sweep is laid out for
    // 44.1 kHz, so at another rate the delay makes up the difference in time.
    const auto latencyShift = (float) (FractionalDelayKernel::latency * (context.sampleRate / 44100.0 - 1.0));
    // At this limit the 32-sample window starts at writeIndex + 1, the oldest sample held. A
    // longer delay would reach the slot just overwritten.
    const float maxReadDelay = (float) (ringLength - FractionalDelayKernel::taps);
    const float ringF = (float) ringLength;

    // The loop writes through raw pointers, so the lines are told beforehand how many samples are
    // coming.
    for (auto* line : { &leftLine, &rightLine })
        line->noteRingWrites ((size_t) count);
    float* const ll = leftLine.data();
    float* const rl = rightLine.data();

    auto readLine = [&] (const float* line, float lfo, float depth, float offset) {
        // With depth 0.5 and offset 0.25 at 44.1 kHz the delay sweeps from about 161 to 484
        // samples, before the kernel's own latency of 16.
        float d = (lfo * depth + offset) * delayScale + latencyShift;
        // The comparison is written so that a NaN delay also becomes 0 and can't yield a wild
        // index.
        d = d > 0.0f ? std::min (d, maxReadDelay) : 0.0f;
        const float pos = (float) writeIndex + ringF - d;
        const auto index = (int32_t) pos;
        const auto phase = std::min ((int32_t) ((pos - (float) index) * 512.0f), 511);
        return kernel.read (line, index, phase);
    };

    for (int32_t n = 0; n < count; ++n)
    {
        // The settings glide while sound passes; after silence they take
        // their values at once. Each lane rounds as the value alone would.
        if (! tail.isActive())
        {
            std::copy (std::begin (target), std::end (target), std::begin (current));
            stripEq.rest();
        }
        else
            for (int32_t i = 0; i < smoothedLanes; i += 4)
            {
                Lanes value, goal;
                std::memcpy (&value, current + i, sizeof (value));
                std::memcpy (&goal, target + i, sizeof (goal));
                value = Smoothing::glide (value, goal, smoothingF);
                std::memcpy (current + i, &value, sizeof (value));
            }

        const float xL = left[n];
        const float xR = right[n];
        // Waking on the raw input before the tail is tested again lets the very sample that ends a
        // silence be rendered, with settings already at their targets.
        tail.wake (xL, xR);

        // Filters and line writes run even while idle, so the history is continuous when sound
        // returns.
        const double mL = condition (inputLeft, (double) xL);
        const double mR = condition (inputRight, (double) xR);
        const float feedback = current[feedbackValue];
        // Feedback comes from the first voice alone and uses the taps of the previous sample, as
        // this sample's are read after the write.
        const auto inL = (float) (mL + (double) (taps[0] * feedback));
        const auto inR = (float) (mR + (double) (taps[1] * feedback));
        // The second copy lets a read window run past the ring's end without wrapping.
        ll[writeIndex] = ll[writeIndex + ringLength] = inL;
        rl[writeIndex] = rl[writeIndex + ringLength] = inR;

        float outL = 0.0f, outR = 0.0f;
        if (! tail.isActive())
        {
            // Stale taps would otherwise keep feeding back into the line during silence. The LFOs
            // also stand still here.
            std::fill (std::begin (taps), std::end (taps), 0.0f);
        }
        else
        {
            stepLfos();

            const float d1 = current[firstDepthValue], o1 = current[firstOffsetValue];
            const float d2 = current[secondDepthValue], o2 = current[secondOffsetValue];
            // Taps are ordered by voice and then channel, the LFO values by channel and then
            // voice, hence the indices 0, 2, 1, 3.
            taps[0] = readLine (ll, lfoStage2[0], d1, o1);
            taps[1] = readLine (rl, lfoStage2[2], d1, o1);
            taps[2] = readLine (ll, lfoStage2[1], d2, o2);
            taps[3] = readLine (rl, lfoStage2[3], d2, o2);

            outL = current[secondLevelValue] * taps[2] + current[firstLevelValue] * taps[0];
            outR = current[secondLevelValue] * taps[3] + current[firstLevelValue] * taps[1];
        }

        // Runs on silent samples too, so an enabled EQ can ring out.
        if (stripEq.isEnabled())
            stripEq.process (outL, outR);
        left[n] = outL;
        right[n] = outR;

        // Advances last, because readLine() measures delays from the slot written for this sample.
        if (++writeIndex >= ringLength)
            writeIndex = 0;

        // Follows the output after the EQ, so the tail is judged on what is actually heard.
        tail.follow (outL, outR);
    }
}
