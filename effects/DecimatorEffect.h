#pragma once

#include "dsp/AudioRandom.h"
#include "dsp/SampleRateContext.h"

#include <cstdint>

// The Decimator insert: resamples the signal at a lower rate with a
// sample-and-hold, optionally quantises it with dither, and renders the held
// staircase with band-limited steps (band-limited to the reduced rate in
// anti-aliasing mode). Processes in place.
class DecimatorEffect
{
public:
    static constexpr int32_t historyLength = 32;
    static constexpr int32_t stepSlots = 32;

    DecimatorEffect();

    // Clears the input history and the steps in flight; the held values stay.
    void setSampleRate (float sampleRate);
    // Also drops the held values, so a reselected insert starts from silence.
    void clear();
    void process (float* left, float* right, int32_t count);

    // The held rate as a fraction of 44.1 kHz for a "Decimator Frequency"
    // value: 0.001 .. 1.
    static double mapFrequency (double x);
    void setFrequency (double x);
    void setAntiAliasing (bool on);
    // "Decimator Preamp" 0..1: 0..+48 dB before quantisation.
    void setPreamp (float x);
    // "Decimator Quantize" 0..1: 2^n - 1 levels, n = 1..17; above 65536 levels
    // no quantisation.
    void setQuantize (float x);

    double getHoldRatio() const noexcept { return holdRatio; }
    double getQuantizeLevels() const noexcept { return quantizeLevels; }
    double getInputGain() const noexcept { return inputGain; }

private:
    double quantize (double v) const noexcept;

    SampleRateContext context;
    const double* sincTable = nullptr;
    const double* holdStep = nullptr;
    double inputHistory[2 * historyLength][2] {};
    int32_t historyIndex = 0;
    double inputGain = 1.0;
    double frequency = 1.0;
    double holdRatio = 1.0;
    double holdLength = 1.0;
    bool antiAliasing = false;
    double stepAdvance = 128.0;
    double quantizeLevels = 65537.0;
    double holdCountdown = 0.0;
    double heldLeft = 0.0, heldRight = 0.0;
    double stepRing[stepSlots][2] {};
    double stepPositions[stepSlots] {};
    int32_t stepIndex = 0;
    AudioRandom dither;
    float ditherValue = 0.0f;
};
