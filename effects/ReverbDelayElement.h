#pragma once

#include "dsp/ZeroPageBuffer.h"
#include "dsp/AudioRandom.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One mono delay line of the reverb, with a length that glides toward its
// target: a plain delay (pre-delay, late delays) or a randomly modulated
// all-pass diffuser. Works on blocks of exactly 32 samples; reads are
// linearly interpolated.
class ReverbDelayElement
{
public:
    static constexpr int32_t blockSize = 32;
    // The modulation lengthens a diffuser by at most this fraction.
    static constexpr float maxModulation = 0.1f;

    // maxLengthSeconds: the longest length the owner will ask for; the line is
    // sized from it (plus modulation headroom) at every sample rate.
    ReverbDelayElement (float length, float modulationDepth, float diffusion, double maxLengthSeconds, uint32_t seedA,
                        uint32_t seedB);

    // Sizes and empties the line for the rate; the write position returns to 0.
    void setSampleRate (float sampleRate);
    void clear();
    // Faults the line's pages in on the calling thread (see ZeroPageBuffer).
    void populate() const noexcept { line.populate(); }

    // Length (in samples) jumps; depth and coefficient are set with it.
    void setLength (float length, float depth, float coefficient);
    // Only the target: the current length glides there.
    void setTargetLength (float length);
    // Length jumps, depth and coefficient stay.
    void resetLength (float length);
    void setModulationDepth (float depth) noexcept { modulationDepth = depth; }
    // Length and modulation depth take their targets at once (nothing passes).
    void settle() noexcept
    {
        currentLength = targetLength;
        currentDepth = modulationDepth;
    }
    void setDiffusion (float coefficient) noexcept { diffusion = coefficient; }

    void processAllPass (float* block);
    void processDelay (float* block);
    void processDelayTo (const float* input, float* output);

    int32_t getCapacity() const noexcept { return capacity; }
    float getCurrentLength() const noexcept { return currentLength; }
    float getTargetLength() const noexcept { return targetLength; }
    size_t getMemoryBytes() const noexcept { return line.size() * sizeof (float); }

private:
    float clampLength (float length) const noexcept;
    // With stale set, the line's positions from before its last clear read as
    // zero until they are emptied (the slower path, for the blocks after one).
    template <bool stale>
    inline __attribute__ ((always_inline)) float read (float delay) const noexcept;
    template <bool stale>
    void allPassBlock (float* block);
    template <bool stale>
    void delayBlock (const float* input, float* output);
    void write (float value) noexcept;
    float drawRandom() noexcept;

    ZeroPageBuffer line;
    int32_t writeIndex = 0;
    double maxSeconds = 1.0;
    float sampleRate = 44100.0f;
    int32_t capacity = 0;
    float elementRateScale = 1.0f;
    AudioRandom random;
    float randomTarget = 0.5f, randomCurrent = 0.5f, randomSmoothed = 0.5f;
    float lengthSmoothing = 0.0001f;
    float currentLength = 1.0f, currentDepth = 0.0f;
    float targetLength = 1.0f;
    float modulationDepth = 0.0f;
    float diffusion = 0.0f;
    float countdown = 0.0f;
};
