/*
 * Turns a stereo signal into reverb in blocks of 32 samples, whatever length the caller passes.
 * process queues the input in a 64-sample ring and hands each full half to processBlock, which
 * runs pre-delay, damping, early diffusers, late tank, crossfade and EQ and writes the result back
 * into the same half. The setters store a setting and derive lengths or coefficients from it;
 * setSampleRate derives them again from the stored settings. Two envelopes gate the work, so
 * blocks in silence return early.
 */
#include "effects/ReverbEffect.h"
#include "dsp/EngineUnits.h"
#include "dsp/MixLaws.h"
#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
using EngineUnits::guard;
constexpr double lowestNote = 8.175799; // Hz of note 0
constexpr double elementRatio = 0.9448743126826654;
using EngineUnits::wakeThreshold;
constexpr double maxPreDelaySeconds = 0.3;

// Period of a note number in samples; 12 notes up halve it. A rate of 1 gives the period in
// seconds, which the constructor uses for the maximum lengths.
double noteLength (double sampleRate, double note) { return sampleRate / (lowestNote * std::pow (2.0, note / 12.0)); }

// The comparison is false for NaN, so NaN ends as 0 like negative input.
float unit (float x) { return x > 0.0f ? std::min (x, 1.0f) : 0.0f; }
} // namespace

// The size settings use one law at set-up and when they change, so a rate
// change keeps the room the user dialled in.
double ReverbEffect::earlyLength (double sampleRate, float x) { return noteLength (sampleRate, (1.0 - (double) x) * 50.0); }

// The two offsets differ so that the channels do not repeat in step: at x = 1 the delays are about
// 0.351 s left and 0.329 s right.
double ReverbEffect::lateDelayLength (double sampleRate, float x, bool right)
{
    const double s = (1.0 - (double) x) * 50.0 - 10.0;
    return noteLength (sampleRate, s - (right ? 7.123 : 8.234));
}

double ReverbEffect::lateDiffuserLength (double sampleRate, float x)
{
    return noteLength (sampleRate, (1.0 - (double) x) * 50.0 - 10.0);
}

// Maps the setting exponentially to a corner frequency, about 20 Hz at 0 and 16600 Hz at 1, then
// to the weight of the old state in a one-pole low-pass. At 44.1 kHz that weight runs from about
// 0.997 down to 0.094, so a higher setting damps less.
float ReverbEffect::dampingCoefficient (float x, double sampleRate)
{
    const float f = (std::exp (4.3651347f * x) * 0.0106747355f - 0.009674735f) * 20000.0f;
    return (float) std::exp (-6.283185307179586 * (double) f / sampleRate);
}

ReverbEffect::ReverbEffect (const ReturnStripEqTables& eqTables) : stripEq (eqTables)
{
    // Fixed seeds per element: every instance (and every render) sounds the same.
    AudioRandom seeder;
    auto seed = [&] { return (uint32_t) (seeder.nextBelow (3060) + 12345); };
    // The seeds are drawn in separate statements because the evaluation order of arguments is
    // unspecified. The order of the make calls decides which element gets which seeds, so moving
    // one changes the sound.
    auto make = [&] (double maxSeconds, float depth, float diffusion) {
        const uint32_t a = seed();
        const uint32_t b = seed();
        return std::make_unique<ReverbDelayElement> (1.0f, depth, diffusion, maxSeconds, a, b);
    };

    const float depth = 0.1f * modulation;
    elements[preDelayLeft] = make (maxPreDelaySeconds, 0.0f, 0.0f);
    elements[preDelayRight] = make (maxPreDelaySeconds, 0.0f, 0.0f);
    elements[lateDelayLeft] = make (lateDelayLength (1.0, 1.0f, false), depth, 0.0f);
    elements[lateDelayRight] = make (lateDelayLength (1.0, 1.0f, true), depth, 0.0f);
    double earlyMax = earlyLength (1.0, 1.0f);
    for (int32_t i = 0; i < 12; ++i, earlyMax *= elementRatio)
        elements[earlyFirst + i] = make (earlyMax, depth, 0.25f * earlyDiffusion + 0.45f + guard);
    double lateMax = lateDiffuserLength (1.0, 1.0f);
    for (int32_t i = 0; i < 16; ++i, lateMax *= elementRatio)
        elements[lateFirst + i] = make (lateMax, depth, 0.25f * lateDiffusion + 0.5f + guard);

    context.setSampleRate (44100.0);
    setSampleRate (44100.0f);
}

