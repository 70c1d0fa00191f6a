#pragma once

#include "dsp/SampleRateContext.h"

#include <cstdint>

// The Phaser insert (also the optional stage after the String Ensemble): per
// channel a pair of swept second-order all-passes run at twice the rate with
// feedback, mixed with the input to form the notches, plus a high-passed
// "bite" that grows with feedback. Processes in place.
class PhaserEffect
{
public:
    PhaserEffect();

    void setSampleRate (float sampleRate);
    // Empties the filter histories so a reselected insert starts clean.
    void clear();
    // No sound has passed since the settings changed: they, and each channel's
    // sweep, take their values at once.
    void settle() noexcept;
    void process (float* left, float* right, int32_t count);

    // Settings as the configurer writes them (rates 0..1 through the shared rate map).
    void setRate (double x);
    void setSweepDepth (double x);
    void setSweepOffset (double x);
    void setSecondRate (double x);
    void setSecondDepth (double x);
    void setFeedback (double x);
    // Right-channel LFO offset in units of pi.
    void setStereo (double x);
    void setOutputLevel (float x);

    double getRateFactor() const noexcept { return rateFactor; }

private:
    struct Section
    {
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    struct Channel
    {
        double phase[2] {}; // left: phases; right: base phases
        double shiftedPhase[2] {}; // right only: base + stereo offset
        double lowHighPass[2] {}; // 50 Hz: previous input, output
        double highHighPass[2] {}; // 5000 Hz: previous input, output
        double sweep = 0.0;
        Section a, b;
        float lastOutput = 0.0f;
        bool active = true;
        double envelope = 0.0;
    };

    void processChannel (Channel& ch, float& sample, bool isRight) noexcept;
    // Where the sweep heads for the two LFOs' values.
    double sweepTargetOf (const double lfo[2]) const noexcept;

    const double* sweepTable = nullptr;
    double rateSetting = 0.288;
    double sweepDepth = 0.792, sweepOffset = 0.048;
    double secondRateSetting = 0.0, secondDepth = 0.0;
    double feedbackSetting = 0.0;
    double stereoSetting = 0.056;
    SampleRateContext context;
    double rateFactor = 1.0;
    double lowPole = 0.0, lowGain = 0.0, highPole = 0.0, highGain = 0.0;
    double rateHz[2] {}, increment[2] {};
    Channel channels[2];
    double sweepSmoothing = 0.01;
    double feedbackAmount = 0.0;
    double envelopeDecay = 0.9999;

    enum Smoothed
    {
        levelValue,
        offsetValue,
        depthValue,
        secondDepthValue,
        stereoValue,
        smoothedCount
    };
    float target[smoothedCount] {};
    float current[smoothedCount] {};
};
