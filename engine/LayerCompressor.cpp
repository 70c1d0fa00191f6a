/*
 * Turns a stereo sample's louder channel into one gain. The peak is looked up in dB, its excess
 * over the threshold is smoothed in overshoot, the only state process carries between samples, and
 * that excess indexes the attenuation table. The setters keep their raw value and derive from it
 * what process reads.
 */
#include "engine/LayerCompressor.h"
#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"

#include <algorithm>
#include <cmath>

namespace
{
using EngineUnits::guard;
float timeCoefficient (double sampleRate, double milliseconds)
{
    // Shorter times give larger steps: 15.5 ms at 44100 Hz gives about 0.00146 per sample.
    return (float) (1.0 - std::exp (-1000.0 / (sampleRate * milliseconds)));
}
} // namespace

void LayerCompressor::setAttackMode (int32_t mode)
{
    attackMode = mode;
    static constexpr double attackMs[] = { 15.5, 5.15, 1.4 };
    static constexpr double releaseMs[] = { 27.0, 51.0, 107.5 };
    if (mode < 0 || mode > 2)
        return;
    attackCoefficient = timeCoefficient (rate, attackMs[mode]);
    releaseCoefficient = timeCoefficient (rate, releaseMs[mode]);
}

void LayerCompressor::setRatioMode (int32_t mode)
{
    ratioMode = mode;
    static constexpr float ratios[] = { 0.1f, 0.25f, 0.5f };
    static constexpr float makeups[] = { 2.0f, 1.6f, 1.0f };
    if (mode < 0 || mode > 2)
        return;
    ratio = ratios[mode];
    makeupFactor = makeups[mode];
    updateMakeupGain();
}

void LayerCompressor::setThreshold (float x)
{
    threshold = x;
    thresholdDb = -48.0f * x;
    updateMakeupGain();
}

void LayerCompressor::setEnabled (bool on)
{
    enabled = on;
    if (! on)
        return;
    setAttackMode (attackMode);
    setRatioMode (ratioMode);
    setThreshold (threshold);
}

void LayerCompressor::setSampleRate (double sampleRate)
{
    rate = sampleRate;
    setAttackMode (attackMode);
}

// The divisor falls from 0.957 at 0 dB to 0.178 at -48 dB, so it stays positive for thresholds of
// 0..1.
void LayerCompressor::updateMakeupGain()
{
    // Compensates the level lost at the threshold, roughly flat across it.
    makeupGain = makeupFactor / (thresholdDb * 0.016221108f + 0.956517f);
}

float LayerCompressor::process (float left, float right, const float* decibels, const float* attenuation) noexcept
{
    // Written so that a NaN level lands on full scale instead of a wild index.
    const float peak = std::max (std::abs (left), std::abs (right));
    const float level = peak < 1.0f ? peak : 1.0f;
    const float db = decibels[(int32_t) (level * 32767.0f + guard)];
    const float over = std::max (db - thresholdDb, 0.0f);
    // A growing excess takes the attack coefficient, a shrinking or steady one the release.
    const float k = over > overshoot ? attackCoefficient : releaseCoefficient;
    overshoot = Smoothing::approach (overshoot, over, k);
    // 819.2 entries per dB spread 40 dB over 32768: 24 dB over at ratio 0.1 asks for 21.6 dB,
    // about index 17694.
    const float scaled = (1.0f - ratio) * overshoot * 819.2f + guard;
    // NaN and out-of-range values land on a table end.
    const int32_t index = scaled > 0.0f ? (int32_t) std::min (scaled, 32767.0f) : 0;
    return attenuation[index] * makeupGain;
}
