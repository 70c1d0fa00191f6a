/*
 * Drives the input into a soft clipper at four times the sample rate, after a gain computer shared
 * by both channels. The setters write targets, which process() glides towards sample by sample and
 * settle() adopts at once. Within process() a sample passes through preamp, shared gain,
 * interpolation, clipping and decimation, in that order. The curves and the filter kernel are read
 * in place from one constant array, so instances own just their histories and envelopes.
 */
#include "effects/DistortionEffect.h"
#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"
#include "effects/DistortionTables.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
using DistortionTables::tanhSize;
using EngineUnits::guard;
using EngineUnits::wakeThreshold;
// process() reads the table's kernel with this class's own tap count, so the two must agree.
static_assert (DistortionTables::kernelTaps == DistortionEffect::kernelTaps);
} // namespace

const float* DistortionEffect::oversamplingKernel() { return DistortionTables::points + DistortionTables::kernelOffset; }

DistortionEffect::DistortionEffect()
{
    tanhTable = DistortionTables::points + DistortionTables::tanhOffset;
    levelDbTable = DistortionTables::points + DistortionTables::levelDbOffset;
    attenuationTable = DistortionTables::points + DistortionTables::attenuationOffset;
    kernel = oversamplingKernel();
    setSampleRate (44100.0f);
}

void DistortionEffect::setSampleRate (float sampleRate)
{
    context.setSampleRate ((double) sampleRate);
    makeupSmoothing = (float) (0.001 * context.rateScale);
    // One-pole coefficients with time constants of 1 ms for attack and 50 ms for release; at 44.1
    // kHz they are about 0.978 and 0.9995.
    attack = (float) std::exp (-1000.0 / context.sampleRate);
    release = (float) std::exp (-20.0 / context.sampleRate);
}

// The ring positions can stay where they are, because an all-zero history reads the same from any
// position. Settings and their glides are untouched.
void DistortionEffect::clear()
{
    for (int32_t c = 0; c < 2; ++c)
    {
        std::fill (std::begin (interpolationHistory[c]), std::end (interpolationHistory[c]), 0.0f);
        std::fill (std::begin (decimationHistory[c]), std::end (decimationHistory[c]), 0.0f);
    }
    dynamicsEnvelope = 0.0f;
}

void DistortionEffect::settle() noexcept
{
    std::copy (std::begin (target), std::end (target), std::begin (current));
    makeupGain = makeupTarget;
}

void DistortionEffect::setPreamp (float x) { target[preampGain] = (float) std::pow (10.0, (double) x * 48.0 * 0.05); }

void DistortionEffect::setThreshold (float x) { target[clipThreshold] = (float) std::pow (10.0, (double) x * -48.0 * 0.05); }

// The cubic gives fine control over soft knees: 0.5 yields 6, while 1 yields 41.
void DistortionEffect::setShape (float x) { target[clipShape] = 40.0f * x * x * x + 1.0f; }

void DistortionEffect::setDynamics (float x)
{
    target[dynamicsThreshold] = -40.0f * x;
    // Make-up in dB grows exponentially with the setting, from about 0 dB at 0 to about 22 dB at
    // 1, where the threshold is -40 dB.
    const double m = std::exp (0.07520386983871591 * 40.0 * (double) x) * 1.1428571428605396 - 1.1428571428718515;
    makeupTarget = (float) std::pow (10.0, m * 0.05);
}

// Passes values within the threshold t unchanged and bends the excess through tanh. Dividing by k
// again keeps the slope 1 at the threshold and limits the output to about t + 1/k. With t = 0.5, k
// = 2 and v = 1, the lookup is at 11, entry 70400, which holds tanh(1) = 0.762, and the result is
// 0.88.
float DistortionEffect::clip (float v, float t, float k) const noexcept
{
    if (v >= -t && v <= t)
        return v;
    // The index is clamped in floating point: loud input must not overflow the conversion.
    auto lookup = [this] (float u) {
        const float position = std::clamp (u * 6400.0f, 0.0f, (float) (tanhSize - 1));
        return tanhTable[(int32_t) position];
    };
    if (v > t)
        return t + lookup ((v - t) * k + 10.0f) / k + guard;
    if (v < -t)
        return -t + lookup ((v + t) * k + 10.0f) / k + guard;
    return 0.0f; // NaN
}

