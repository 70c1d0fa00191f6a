#pragma once

#include "dsp/SampleRateContext.h"

#include <cstdint>

// The Tremolo insert: amplitude modulation by an LFO, the right channel's
// phase offset for a stereo spread, with an activity gate that stops work
// while the input is silent. Processes in place.
class TremoloEffect
{
public:
    TremoloEffect();

    // Restarts the LFO; call it on selection and whenever the rate changes.
    void setSampleRate (float sampleRate);
    // No sound has passed since the settings changed: the rate and spread take
    // their values at once, and the shape's smoothing stands where the LFO is.
    void settle() noexcept;
    void process (float* left, float* right, int32_t count);

    // "Tremolo Rate" 0..1 covers 0.5..20 Hz; the running rate glides there.
    void setRate (float x);
    void setDepth (float x);
    // false: "Sinus" (sine shape), true: "Triangle" (piecewise-linear shape).
    void setWaveform (bool triangle);
    // 0..1: right-channel phase offset 0..pi.
    void setStereoSpread (float x);

    float getLeftPhase() const noexcept { return leftPhase; }
    float getRightPhase() const noexcept { return rightPhase; }

private:
    float shape (float phase) const noexcept;

    SampleRateContext context;
    const float* shapeTable = nullptr;
    double rate = 0.244;
    double waveform = 0.0;
    double depth = 0.0;
    double stereoSpread = 1.0;
    float increment = 0.0f;
    float stereoOffset = 0.0f;
    int32_t waveformCode = 0;
    double rateHz = 0.0;
    float targetIncrement = 0.0f;
    float targetOffset = 3.1415927f;
    float rightPhase = 0.0f, leftPhase = 0.0f, previousLeftPhase = 0.0f;
    float smoothLeft1 = 0.0f, smoothRight1 = 0.0f, smoothLeft2 = 0.0f, smoothRight2 = 0.0f;
    float shapeSmoothing = 0.01f;
    uint8_t leftActive = 0, rightActive = 0;
    double leftPeak = 0.0, rightPeak = 0.0;
    double peakDecay = 0.9999;
};