ReverbEffect::~ReverbEffect() = default;

void ReverbEffect::setSampleRate (float sampleRate)
{
    context.setSampleRate ((double) sampleRate);
    zeroBlocks();
    envelopeDecay = (float) (1.0 - 0.0001 * context.rateScale);
    crossfadeSmoothing = (float) (0.002 * context.rateScale);

    // The elements take the rate first, since this resizes and empties the lines that the lengths
    // below are meant for.
    for (auto& e : elements)
        e->setSampleRate (sampleRate);

    applyEarlyLengths();
    applyLateDelayLengths();
    applyLateDiffuserLengths();
    applyPreDelay();
    // The lines are empty, so the lengths start at their values instead of
    // gliding there (a new reverb would otherwise sweep up from one sample).
    for (auto& e : elements)
        e->resetLength (e->getTargetLength());

    earlyCoefficient = dampingCoefficient (earlyAttenuation, context.sampleRate);
    lateCoefficient = dampingCoefficient (lateAttenuation, context.sampleRate);
    crossfader = crossfadeTarget;
    stripEq.setSampleRate (context.sampleRate);
}

void ReverbEffect::clear()
{
    for (auto& e : elements)
        e->clear();
    // earlyBaseFrequency is rate / length from applyEarlyLengths, so this division gives back the
    // target of the first early diffuser.
    elements[earlyFirst]->resetLength ((float) (context.sampleRate / earlyBaseFrequency));
}

// Leaves the elements' lines alone, so a full reset needs clear as well. The active flags and
// envelopes also stay as they are.
void ReverbEffect::emptyQueue()
{
    zeroBlocks();
    earlyStateLeft = earlyStateRight = lateStateLeft = lateStateRight = 0.0f;
    stripEq.clear();
}

// The ring positions and collected are kept: read and write stay 32 samples apart, so the latency
// holds even with a half-filled block.
void ReverbEffect::zeroBlocks()
{
    for (float* b : { workLeft, workRight, lateOutLeft, lateOutRight, earlyLeft, earlyRight })
        std::fill (b, b + blockSize, 0.0f);
    std::fill (std::begin (ringLeft), std::end (ringLeft), 0.0f);
    std::fill (std::begin (ringRight), std::end (ringRight), 0.0f);
}

// Each diffuser is about 0.945 times as long as the one before, and even indices serve the left
// channel, odd ones the right. At size 0.5 and 44.1 kHz the first gets about 1273 samples and the
// twelfth about 682.
void ReverbEffect::applyEarlyLengths()
{
    const double length = earlyLength (context.sampleRate, earlySize);
    earlyBaseFrequency = context.sampleRate / length;
    double l = length;
    for (int32_t i = 0; i < 12; ++i, l *= elementRatio)
        elements[earlyFirst + i]->setTargetLength ((float) l);
}

void ReverbEffect::applyLateDelayLengths()
{
    elements[lateDelayLeft]->setTargetLength ((float) lateDelayLength (context.sampleRate, lateSize, false));
    elements[lateDelayRight]->setTargetLength ((float) lateDelayLength (context.sampleRate, lateSize, true));
}

void ReverbEffect::applyLateDiffuserLengths()
{
    double l = lateDiffuserLength (context.sampleRate, lateSize);
    for (int32_t i = 0; i < 16; ++i, l *= elementRatio)
        elements[lateFirst + i]->setTargetLength ((float) l);
}

// The power curve gives finer control over short times: 0.5 becomes 0.3 * 0.5^1.74, about 0.09 s
// or 3961 samples at 44.1 kHz.
void ReverbEffect::applyPreDelay()
{
    preDelaySeconds = (float) (maxPreDelaySeconds * std::pow ((double) preDelaySetting, 1.74));
    const auto samples = (float) ((double) preDelaySeconds * context.sampleRate);
    elements[preDelayLeft]->setTargetLength (samples);
    elements[preDelayRight]->setTargetLength (samples);
}

float ReverbEffect::getPreDelaySamples() const noexcept { return elements[preDelayLeft]->getTargetLength(); }

