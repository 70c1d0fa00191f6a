#pragma once

#include "dsp/ZeroPageBuffer.h"
#include "effects/DelayTailActivity.h"
#include "effects/ReturnStripEq.h"
#include "dsp/SampleRateContext.h"

#include <cstdint>
#include <vector>

// The send delay (FX 2): a stereo echo, free or in note fractions of the host
// tempo, with a filtered feedback path, a stereo spread that delays the left
// output further, and the return-strip EQ. Processes in place and outputs only
// the delayed signal.
class StereoDelayEffect
{
public:
    explicit StereoDelayEffect (const ReturnStripEqTables& eqTables);

    void setSampleRate (float sampleRate);
    // Empties the lines and the filter, and puts the delay straight at its
    // target times (no glide).
    void clear();
    void process (float* left, float* right, int32_t count);
    // Faults the lines' pages in on the calling thread, so that the blocks
    // after switching the delay on do not; any thread but one resizing them.
    void populate() const noexcept
    {
        for (const auto* line : { &leftLine, &rightLine, &spreadLine })
            line->populate();
    }

    // Host tempo in BPM; zero, negative or non-finite tempi keep the last good one.
    void setTempo (double bpm);
    void updateDelayTimes();

    // Settings 0..1 unless stated; each takes effect at once (times glide).
    void setDelayTime (float x);
    void setSync (bool on);
    void setJoinChannels (bool on);
    // Note fraction of a bar per side: nominator and denominator 1..32;
    // scale index 0 Triplet, 1 Dotted, 2 Full (any other index keeps the scale).
    void setLeftNominator (int32_t n);
    void setLeftDenominator (int32_t n);
    void setLeftScale (int32_t index);
    void setRightNominator (int32_t n);
    void setRightDenominator (int32_t n);
    void setRightScale (int32_t index);
    void setSpread (float x);
    void setFeedback (float x);
    void setFeedbackCutoff (float x);
    void setFeedbackResonance (float x);
    // 0 off, 1 low-pass, 2 band-pass, 3 high-pass.
    void setFeedbackType (int32_t type);

    void setStripEqEnabled (bool on) { stripEq.setEnabled (on); }
    ReturnStripEq& returnStripEq() noexcept { return stripEq; }

    // Delay targets in samples (left, right) and the longest delay the ring allows.
    float getLeftDelayTarget() const noexcept { return targetLeftDelay; }
    float getRightDelayTarget() const noexcept { return targetRightDelay; }
    int32_t getMaxDelay() const noexcept { return ringLength - 32; }
    bool isActive() const noexcept { return tail.isActive(); }

private:
    struct FilterHistory
    {
        float s1 = 0.0f, s2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    };
    // The feedback filter's coefficients (all 0 with the filter off), which change
    // only through the setters: worked out once per block, run on each channel.
    struct FeedbackFilter
    {
        float b0 = 0.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float run (FilterHistory& h, float s) const noexcept;
    };
    FeedbackFilter feedbackFilter() const noexcept;
    // The filter of the type the line hears now, the filter off as a wire,
    // part of the way through a glide from another type.
    FeedbackFilter heardFilter (const FeedbackFilter& target) const noexcept;

    // The filter's sine and cosine per half-hertz step at one rate, shared by
    // every delay of the process at that rate.
    struct FilterTables
    {
        std::vector<float> sine, cosine;
    };
    static const FilterTables& filterTables (double sampleRate);
    static double scaleForIndex (int32_t index, double previous) noexcept;
    // Empties the lines now, or (now false) over the blocks that follow.
    void zeroLines (bool now);

    double tempo = 120.0;
    double leftScale = 1.0, rightScale = 1.0;
    int32_t leftNominator = 1, leftDenominator = 1, rightNominator = 1, rightDenominator = 1;
    float syncEnabled = 0.0f;
    float joinChannels = 0.0f;
    float spreadSetting = 0.0f;
    float feedbackSetting = 0.5f;
    float delayTimeSetting = 0.1f;
    float cutoffSetting = 0.0f, resonanceSetting = 0.0f;
    int32_t filterTypeSetting = 0;

    SampleRateContext context;
    ReturnStripEq stripEq;
    const float* filterSineTable = nullptr;
    const float* filterCosineTable = nullptr;
    ZeroPageBuffer leftLine, rightLine, spreadLine;
    int32_t ringLength = 0;
    int32_t writeIndex = 0;

    float spread = 0.0f, leftDelay = 0.0f, rightDelay = 0.0f, feedback = 0.0f;
    float targetSpread = 0.0f, targetLeftDelay = 0.0f, targetRightDelay = 0.0f, targetFeedback = 0.45f;

    DelayTailActivity tail;
    float tapLeft = 0.0f, tapRight = 0.0f;
    FilterHistory historyLeft, historyRight;
    float cutoffIndex = 3000.0f;
    float filterQ = 0.1f;
    int32_t filterType = 0;
    // Another feedback type while echoes sound: the filter's coefficients glide
    // from those the line heard to the new type's (every type shares its
    // poles, and the way between two stable filters stays stable), so what
    // the line takes in, and plays out a delay later, never steps.
    FeedbackFilter typeGlideFrom;
    int32_t typeGlideDone = 0, typeGlideLength = 1;
};
