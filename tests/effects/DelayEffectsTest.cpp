// The fractional-delay kernel, the modulated delay and the stereo delay.
#include "EffectHarness.h"

#include "effects/FractionalDelayKernel.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/StereoDelayEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

using namespace effecttest;

namespace
{
// Finds the sample of largest magnitude, so a negative peak counts like a positive one. The strict
// comparison keeps the first of equal peaks, and an empty vector gives 0.
size_t peakIndex (const std::vector<float>& v)
{
    size_t best = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if (std::abs (v[i]) > std::abs (v[best]))
            best = i;
    return best;
}

} // namespace

// The weights of each phase must sum to 1: over a line of ones the read returns that sum. If
// phases differed, a gliding delay would change the level of a steady signal as it moved through
// them.
TEST (FractionalDelayKernel, UnityGainAtDcForEveryPhase)
{
    const auto& kernel = FractionalDelayKernel::get();
    float ones[FractionalDelayKernel::taps];
    std::fill (std::begin (ones), std::end (ones), 1.0f);
    for (int32_t phase = 0; phase < FractionalDelayKernel::phases; ++phase)
        EXPECT_NEAR (1.0f, kernel.read (ones, FractionalDelayKernel::taps - 1, phase), 1e-4f) << "phase " << phase;
}

TEST (FractionalDelayKernel, ImpulseLeavesSixteenSamplesAfterTheDelayAcrossTheWrap)
{
    // A small ring stored twice, written sample by sample; the impulse is
    // written just before the write position wraps.
    constexpr int32_t ring = 64;
    const auto& kernel = FractionalDelayKernel::get();
    for (float delay : { 0.0f, 3.0f, 10.25f, 20.5f, 31.75f })
    {
        std::vector<float> line (2 * ring, 0.0f), out;
        int32_t w = 0;
        for (int32_t n = 0; n < 3 * ring; ++n)
        {
            const float x = n == ring - 2 ? 1.0f : 0.0f;
            line[(size_t) w] = line[(size_t) (w + ring)] = x;
            // Reading back from the upper copy keeps the position well above the start of the
            // line: the lowest is 0 + 64 - 31.75 = 32.25. The samples behind it then lie in one
            // stretch, even just after the write position wraps.
            out.push_back (kernel.readAt (line.data(), (double) (w + ring) - delay));
            w = (w + 1) % ring;
        }
        // The impulse goes in at sample 62, so a delay of 10.25 should peak at 72.25 plus the
        // kernel's latency. Peaks fall on whole samples, hence the tolerance of one.
        const auto expected = (double) (ring - 2) + delay + FractionalDelayKernel::latency;
        EXPECT_NEAR (expected, (double) peakIndex (out), 1.0) << "delay " << delay;
    }
}

