#pragma once

#include <cstdint>

// Constants derived from the current sample rate. Every DSP object keeps one by
// value and refreshes it when the host rate changes, so per-sample code never
// divides or calls pow() to convert tuning constants stated for 44.1 kHz.
struct SampleRateContext
{
    double sampleRate = 0.0;
    float sampleRateF = 0.0f;
    // 0..4 for exactly 44100, 48000, 88200, 96000, 192000 Hz; other rates keep the previous class.
    int32_t rateClass = 0;
    double samplePeriod = 0.0;
    float samplePeriodF = 0.0f;
    double halfSamplePeriod = 0.0;
    double rateRatio = 0.0;
    float rateRatioF = 0.0f;
    // Turns a one-pole coefficient tuned at 44.1 kHz into one with the same time constant.
    double rateScale = 0.0;
    float rateScaleF = 0.0f;
    double inverseRateRatio = 0.0;
    double exponentialRateScale = 0.0;
    double exponentialRateScaleRounded = 0.0;
    double rateScaleCubed = 0.0;
    float rateScaleCubedF = 0.0f;
    double nyquist = 0.0;
    // Glide coefficients: the rates of the steps in dsp/Smoothing.h.
    double smoothing = 0.0;
    float smoothingF = 0.0f;
    float fastSmoothingF = 0.0f;
    float slowSmoothingF = 0.0f;
    double smoothing2 = 0.0;
    float smoothing2F = 0.0f;

    void setSampleRate (double sr);
};