void ReverbEffect::setEarlySize (float x)
{
    earlySize = unit (x);
    applyEarlyLengths();
}

void ReverbEffect::setEarlyDiffusion (float x)
{
    earlyDiffusion = unit (x);
    for (int32_t i = 0; i < 12; ++i)
        elements[earlyFirst + i]->setDiffusion (0.25f * earlyDiffusion + 0.45f + guard);
}

void ReverbEffect::setEarlyAttenuation (float x)
{
    earlyAttenuation = unit (x);
    earlyCoefficient = dampingCoefficient (earlyAttenuation, context.sampleRate);
}

void ReverbEffect::setPreDelay (float x)
{
    preDelaySetting = unit (x);
    applyPreDelay();
}

// Starts at element 2, so the pre-delays keep the zero depth they were made with.
void ReverbEffect::setModulation (float x)
{
    modulation = unit (x);
    for (int32_t i = lateDelayLeft; i < elementCount; ++i)
        elements[i]->setModulationDepth (0.1f * modulation);
}

void ReverbEffect::setCrossfade (float x) { crossfadeTarget = unit (x); }

void ReverbEffect::setLateSize (float x)
{
    lateSize = unit (x);
    // The late diffusers follow the size only at set-up.
    applyLateDelayLengths();
}

void ReverbEffect::setLateDiffusion (float x)
{
    lateDiffusion = unit (x);
    for (int32_t i = 0; i < 16; ++i)
        elements[lateFirst + i]->setDiffusion (0.25f * lateDiffusion + 0.5f + guard);
}

void ReverbEffect::setLateAttenuation (float x)
{
    lateAttenuation = unit (x);
    lateCoefficient = dampingCoefficient (lateAttenuation, context.sampleRate);
}

// The factor keeps the gain below 1 at full setting, so the late loop loses level on each pass.
void ReverbEffect::setLateFeedback (float x) { lateFeedback = 0.99f * unit (x); }

void ReverbEffect::populate() const noexcept
{
    for (const auto& e : elements)
        e->populate();
}

size_t ReverbEffect::getMemoryBytes() const noexcept
{
    size_t bytes = sizeof (*this);
    for (const auto& e : elements)
        bytes += sizeof (ReverbDelayElement) + e->getMemoryBytes();
    return bytes;
}

void ReverbEffect::process (float* left, float* right, int32_t count)
{
    int32_t done = 0;
    while (done < count)
    {
        // A step ends at the latest where the block is full, so the read below stays in samples
        // already processed. With 20 collected and 50 to come, the steps are 12, 32 and 6.
        const int32_t n = std::min (blockSize - collected, count - done);
        for (int32_t k = 0; k < n; ++k)
        {
            ringLeft[writePosition] = left[done + k];
            ringRight[writePosition] = right[done + k];
            writePosition = (writePosition + 1) & (2 * blockSize - 1);
        }
        collected += n;
        if (collected == blockSize)
        {
            collected = 0;
            // The write position has just left the full block: 0 means it wrapped after filling
            // the upper half, 32 means the lower half is full.
            processBlock (writePosition == 0 ? blockSize : 0);
        }
        for (int32_t k = 0; k < n; ++k)
        {
            left[done + k] = ringLeft[readPosition];
            right[done + k] = ringRight[readPosition];
            readPosition = (readPosition + 1) & (2 * blockSize - 1);
        }
        done += n;
    }
}

