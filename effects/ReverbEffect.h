#pragma once

#include "effects/ReturnStripEq.h"
#include "effects/ReverbDelayElement.h"
#include "dsp/SampleRateContext.h"

#include <cstdint>
#include <memory>

// The send reverb (FX 1): per channel a pre-delay and six modulated all-pass
// diffusers (the early section), then eight diffusers per channel feeding two
// delays that cross-feed the other channel (the late tank), a crossfader
// between early and late, and the return-strip EQ. Works in blocks of 32
// samples with a fixed latency of 32 samples; processes in place and outputs
// only the reverberated signal.
class ReverbEffect
{
public:
    static constexpr int32_t blockSize = ReverbDelayElement::blockSize;
    static constexpr int32_t latency = blockSize;

    explicit ReverbEffect (const ReturnStripEqTables& eqTables);
    ~ReverbEffect();

    void setSampleRate (float sampleRate);
    // Empties every line; the block in the queue and one block of late
    // feedback still sound.
    void clear();
    // Empties what clear leaves sounding too (the queued block, the late
    // feedback, the damping and EQ filters): for a reset whose faded-out
    // tail must not come back.
    void emptyQueue();
    void process (float* left, float* right, int32_t count);
    // Faults every line's pages in on the calling thread, so that the blocks
    // after switching the reverb on do not; any thread but one resizing them.
    void populate() const noexcept;

    // Settings 0..1.
    void setEarlySize (float x);
    void setEarlyDiffusion (float x);
    void setEarlyAttenuation (float x);
    void setPreDelay (float x);
    void setModulation (float x);
    void setCrossfade (float x);
    void setLateSize (float x);
    void setLateDiffusion (float x);
    void setLateAttenuation (float x);
    void setLateFeedback (float x);

    void setStripEqEnabled (bool on) { stripEq.setEnabled (on); }
    ReturnStripEq& returnStripEq() noexcept { return stripEq; }

    bool isActive() const noexcept { return activeLeft && activeRight; }
    float getPreDelaySamples() const noexcept;
    // Elements: 0, 1 pre-delays; 2, 3 late delays; 4..15 early E0..E11; 16..31 late L0..L15.
    static constexpr int32_t elementCount = 32;
    const ReverbDelayElement& getElement (int32_t index) const { return *elements[(size_t) index]; }
    size_t getMemoryBytes() const noexcept;

    // Lengths in samples at a rate, from the size settings.
    static double earlyLength (double sampleRate, float earlySize);
    static double lateDelayLength (double sampleRate, float lateSize, bool right);
    static double lateDiffuserLength (double sampleRate, float lateSize);
    static float dampingCoefficient (float attenuation, double sampleRate);

private:
    enum ElementIndex
    {
        preDelayLeft,
        preDelayRight,
        lateDelayLeft,
        lateDelayRight,
        earlyFirst = 4,
        lateFirst = 16
    };

    void applyEarlyLengths();
    void applyLateDelayLengths();
    void applyLateDiffuserLengths();
    void applyPreDelay();
    void processBlock (int32_t start);
    void zeroBlocks();

    SampleRateContext context;
    ReturnStripEq stripEq;

    float workLeft[blockSize] {}, workRight[blockSize] {};
    float lateOutLeft[blockSize] {}, lateOutRight[blockSize] {};
    float earlyLeft[blockSize] {}, earlyRight[blockSize] {};
    float ringLeft[2 * blockSize] {}, ringRight[2 * blockSize] {};
    int32_t readPosition = 0, writePosition = blockSize;
    int32_t collected = 0;

    double earlyBaseFrequency = 1.0;
    float preDelaySeconds = 0.0f;
    float earlyDiffusion = 0.5f, lateDiffusion = 0.5f, modulation = 0.5f, earlySize = 0.5f, lateSize = 0.5f;
    float preDelaySetting = 0.5f, earlyAttenuation = 0.5f, lateAttenuation = 0.5f;
    float crossfader = 0.5f;
    std::unique_ptr<ReverbDelayElement> elements[elementCount];
    float lateFeedback = 0.495f;
    bool activeLeft = false, activeRight = false;
    float envelopeLeft = 0.0f, envelopeRight = 0.0f;
    float envelopeDecay = 0.9999f;
    float crossfadeTarget = 0.5f;
    float earlyStateLeft = 0.0f, earlyStateRight = 0.0f, earlyCoefficient = 0.0f;
    float lateStateLeft = 0.0f, lateStateRight = 0.0f, lateCoefficient = 0.0f;
    float crossfadeSmoothing = 0.002f;
};
