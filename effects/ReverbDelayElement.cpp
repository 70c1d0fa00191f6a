/*
 * Delays a block on a line whose length glides, either as a plain delay or as an all-pass whose
 * length also wanders at random. Every sample reads the line before writing to it, with write
 * keeping two copies so that read needs no wrap. Lengths are in samples and are limited by the
 * capacity, so setSampleRate has to run before a length is set. Each block announces its writes to
 * the line first, then picks the read variant by whether the line has stale content.
 */
#include "effects/ReverbDelayElement.h"
#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>

using EngineUnits::guard;

ReverbDelayElement::ReverbDelayElement (float length, float depth, float coefficient, double maxLengthSeconds, uint32_t seedA,
                                        uint32_t seedB)
    : maxSeconds (maxLengthSeconds), random (seedA, seedB)
{
    // Sets the capacity that setLength clamps against, so it has to come first.
    setSampleRate (44100.0f);
    setLength (length, depth, coefficient);
}

void ReverbDelayElement::setSampleRate (float rate)
{
    sampleRate = rate;
    // Sized from the longest length in use, with the modulation's headroom and
    // the interpolation's extra sample.
    capacity = std::max (4, (int32_t) std::ceil (maxSeconds * (double) rate * (1.0 + (double) maxModulation)) + 3);
    line.reset ((size_t) (2 * capacity));
    writeIndex = 0;
    // Gives 1 at 44100 and about 0.586 at 88200, so the glides take smaller steps at higher rates.
    elementRateScale = (float) (2.0 * (1.0 - std::pow (0.5, 44100.0 / (double) rate)));
    lengthSmoothing = 0.0001f * elementRateScale;
}

void ReverbDelayElement::clear() { line.forgetRing ((size_t) writeIndex); }

float ReverbDelayElement::clampLength (float length) const noexcept
{
    const auto top = (float) (capacity - 1);
    return length >= 1.0f ? std::min (length, top) : 1.0f; // NaN gives 1 too
}

void ReverbDelayElement::setLength (float length, float depth, float coefficient)
{
    modulationDepth = depth;
    diffusion = coefficient;
    resetLength (length);
}

void ReverbDelayElement::setTargetLength (float length)
{
    targetLength = clampLength (length);
    // The next random draw waits two line lengths: 2000 samples for a length of 1000.
    countdown = 2.0f * targetLength;
}

void ReverbDelayElement::resetLength (float length)
{
    targetLength = currentLength = clampLength (length);
    // Length and depth jump instead of gliding, and the random value restarts at its midpoint.
    // randomTarget keeps its last draw.
    currentDepth = modulationDepth;
    randomCurrent = randomSmoothed = 0.5f;
    countdown = 2.0f * targetLength;
}

template <bool stale>
inline float ReverbDelayElement::read (float delay) const noexcept
{
    // The modulated (or still gliding) length never reaches outside the line.
    const double d = std::clamp ((double) delay, 1.0, (double) (capacity - 1));
    // With capacity 100, writeIndex 10 and delay 20.25, pos is 89.75: a quarter of entry 88 plus
    // three quarters of entry 89. Starting from i - 1 puts the result one sample further back than
    // the delay says.
    const double pos = (double) (writeIndex + capacity) - d;
    const auto i = (int32_t) pos;
    const auto frac = (float) (pos - (double) i);
    const auto at = [this] (int32_t k) {
        if constexpr (stale)
            return line.readFresh ((size_t) k);
        else
            return line[(size_t) k];
    };
    const float before = at (i - 1);
    return before + frac * (at (i) - before);
}

void ReverbDelayElement::write (float value) noexcept
{
    line[(size_t) writeIndex] = value;
    // The second copy lets read use any index from writeIndex to writeIndex + capacity - 1 without
    // wrapping.
    line[(size_t) (writeIndex + capacity)] = value;
    if (++writeIndex >= capacity)
        writeIndex = 0;
}

// The factor is 2 to the power -31: a draw of 0 gives 0.5, one of 2^30 gives 0.75.
float ReverbDelayElement::drawRandom() noexcept { return ((float) random.next() * 4.656612873077393e-10f + 1.0f) * 0.5f; }

void ReverbDelayElement::processDelay (float* block) { processDelayTo (block, block); }

void ReverbDelayElement::processDelayTo (const float* input, float* output)
{
    line.noteRingWrites (blockSize);
    if (line.hasStale())
        delayBlock<true> (input, output);
    else
        delayBlock<false> (input, output);
}

template <bool stale>
void ReverbDelayElement::delayBlock (const float* input, float* output)
{
    // Reads before it writes, so input and output may be the same block.
    for (int32_t n = 0; n < blockSize; ++n)
    {
        currentLength = Smoothing::approach (currentLength, targetLength, lengthSmoothing);
        const float value = read<stale> (currentLength);
        write (input[n] + guard);
        output[n] = value;
    }
}

void ReverbDelayElement::processAllPass (float* block)
{
    line.noteRingWrites (blockSize);
    if (line.hasStale())
        allPassBlock<true> (block);
    else
        allPassBlock<false> (block);
}

template <bool stale>
void ReverbDelayElement::allPassBlock (float* block)
{
    // The glides and the write position live in locals for the block: the
    // line's stores could otherwise alias them and reload them every sample.
    // The four glides share their rate and step as the lanes of one vector,
    // each lane rounding as the value alone would.
    using Glides = float __attribute__ ((vector_size (16)));
    constexpr int lengthLane = 0, depthLane = 1, currentLane = 2, smoothedLane = 3;
    const float g = diffusion;
    const float k = lengthSmoothing;
    Glides values = { currentLength, currentDepth, randomCurrent, randomSmoothed };
    // The smoothed lane chases the value randomCurrent had at the start of the block, which makes
    // a second smoothing stage refreshed once per block.
    Glides targets = { targetLength, modulationDepth, randomTarget, randomCurrent };
    float count = countdown;
    for (int32_t n = 0; n < blockSize; ++n)
    {
        values = Smoothing::glide (values, targets, k);
        const float length = values[lengthLane];

        if (count < 0.0f)
        {
            targets[currentLane] = drawRandom();
            count = 2.0f * length;
        }
        else
        {
            count -= 1.0f;
        }

        // Modulation only lengthens the delay: length 1000, depth 0.01 and a smoothed value of 0.5
        // give 1005.
        const float delay = length + values[smoothedLane] * values[depthLane] * length + guard;
        const float value = read<stale> (delay);
        const float x = block[n];
        // An all-pass with inverted sign. For g = 0.5 an impulse of 1 gives -0.5 now and stores
        // 0.75, which returns as -0.75 one delay later and then as 0.375.
        const float y = -(value + guard + g * x + guard);
        write (g * y + x + guard);
        block[n] = y;
    }
    currentLength = values[lengthLane];
    currentDepth = values[depthLane];
    randomCurrent = values[currentLane];
    randomSmoothed = values[smoothedLane];
    // The drawn target is saved too, or the next block would glide towards an outdated draw.
    randomTarget = targets[currentLane];
    countdown = count;
}
