#pragma once

#include <cstdint>

// The compressor of a layer's channel strip: a peak detector in dB with
// attack/release smoothing and a table-driven gain reduction above the
// threshold, followed by a fixed make-up gain per ratio.
class LayerCompressor
{
public:
    // Compression Attack 0 Slow, 1 Mid, 2 Fast; other values are stored only.
    void setAttackMode (int32_t mode);
    // Compression Ratio 0 "1:10", 1 "1:4", 2 "1:2"; other values are stored only.
    void setRatioMode (int32_t mode);
    // Compression Threshold 0..1 (0 to -48 dB).
    void setThreshold (float x);
    // Switching on re-applies the stored attack, ratio and threshold.
    void setEnabled (bool on);
    // The attack and release coefficients follow the rate.
    void setSampleRate (double sampleRate);

    bool isEnabled() const noexcept { return enabled; }
    int32_t getRatioMode() const noexcept { return ratioMode; }

    // Gain for one stereo sample; decibels is the engine's 32768-entry dB table
    // over 0..1, attenuation its 0..-40 dB gain table.
    float process (float left, float right, const float* decibels, const float* attenuation) noexcept;

    void reset() noexcept { overshoot = 0.0f; }

    int32_t attackMode = 0;
    int32_t ratioMode = 0;
    float threshold = 0.0f;
    float thresholdDb = 0.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float ratio = 0.0f;
    float makeupFactor = 0.0f;
    float makeupGain = 0.0f;
    float overshoot = 0.0f;

private:
    void updateMakeupGain();

    bool enabled = false;
    double rate = 44100.0;
};