void ReverbEffect::processBlock (int32_t start)
{
    float* const inL = ringLeft + start;
    float* const inR = ringRight + start;

    // The settings glide while sound passes; after silence they take their
    // values at once: the first note after a load meets its sizes, pre-delay
    // and strip EQ as set.
    if (! activeLeft || ! activeRight)
    {
        crossfader = crossfadeTarget;
        for (auto& e : elements)
            e->settle();
        stripEq.rest();
    }

    for (int32_t n = 0; n < blockSize; ++n)
    {
        // One sample above the threshold in either channel wakes both. The envelopes start at 1 to
        // leave time for the pre-delay: at a decay of 0.9999 they are still at about 0.27 after
        // 13230 samples, 0.3 s at 44.1 kHz.
        if (std::abs (inL[n]) > wakeThreshold || std::abs (inR[n]) > wakeThreshold)
        {
            activeLeft = activeRight = true;
            envelopeLeft = envelopeRight = 1.0f;
            break;
        }
    }

    // One closed channel silences both. The early return leaves the lines, filter states and late
    // feedback blocks as they stand, and the next wake continues from them.
    if (! activeLeft || ! activeRight)
    {
        for (int32_t n = 0; n < blockSize; ++n)
        {
            envelopeLeft *= envelopeDecay + guard;
            envelopeRight *= envelopeDecay + guard;
            inL[n] = inR[n] = 0.0f;
        }
        if (envelopeLeft < wakeThreshold)
            activeLeft = false;
        if (envelopeRight < wakeThreshold)
            activeRight = false;
        return;
    }

    std::copy (inL, inL + blockSize, workLeft);
    std::copy (inR, inR + blockSize, workRight);

    elements[preDelayLeft]->processDelay (workLeft);
    elements[preDelayRight]->processDelay (workRight);

    for (int32_t n = 0; n < blockSize; ++n)
    {
        // The weights add up to 1, so a mono signal keeps its level, while a sound only on the
        // left reaches the right at 0.15.
        const float a = 0.85f * workLeft[n] + 0.15f * workRight[n];
        const float b = 0.15f * workLeft[n] + 0.85f * workRight[n];
        earlyStateLeft = Smoothing::glide (a, earlyStateLeft, earlyCoefficient);
        earlyStateRight = Smoothing::glide (b, earlyStateRight, earlyCoefficient);
        workLeft[n] = earlyStateLeft;
        workRight[n] = earlyStateRight;
    }

    for (int32_t i = 0; i < 12; i += 2)
    {
        elements[earlyFirst + i]->processAllPass (workLeft);
        elements[earlyFirst + i + 1]->processAllPass (workRight);
    }
    // Kept apart because the late section reuses the work buffers and the crossfade needs the
    // early signal again.
    std::copy (workLeft, workLeft + blockSize, earlyLeft);
    std::copy (workRight, workRight + blockSize, earlyRight);

    // The damping low-pass sits inside the figure-eight loop, so the tail
    // loses its highs as it decays.
    for (int32_t n = 0; n < blockSize; ++n)
    {
        // lateOutLeft and lateOutRight still hold the previous block here, which adds 32 samples
        // to the loop.
        const float a = earlyLeft[n] + lateFeedback * lateOutRight[n];
        const float b = earlyRight[n] + lateFeedback * lateOutLeft[n];
        lateStateLeft = Smoothing::glide (a, lateStateLeft, lateCoefficient);
        lateStateRight = Smoothing::glide (b, lateStateRight, lateCoefficient);
        workLeft[n] = lateStateLeft;
        workRight[n] = lateStateRight;
    }

    for (int32_t i = 0; i < 16; i += 2)
    {
        elements[lateFirst + i]->processAllPass (workLeft);
        elements[lateFirst + i + 1]->processAllPass (workRight);
    }

    // These outputs are heard only through the next block's feedback; the late signal in the mix
    // is the diffuser output in workLeft and workRight. They must be written after the loop above
    // has read the old blocks.
    elements[lateDelayLeft]->processDelayTo (workLeft, lateOutLeft);
    elements[lateDelayRight]->processDelayTo (workRight, lateOutRight);

    for (int32_t n = 0; n < blockSize; ++n)
    {
        crossfader = Smoothing::approach (crossfader, crossfadeTarget, crossfadeSmoothing);
        float outL = MixLaws::blend (earlyLeft[n], workLeft[n], crossfader);
        float outR = MixLaws::blend (earlyRight[n], workRight[n], crossfader);
        if (stripEq.isEnabled())
            stripEq.process (outL, outR);
        inL[n] = outL;
        inR[n] = outR;

        // The gate follows the output after the EQ. If an envelope falls below the threshold, the
        // rest of this block is still computed and silence starts with the next one.
        envelopeLeft *= envelopeDecay + guard;
        if (outL > envelopeLeft)
            envelopeLeft = outL;
        if (envelopeLeft < wakeThreshold)
            activeLeft = false;
        envelopeRight *= envelopeDecay + guard;
        if (outR > envelopeRight)
            envelopeRight = outR;
        if (envelopeRight < wakeThreshold)
            activeRight = false;
    }
}
