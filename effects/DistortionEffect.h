#pragma once

#include "dsp/SampleRateContext.h"

#include <cstdint>

// The Distortion insert: preamp, a stereo-linked compressor with automatic
// make-up gain, and a soft clipper run at four times the rate between a
// polyphase interpolator and a decimator. Processes in place.
class DistortionEffect
{
public:
    static constexpr int32_t kernelTaps = 64;
    static constexpr int32_t phaseTaps = 16;

    DistortionEffect();

    void setSampleRate (float sampleRate);
    // Empties the filter histories and the compressor so a reselected insert
    // starts from silence.
    void clear();
    // No sound has passed since the settings changed: they take their values
    // at once, so the first note after a load is shaped as the next ones are.
    void settle() noexcept;
    void process (float* left, float* right, int32_t count);

    // Parameter values 0..1: Preamp 0..+48 dB, Threshold 0..-48 dB, Shape
    // (clipper knee 1..41), Dynamics (compressor threshold 0..-40 dB with make-up).
    void setPreamp (float x);
    void setThreshold (float x);
    void setShape (float x);
    void setDynamics (float x);

    static const float* oversamplingKernel();

private:
    enum Setting
    {
        preampGain,
        clipThreshold,
        clipShape,
        dynamicsThreshold,
        settingCount
    };

    float clip (float v, float threshold, float shape) const noexcept;

    SampleRateContext context;
    bool activeLeft = false, activeRight = false;
    const float* tanhTable = nullptr;
    const float* levelDbTable = nullptr;
    const float* attenuationTable = nullptr;
    const float* kernel = nullptr;
    float target[settingCount] { 1.0f, 1.0f, 1.0f, 0.0f };
    float current[settingCount] { 1.0f, 1.0f, 1.0f, 0.0f };
    float makeupSmoothing = 0.001f;
    float attack = 0.0f, release = 0.0f;
    float dynamicsEnvelope = 0.0f;
    float makeupGain = 1.0f, makeupTarget = 1.0f;
    // Per channel: the last 16 inputs and the last 64 clipped oversampled
    // values, each stored twice so the filters read contiguous memory.
    float interpolationHistory[2][2 * phaseTaps] {};
    float decimationHistory[2][2 * kernelTaps] {};
    int32_t interpolationPosition[2] {};
    int32_t decimationPosition[2] {};
};
