#pragma once

#include "dsp/ZeroPageBuffer.h"
#include "effects/DelayTailActivity.h"
#include "effects/ReturnStripEq.h"
#include "dsp/SampleRateContext.h"

#include <cstdint>
#include <vector>

// Two LFO-modulated delay voices on stereo: the layer inserts Chorus, Flanger
// and String Ensemble, and the send chorus (FX 3, with the return-strip EQ).
// The modes differ only in the settings the configurer writes. Processes in
// place and outputs only the delayed signal.
class ModulatedDelayEffect
{
public:
    // Insert form: no return-strip EQ.
    ModulatedDelayEffect();
    // Send form, with the engine's EQ tables.
    explicit ModulatedDelayEffect (const ReturnStripEqTables& eqTables);

    void setSampleRate (float sampleRate);
    // Empties the lines, the input filters, the EQ and the feedback taps; a mode selected again
    // then starts from silence instead of replaying old audio.
    void clear();
    // No sound has passed since the settings changed (an insert whose layer
    // was silent): they take their values at once. A send does this itself
    // while its tail is silent.
    void settle() noexcept;
    void process (float* left, float* right, int32_t count);
    // Faults the lines' pages in on the calling thread (mapped only at high
    // rates); any thread but one resizing them.
    void populate() const noexcept
    {
        leftLine.populate();
        rightLine.populate();
    }

    // Rate settings 0..1 through the shared effect rate map.
    void setFirstLfoRate (float x);
    void setSecondLfoRate (float x);
    // 1..800 Hz input high-pass; clears its histories.
    void setHighPass (float x);

    void setFirstDepth (double x);
    void setFirstOffset (double x);
    void setSecondDepth (double x);
    void setSecondOffset (double x);
    // 0 gives the triangle LFO, 0.34 (or anything from 0.1 up) the sine.
    void setWaveform (double x);
    void setFirstLevel (double x);
    void setSecondLevel (double x);
    // Right-channel phase offsets, in units of pi. Writing 0 aligns the right
    // phases with the left ones.
    void setFirstStereo (double x);
    void setSecondStereo (double x);
    void alignRightPhases();
    // Flanger feedback 0..1 (loop gain 0.95 x) with sign +1, -1 or 0.
    void setFeedback (double x, float sign);
    void setLfoLinked (bool linked);

    void setStripEqEnabled (bool on) { stripEq.setEnabled (on); }
    ReturnStripEq& returnStripEq() noexcept { return stripEq; }

    int32_t getMaxDelay() const noexcept { return maxDelay; }
    int32_t getRingLength() const noexcept { return ringLength; }
    bool isActive() const noexcept { return tail.isActive(); }
    // Current LFO phases (first left, second left, first right, second right).
    void getPhases (float phases[4]) const noexcept;

private:
    struct InputFilter
    {
        double previousInput = 0.0, highPass = 0.0, lowShelf = 0.0, lowPass = 0.0;
    };

    void initialise();
    void updateTargets();
    void updateHighPassCoefficients();
    float lfoValue (float phase) const noexcept;
    double condition (InputFilter& f, double x) const noexcept;
    void stepLfos() noexcept;

    SampleRateContext context;
    int32_t maxDelay = 0;
    int32_t ringLength = 0;
    const float* lfoSineTable = nullptr;
    // Both voices of a side read the same input history at their own delays.
    ZeroPageBuffer leftLine, rightLine;
    int32_t writeIndex = 0;

    float highPassFrequency = 33.0f;
    double firstRateSetting = 0.244, secondRateSetting = 0.344;
    double firstDepth = 0.316, firstOffset = 0.278, secondDepth = 0.964, secondOffset = 0.19;
    double waveformSetting = 0.0;
    double firstLevel = 1.0, secondLevel = 0.0;
    double firstStereo = 1.0, secondStereo = 1.0;
    double feedbackSetting = 0.0;
    int32_t lfoLinked = 0;

    // Targets and their smoothed values, in this order.
    enum Smoothed
    {
        firstIncrement,
        firstDepthValue,
        firstOffsetValue,
        firstStereoValue,
        secondIncrement,
        secondDepthValue,
        secondOffsetValue,
        secondStereoValue,
        firstLevelValue,
        secondLevelValue,
        feedbackValue,
        smoothedCount
    };
    // Whole vectors of four, which the glide steps at once; the spare lanes
    // stay near zero and nothing reads them.
    static constexpr int32_t smoothedLanes = (smoothedCount + 3) / 4 * 4;
    float target[smoothedLanes] {};
    float current[smoothedLanes] {};

    int32_t waveform = 0;
    double firstRateHz = 0.0, secondRateHz = 0.0;

    float firstLeftPhase = 0.0f, secondLeftPhase = 0.0f, firstRightBase = 0.0f, secondRightBase = 0.0f;
    float firstRightPhase = 0.0f, secondRightPhase = 0.0f;
    float lfoStage1[4] {}, lfoStage2[4] {};
    float lfoSmoothing = 0.01f;
    float feedbackAmount = 0.0f;
    float feedbackSign = 0.0f;

    DelayTailActivity tail;

    double highPassGain = 0.0, highPassPole = 0.0;
    double lowShelfCoefficient = 0.0, lowPassCoefficient = 0.0;
    InputFilter inputLeft, inputRight;

    float taps[4] {}; // first left, first right, second left, second right

    ReturnStripEq stripEq;
};