TEST (StereoDelay, DelayTimeLaws)
{
    StereoDelayEffect delay (ReturnStripEqTables::from (tablesAt (44100.0)));
    delay.setSampleRate (44100.0f);

    delay.setDelayTime (0.5f);
    // The setting is scaled so that 1.0 reaches 191968 samples at 192 kHz, slightly less than a
    // second: 0.5 * 44100 * 191968 / 192000 = 22046.3.
    EXPECT_NEAR (22046.3, delay.getLeftDelayTarget(), 0.05);
    EXPECT_EQ (delay.getLeftDelayTarget(), delay.getRightDelayTarget());

    // A whole note at 120 BPM lasts 2 s, so 3/16 is 0.375 s. The triplet takes 2/3 of its length,
    // 0.5 s becoming 0.333 s, and the dotted note 3/2, 0.25 s becoming 0.375 s.
    struct Case
    {
        int32_t nominator, denominator, scaleIndex;
        double seconds;
    };
    // 3/16 full, 1/4 triplet, 1/8 dotted at 120 BPM (scale index 0 triplet, 1 dotted, 2 full).
    for (const Case& c : { Case { 3, 16, 2, 0.375 }, Case { 1, 4, 0, 1.0 / 3.0 }, Case { 1, 8, 1, 0.375 } })
    {
        delay.setSync (true);
        delay.setTempo (120.0);
        delay.setLeftNominator (c.nominator);
        delay.setLeftDenominator (c.denominator);
        delay.setLeftScale (c.scaleIndex);
        EXPECT_NEAR (c.seconds * 44100.0, delay.getLeftDelayTarget(), 0.01) << c.nominator << "/" << c.denominator;
    }

    // Join makes the right side follow the left whatever its own settings.
    delay.setRightNominator (7);
    // The left side still holds the dotted 1/8 from the last case, so with 7 as the right
    // nominator the sides can agree only through the join.
    delay.setJoinChannels (true);
    EXPECT_EQ (delay.getLeftDelayTarget(), delay.getRightDelayTarget());

    // A missing or broken tempo keeps the last good one.
    const float before = delay.getLeftDelayTarget();
    // The comparison is exact: a rejected tempo must leave the target as it was at 120 BPM,
    // without any drift.
    for (double bad : { 0.0, -10.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        delay.setTempo (bad);
        EXPECT_EQ (before, delay.getLeftDelayTarget()) << bad;
    }

    // Slow tempo and a long fraction play at the longest delay.
    delay.setTempo (60.0);
    // The scale is still dotted, so this asks for 32 whole notes of 4 s times 1.5, or 192 s, far
    // beyond the line. The target must stop at the longest delay.
    delay.setLeftNominator (32);
    delay.setLeftDenominator (1);
    EXPECT_EQ ((float) delay.getMaxDelay(), delay.getLeftDelayTarget());
}

// Each pass through the loop returns 0.9 times the feedback setting, so a constant 1 builds up to
// the geometric sum 1 / (1 - 0.9 * feedback): 1 at no feedback, about 1.82 at half and 10 at full.
// Even full feedback therefore converges. The output is the wet signal alone, as a dry share would
// raise every one of these sums.
TEST (StereoDelay, ConstantInputSettlesAtTheFeedbackSum)
{
    for (float feedback : { 0.0f, 0.5f, 1.0f })
    {
        StereoDelayEffect delay (ReturnStripEqTables::from (tablesAt (44100.0)));
        delay.setSampleRate (44100.0f);
        delay.setDelayTime (0.002f); // about 88 samples
        delay.setFeedback (feedback);
        delay.clear();
        // At about 88 samples a pass this is well over a thousand passes, so even the slowest
        // case, 0.9 per pass, has settled long before the last sample.
        std::vector<float> left (200000, 1.0f), right (200000, 1.0f);
        delay.process (left.data(), right.data(), (int32_t) left.size());
        EXPECT_NEAR (1.0 / (1.0 - 0.9 * feedback), left.back(), 2e-3) << feedback;
        EXPECT_NEAR (1.0 / (1.0 - 0.9 * feedback), right.back(), 2e-3) << feedback;
    }
}

TEST (StereoDelay, ShortSoundStillEchoesAfterTheDelay)
{
    StereoDelayEffect delay (ReturnStripEqTables::from (tablesAt (44100.0)));
    delay.setSampleRate (44100.0f);
    delay.setDelayTime (0.05f); // about 2205 samples, far longer than the sound
    delay.setFeedback (0.0f);
    delay.clear();
    std::vector<float> left (6000, 0.0f), right (6000, 0.0f);
    left[0] = right[0] = 1.0f;
    delay.process (left.data(), right.data(), (int32_t) left.size());
    // The buffers are processed in place, so the click at sample 0 must be replaced as well: had
    // it stayed at full level, the peak search would find it there instead of the echo.
    const auto expected = (double) delay.getLeftDelayTarget() + FractionalDelayKernel::latency;
    EXPECT_NEAR (expected, (double) peakIndex (left), 1.0);
    // A fractional delay spreads the click over several samples, so its peak may be lower than 1
    // but must stay clearly audible.
    EXPECT_GT (std::abs (left[peakIndex (left)]), 0.5f);
}

TEST (StereoDelay, SpreadDelaysTheLeftOutputByHalfTheDelay)
{
    StereoDelayEffect delay (ReturnStripEqTables::from (tablesAt (44100.0)));
    delay.setSampleRate (44100.0f);
    delay.setDelayTime (0.02f);
    delay.setFeedback (0.0f);
    delay.setSpread (1.0f);
    delay.clear();
    std::vector<float> left (4000, 0.0f), right (4000, 0.0f);
    left[0] = right[0] = 1.0f;
    delay.process (left.data(), right.data(), (int32_t) left.size());
    // With full spread the right side keeps the delay d and the left gets d * 1.5. For a d of
    // about 882 samples the left peak comes near 1323, plus the kernel's latency on both sides.
    const double d = delay.getLeftDelayTarget();
    EXPECT_NEAR (d + FractionalDelayKernel::latency, (double) peakIndex (right), 1.0);
    EXPECT_NEAR (d * 1.5 + FractionalDelayKernel::latency, (double) peakIndex (left), 1.5);
}

TEST (StereoDelay, ClearDropsEveryEarlierSound)
{
    StereoDelayEffect delay (ReturnStripEqTables::from (tablesAt (44100.0)));
    delay.setSampleRate (44100.0f);
    delay.setDelayTime (0.05f);
    delay.setFeedback (0.9f);
    delay.setSpread (0.5f);
    delay.clear();
    auto left = noise (20000, 3), right = noise (20000, 4);
    delay.process (left.data(), right.data(), (int32_t) left.size());
    delay.clear();
    // The silence is much longer than the delay, so anything left in the line would have time to
    // come round, and the feedback of 0.9 would repeat it. The test asks for exact zeros, not just
    // a low level.
    std::vector<float> l2 (100000, 0.0f), r2 (100000, 0.0f);
    delay.process (l2.data(), r2.data(), (int32_t) l2.size());
    for (size_t i = 0; i < l2.size(); ++i)
        ASSERT_TRUE (l2[i] == 0.0f && r2[i] == 0.0f) << i;
}

TEST (StereoDelay, ResonantFeedbackFilterStaysStableAtLowRates)
{
    // At 32 kHz the top cutoff would sit at Nyquist; the loop must not blow up.
    for (double rate : { 22050.0, 32000.0 })
        for (int32_t type : { 1, 2, 3 })
        {
            StereoDelayEffect delay (ReturnStripEqTables::from (tablesAt (rate)));
            delay.setSampleRate ((float) rate);
            delay.setDelayTime (0.01f);
            delay.setFeedback (1.0f);
            delay.setFeedbackType (type);
            delay.setFeedbackCutoff (1.0f);
            delay.setFeedbackResonance (1.0f);
            delay.clear();
            auto left = noise ((size_t) rate * 5, 9), right = noise ((size_t) rate * 5, 10);
            delay.process (left.data(), right.data(), (int32_t) left.size());
            float peak = 0.0f;
            // Only the second half counts: the loop has had 2.5 s to build up by then, so a
            // runaway would show clearly. The limit of 100 leaves room for the resonance and the
            // feedback sum.
            for (size_t i = left.size() / 2; i < left.size(); ++i)
                peak = std::max ({ peak, std::abs (left[i]), std::abs (right[i]) });
            EXPECT_LT (peak, 100.0f) << rate << " Hz, type " << type;
        }
}

// A feedback type switched while echoes of a smooth tone sound, from each
// type to each other: what the line takes in at the switch comes out a delay
// later, and no sample step there stands more than 6 dB over the tone's own
// steps before the switch and once the new type has settled.
TEST (StereoDelay, FeedbackTypeSwitchedWhileEchoingDoesNotStep)
{
    constexpr double rate = 44100.0;
    const int switchAt = (int) (0.3 * rate), total = (int) (0.5 * rate);
    // Finds the largest jump between neighbouring samples in [from, to). It reads the sample
    // before the range too, so from must be at least 1; an empty range gives 0.
    const auto largestStep = [] (const std::vector<float>& x, int from, int to) {
        float largest = 0.0f;
        for (int i = from; i < to; ++i)
            largest = std::max (largest, std::abs (x[(size_t) i] - x[(size_t) i - 1]));
        return largest;
    };
    double worstDb = -1.0e9;
    for (int32_t from = 0; from < 4; ++from)
        for (int32_t to = 0; to < 4; ++to)
        {
            if (from == to)
                continue;
            // A new effect for each pair keeps the echoes and filter state of one switch out of
            // the next.
            StereoDelayEffect delay (ReturnStripEqTables::from (tablesAt (rate)));
            delay.setSampleRate ((float) rate);
            delay.setDelayTime (0.01f);
            delay.setFeedback (0.7f);
            delay.setFeedbackCutoff (0.3f);
            delay.setFeedbackResonance (0.8f);
            delay.setFeedbackType (from);
            delay.clear();
            std::vector<float> left ((size_t) total), right ((size_t) total);
            for (size_t i = 0; i < left.size(); ++i)
                left[i] = right[i] = 0.3f * (float) std::sin (2.0 * 3.141592653589793 * 220.0 * (double) i / rate);
            // Splitting the call puts the switch exactly on switchAt. The first call overwrites
            // only its own part of the buffers, so the rest still holds the input tone for the
            // second.
            delay.process (left.data(), right.data(), switchAt);
            delay.setFeedbackType (to);
            delay.process (left.data() + switchAt, right.data() + switchAt, total - switchAt);
            // The tone's own steps come from the 0.1 s before the switch and from 0.1 s after it
            // onwards; the gap keeps the disturbance itself out of the reference. The larger of
            // the two is taken because the types may settle at different levels.
            const float usual = std::max (largestStep (left, switchAt - (int) (0.1 * rate), switchAt),
                                          largestStep (left, switchAt + (int) (0.1 * rate), total));
            // The delay is about 441 samples and this window 1764, so it covers the switch and the
            // first few returns of what the line took in then.
            const float atSwitch = largestStep (left, switchAt, switchAt + (int) (0.04 * rate));
            // 6 dB is about a factor of two: a step of 0.019 against a usual 0.01 gives 5.6 dB and
            // passes.
            const double overDb = 20.0 * std::log10 (atSwitch / usual);
            EXPECT_LE (overDb, 6.0) << "type " << from << " to " << to;
            worstDb = std::max (worstDb, overDb);
        }
    std::printf ("feedback type switched while echoing: worst step %+.1f dB over the tone's own\n", worstDb);
}

TEST (StereoDelay, RingGrowsWithVeryHighRates)
{
    StereoDelayEffect delay (ReturnStripEqTables::from (tablesAt (44100.0)));
    delay.setSampleRate (384000.0f);
    delay.setDelayTime (1.0f);
    EXPECT_LE (delay.getLeftDelayTarget(), (float) delay.getMaxDelay());
    // The full setting at 384 kHz is 383936 samples, twice the 191968 at 192 kHz. A ring that kept
    // its length for lower rates could not hold it, and the target would be cut short.
    EXPECT_NEAR (384000.0 / 192000.0 * 191968.0, delay.getLeftDelayTarget(), 0.5);
}

TEST (ModulatedDelay, IdleOutputsExactZerosAndHoldsItsLfo)
{
    ModulatedDelayEffect chorus;
    chorus.setSecondLevel (1.0);
    auto left = noise (5000, 1), right = noise (5000, 2);
    chorus.process (left.data(), right.data(), 5000);
    // Let it fall idle, then check it stays silent with its LFO standing still.
    std::vector<float> l (300000, 0.0f), r (300000, 0.0f);
    chorus.process (l.data(), r.data(), (int32_t) l.size());
    // The checks below mean nothing while the effect still runs, so the test stops here if it has
    // not fallen idle.
    ASSERT_FALSE (chorus.isActive());
    float before[4], after[4];
    chorus.getPhases (before);
    std::fill (l.begin(), l.end(), 0.0f);
    std::fill (r.begin(), r.end(), 0.0f);
    chorus.process (l.data(), r.data(), 10000);
    chorus.getPhases (after);
    for (int32_t i = 0; i < 10000; ++i)
        ASSERT_TRUE (l[(size_t) i] == 0.0f && r[(size_t) i] == 0.0f);
    // The phases must match exactly: the LFO may not advance at all during the 10000 idle samples.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ (before[i], after[i]);
}

TEST (ModulatedDelay, ShortSoundStillComesOutOfTheLine)
{
    // A click far shorter than the delay must still be heard.
    ModulatedDelayEffect chorus;
    chorus.setFirstDepth (0.0);
    chorus.setFirstOffset (1.0);
    // Set after the depth and offset, because this makes the settings jump to their targets;
    // otherwise the click could pass while the delay was still gliding.
    chorus.setSampleRate (44100.0f);
    std::vector<float> left (3000, 0.0f), right (3000, 0.0f);
    left[0] = right[0] = 1.0f;
    chorus.process (left.data(), right.data(), (int32_t) left.size());
    // Without depth the LFO cannot move the delay, and the full offset puts it at half of the
    // longest delay less 32 samples.
    const double d = 0.5 * (chorus.getMaxDelay() - 32);
    EXPECT_NEAR (d + FractionalDelayKernel::latency, (double) peakIndex (left), 2.0);
    EXPECT_GT (std::abs (left[peakIndex (left)]), 0.3f);
}

TEST (ModulatedDelay, StereoZeroGivesIdenticalChannels)
{
    ModulatedDelayEffect chorus;
    chorus.setSecondLevel (1.0);
    chorus.setFirstStereo (0.0);
    chorus.setSecondStereo (0.0);
    chorus.setSampleRate (44100.0f); // settings jump to their targets
    auto left = noise (30000, 7);
    // Both channels get the same noise, so any difference in the output could only come from the
    // effect treating the sides differently.
    auto right = left;
    chorus.process (left.data(), right.data(), (int32_t) left.size());
    for (size_t i = 0; i < left.size(); ++i)
        ASSERT_EQ (left[i], right[i]) << i;
}

TEST (ModulatedDelay, ClearDropsOldAudioOnReselection)
{
    ModulatedDelayEffect flanger;
    flanger.setFeedback (1.0, 1.0f);
    auto left = noise (20000, 1), right = noise (20000, 2);
    flanger.process (left.data(), right.data(), 20000);
    flanger.clear();
    std::vector<float> l (5000, 0.0f), r (5000, 0.0f);
    // Silence alone could leave the effect idle and putting out zeros, which would hide old audio
    // still in the line. The limit below is ten times this click, so its own echoes have room.
    l[0] = r[0] = 1e-3f; // wakes it without adding much
    flanger.process (l.data(), r.data(), 5000);
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_LT (std::abs (l[i]) + std::abs (r[i]), 0.01f) << i;
}

TEST (ModulatedDelay, LongestDelayStaysInsideTheRingAtAnyRate)
{
    for (float rate : { 192000.0f, 250000.0f, 384000.0f })
    {
        ModulatedDelayEffect chorus;
        chorus.setSampleRate (rate);
        EXPECT_LE (chorus.getMaxDelay() - 32, chorus.getRingLength() - 32) << rate;
        // Full depth and offset together drive the modulated read towards its far end, where a
        // read outside the ring would be most likely.
        chorus.setFirstDepth (1.0);
        chorus.setFirstOffset (1.0);
        auto left = noise (20000, 1), right = noise (20000, 2);
        chorus.process (left.data(), right.data(), 20000);
        for (float x : left)
            ASSERT_TRUE (std::isfinite (x));
    }
}