void DistortionEffect::process (float* left, float* right, int32_t count)
{
    const float fs = context.fastSmoothingF;
    float* const io[2] = { left, right };

    for (int32_t n = 0; n < count; ++n)
    {
        for (int32_t i = 0; i < settingCount; ++i)
            current[i] = Smoothing::glide (current[i], target[i], fs);
        makeupGain = Smoothing::approach (makeupGain, makeupTarget, makeupSmoothing);

        float x[2] = { current[preampGain] * left[n], current[preampGain] * right[n] };
        // A channel outputs plain zeros until its preamped input first passes the wake level. From
        // then on it keeps running, so the filters can ring out.
        if (std::abs (x[0]) > wakeThreshold)
            activeLeft = true;
        if (std::abs (x[1]) > wakeThreshold)
            activeRight = true;

        // Detection and make-up start once both channels are awake. One gain from the louder
        // channel goes to both, which keeps the stereo image in place.
        if (activeLeft && activeRight)
        {
            // A NaN sample reads the table's silent end rather than an undefined index.
            const float loudest = std::max (std::abs (x[0]), std::abs (x[1]));
            const float peak = loudest <= 1.0f ? loudest : (loudest > 1.0f ? 1.0f : 0.0f);
            const float level = levelDbTable[(int32_t) (peak * 32767.0f + guard)];
            const float over = std::max (level - current[dynamicsThreshold], 0.0f);
            const float coefficient = over <= dynamicsEnvelope ? release : attack;
            dynamicsEnvelope = (dynamicsEnvelope - over) * coefficient + over + guard;
            // The attenuation table spans 40 dB, about 819 entries per dB, so 737.28 entries per
            // dB of excess take off 0.9 dB each, a ratio of 10:1. An excess of 10 dB reads entry
            // 7372, a gain of about 0.355 or -9 dB.
            const float index = std::clamp (dynamicsEnvelope * 737.28f + guard, 0.0f, 32767.0f);
            const float gain = makeupGain * attenuationTable[(int32_t) index];
            x[0] *= gain;
            x[1] *= gain;
        }

        const bool active[2] = { activeLeft, activeRight };
        const float t = current[clipThreshold];
        const float k = current[clipShape];
        for (int32_t c = 0; c < 2; ++c)
        {
            if (! active[c])
            {
                io[c][n] = 0.0f;
                continue;
            }

            int32_t& ip = interpolationPosition[c];
            // Wrapping by mask needs phaseTaps, and kernelTaps below, to be powers of two.
            ip = (ip + 1) & (phaseTaps - 1);
            // The factor 4 makes up for the three zeros that upsampling implies between inputs;
            // without it the level would drop to a quarter.
            interpolationHistory[c][ip] = interpolationHistory[c][ip + phaseTaps] = 4.0f * x[c];
            // newest at ip + 16, older ones below it
            const float* h = interpolationHistory[c] + ip + phaseTaps;

            int32_t& dp = decimationPosition[c];
            // Phase p uses every fourth kernel tap starting at p, which skips the products with
            // the implied zeros.
            for (int32_t p = 0; p < 4; ++p)
            {
                float sum = 0.0f;
                for (int32_t j = 0; j < phaseTaps; ++j)
                    sum += kernel[4 * j + p] * h[-j];
                dp = (dp + 1) & (kernelTaps - 1);
                decimationHistory[c][dp] = decimationHistory[c][dp + kernelTaps] = clip (sum, t, k);
            }

            // Runs once per four clipped values, since the other three outputs would be dropped.
            // Both filters together delay unclipped sound by 63 oversampled steps, which from this
            // reading point comes to exactly 15 samples.
            const float* d = decimationHistory[c] + dp + kernelTaps;
            float out = 0.0f;
            for (int32_t j = 0; j < kernelTaps; ++j)
                out += kernel[j] * d[-j];
            io[c][n] = out;
        }
    }
}
