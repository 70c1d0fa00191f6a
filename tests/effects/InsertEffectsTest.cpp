// Decimator, tremolo, vowel filter, distortion and phaser.
#include "EffectHarness.h"

#include "effects/DecimatorEffect.h"
#include "effects/DecimatorHoldStep.h"
#include "effects/DecimatorTables.h"
#include "effects/DistortionEffect.h"
#include "effects/DistortionTables.h"
#include "effects/PhaserEffect.h"
#include "effects/TremoloEffect.h"
#include "effects/VowelFilterEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace effecttest;

TEST (DecimatorTables, HoldStepPassesThroughItsReferencePoints)
{
    const auto& step = DecimatorTables::get().holdStep;
    ASSERT_EQ ((size_t) DecimatorTables::stepSize, step.size());
    for (int32_t i = 0; i <= 134; ++i)
        ASSERT_EQ (-1.0, step[(size_t) i]) << i;
    for (int32_t i = 4223; i < DecimatorTables::stepSize; ++i)
        ASSERT_EQ (0.0, step[(size_t) i]) << i;

    struct Point
    {
        int32_t position;
        double value;
    };
    for (const Point& p :
         { Point { 761, -0.5 }, Point { 874, 0.0 }, Point { 976, 0.21258325725736515 }, Point { 1152, -0.104868 },
           Point { 1536, -0.060847 }, Point { 2048, 0.023677 }, Point { 3072, -0.003310 }, Point { 4096, 1.89e-5 } })
        EXPECT_DOUBLE_EQ (p.value, step[(size_t) p.position]) << p.position;

    // The peak sits on its point, the rise is monotonic up to it and the
    // curve has no jumps.
    const auto peak = std::max_element (step.begin(), step.end()) - step.begin();
    EXPECT_EQ (976, peak);
    for (int32_t i = 135; i < 976; ++i)
        ASSERT_GE (step[(size_t) i + 1], step[(size_t) i]) << i;
    for (size_t i = 1; i < step.size(); ++i)
        ASSERT_LT (std::abs (step[i] - step[i - 1]), 0.01) << i;
}

// The distortion reads the curves the build computed; they must be the
// generator's, bit for bit.
TEST (DistortionTables, BuiltCurvesAreTheGeneratorsCurves)
{
    const auto fresh = DistortionTables::generate();
    ASSERT_EQ (fresh.size(), DistortionTables::totalSize);
    EXPECT_EQ (std::memcmp (fresh.data(), DistortionTables::points, fresh.size() * sizeof (float)), 0);
    EXPECT_EQ (DistortionEffect::oversamplingKernel(), DistortionTables::points + DistortionTables::kernelOffset);
}

// The decimator reads the hold step the build computed; it must be the
// generator's, bit for bit.
TEST (DecimatorTables, BuiltHoldStepIsTheGeneratorsStep)
{
    const auto fresh = DecimatorHoldStep::generate();
    const auto& built = DecimatorTables::get().holdStep;
    ASSERT_EQ (fresh.size(), built.size());
    EXPECT_EQ (std::memcmp (fresh.data(), built.data(), fresh.size() * sizeof (double)), 0);
}

TEST (Decimator, HeldRateFollowsTheFrequencyMapAtEveryRate)
{
    EXPECT_DOUBLE_EQ (0.001, DecimatorEffect::mapFrequency (0.0));
    EXPECT_NEAR (0.0750961, DecimatorEffect::mapFrequency (0.25), 1e-6);
    EXPECT_NEAR (0.1765137, DecimatorEffect::mapFrequency (0.5), 1e-6);
    EXPECT_NEAR (0.4206010, DecimatorEffect::mapFrequency (0.75), 1e-6);
    EXPECT_DOUBLE_EQ (1.0, DecimatorEffect::mapFrequency (1.0));
    EXPECT_DOUBLE_EQ (0.001, DecimatorEffect::mapFrequency (std::numeric_limits<double>::quiet_NaN()));

    for (double rate : { 22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (double x : { 0.0, 0.25, 0.5, 0.75, 1.0 })
        {
            DecimatorEffect d;
            d.setSampleRate ((float) rate);
            d.setFrequency (x);
            // Above the host rate it holds every sample.
            const double expected = std::min (DecimatorEffect::mapFrequency (x) * 44100.0, rate);
            EXPECT_NEAR (expected, d.getHoldRatio() * rate, 1e-6 * expected) << rate << " Hz, x " << x;

            std::vector<float> l ((size_t) rate), r ((size_t) rate);
            for (size_t i = 0; i < l.size(); ++i)
                l[i] = r[i] = (float) i / (float) rate;
            d.setQuantize (1.0f); // off
            d.process (l.data(), r.data(), (int32_t) l.size());
            ASSERT_TRUE (std::isfinite (l.back()));
        }
}

TEST (Decimator, OneBitOutputSettlesOnZeroOrOne)
{
    DecimatorEffect d;
    d.setFrequency (0.0); // 44.1 Hz held rate
    d.setQuantize (0.0f); // "1 bit"
    EXPECT_EQ (1.0, d.getQuantizeLevels());
    const size_t length = 44100;
    std::vector<float> l (length), r (length);
    for (size_t i = 0; i < length; ++i)
        l[i] = r[i] = std::sin ((float) i * 0.003f) * 1.2f;
    d.process (l.data(), r.data(), (int32_t) length);
    // Each held value lasts 1000 samples; the steps settle within 34.
    size_t checked = 0;
    for (size_t i = 2000; i < length; ++i)
        if (i % 1000 > 100 && i % 1000 < 990)
        {
            // Only the denormal guard of the settled steps may remain.
            ASSERT_TRUE (std::abs (l[i]) < 1e-15f || std::abs (l[i] - 1.0f) < 1e-15f) << i << ": " << l[i];
            ++checked;
        }
    EXPECT_GT (checked, 30000u);
}

TEST (Decimator, QuantizeLevels)
{
    DecimatorEffect d;
    struct Case
    {
        float x;
        double levels;
    };
    for (const Case& c : { Case { 0.0f, 1.0 }, Case { 15.0f / 16.0f, 65535.0 }, Case { 1.0f, 131071.0 } })
    {
        d.setQuantize (c.x);
        EXPECT_EQ (c.levels, d.getQuantizeLevels()) << c.x;
    }
}

TEST (Decimator, FullRateBelowReferenceRateDoesNotReadPastItsTables)
{
    // Frequency 1 at 32 kHz used to ask for more than one hold per sample.
    DecimatorEffect d;
    d.setSampleRate (32000.0f);
    d.setFrequency (1.0);
    d.setAntiAliasing (true);
    EXPECT_DOUBLE_EQ (1.0, d.getHoldRatio());
    auto l = noise (64000, 1), r = noise (64000, 2);
    d.process (l.data(), r.data(), 64000);
    // Holding every sample passes the input through, delayed and band-limited.
    double energy = 0.0;
    for (size_t i = 1000; i < 64000; ++i)
    {
        ASSERT_TRUE (std::isfinite (l[i]));
        energy += (double) l[i] * l[i];
    }
    EXPECT_GT (energy, 1000.0);
}

TEST (Tremolo, DepthZeroPassesInputUnchanged)
{
    TremoloEffect t;
    t.setDepth (0.0f);
    t.setRate (0.7f);
    auto l = noise (20000, 1), r = noise (20000, 2);
    const auto inL = l, inR = r;
    t.process (l.data(), r.data(), 20000);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_EQ (inL[i], l[i]) << i;
        ASSERT_EQ (inR[i], r[i]) << i;
    }
}

TEST (Tremolo, SpreadOnePutsTheRightChannelHalfACycleBehind)
{
    TremoloEffect t;
    t.setDepth (1.0f);
    t.setRate (0.5f);
    t.setStereoSpread (1.0f);
    t.setSampleRate (44100.0f);
    std::vector<float> l (100000, 1.0f), r (100000, 1.0f);
    t.process (l.data(), r.data(), (int32_t) l.size());
    double difference = std::remainder ((double) t.getRightPhase() - (double) t.getLeftPhase(), 2.0 * M_PI);
    EXPECT_NEAR (M_PI, std::abs (difference), 1e-3);

    // Depth 1 swings between near silence and the full signal.
    float minL = 2.0f, maxL = -1.0f;
    for (size_t i = 50000; i < l.size(); ++i)
    {
        minL = std::min (minL, l[i]);
        maxL = std::max (maxL, l[i]);
    }
    EXPECT_LT (minL, 0.2f);
    EXPECT_GT (maxL, 0.8f);

    t.setStereoSpread (0.0f);
    t.setSampleRate (44100.0f);
    std::fill (l.begin(), l.end(), 1.0f);
    std::fill (r.begin(), r.end(), 1.0f);
    t.process (l.data(), r.data(), (int32_t) l.size());
    for (size_t i = 0; i < l.size(); ++i)
        ASSERT_EQ (l[i], r[i]) << i;
}

TEST (Tremolo, RateChangeKeepsTheCycleInSeconds)
{
    // Re-prepared for a new rate, the tremolo keeps its speed in hertz: twice
    // the rate takes twice the samples to the same point of the cycle.
    TremoloEffect reference, moved;
    for (auto* t : { &reference, &moved })
    {
        t->setDepth (1.0f);
        t->setRate (0.3f);
    }
    reference.setSampleRate (44100.0f);
    moved.setSampleRate (88200.0f);

    std::vector<float> l (30000, 1.0f), r (30000, 1.0f);
    reference.process (l.data(), r.data(), 15000);
    moved.process (l.data(), r.data(), 30000);
    const double difference = std::remainder ((double) moved.getLeftPhase() - (double) reference.getLeftPhase(), 2.0 * M_PI);
    EXPECT_NEAR (0.0, difference, 1e-3);
    EXPECT_GT (reference.getLeftPhase(), 0.1f);
}

TEST (VowelFilter, SopranoVowelAFormants)
{
    VowelFilterEffect v;
    v.setVocalType (1);
    for (int32_t slot = 0; slot < 5; ++slot)
        v.setVowel (slot, slot);
    v.setPosition (0.0f, false);
    v.setLfoDepth (0.0f);
    // The single-precision glides stop within a few ulps of their targets.
    std::vector<float> l (100000, 0.0f), r (100000, 0.0f);
    v.process (l.data(), r.data(), (int32_t) l.size());
    const float frequencies[] = { 800, 1150, 2900, 3900 };
    const float gains[] = { 1.0f, 0.501f, 0.025f, 0.1f };
    for (int32_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR (frequencies[i], v.getFormantFrequency (i), 0.1f) << i;
        EXPECT_NEAR (gains[i], v.getFormantGain (i), 1e-4f) << i;
    }

    // Position 0.1 is half way from A to E.
    v.setPosition (0.1f, true);
    const float mid[] = { 575, 1575, 2850, 3750 };
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR (mid[i], v.getFormantFrequency (i), 0.01f) << i;
}

TEST (VowelFilter, ConstantInputGivesThree)
{
    VowelFilterEffect v;
    std::vector<float> l (200000, 1.0f), r (200000, 1.0f);
    v.process (l.data(), r.data(), (int32_t) l.size());
    EXPECT_EQ (3.0f, l.back());
    EXPECT_EQ (3.0f, r.back());
}

TEST (VowelFilter, UnknownVocalTypeOrSlotChangesNothing)
{
    VowelFilterEffect v;
    v.setVocalType (4);
    v.setVocalType (6);
    v.setVocalType (-1);
    EXPECT_EQ (4, v.getVocalType());
    v.setVowel (5, 0);
    v.setVowel (0, 7);
    v.setPosition (0.0f, true);
    EXPECT_EQ (650.0f, v.getFormantFrequency (0)); // tenor A untouched
}

TEST (Distortion, QuietSignalPassesWithMakeUpGainOnly)
{
    DistortionEffect d;
    d.setThreshold (0.0f); // clip at full scale
    d.setDynamics (0.0f);
    std::vector<float> l (20000), r (20000);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = 0.1f * std::sin ((float) i * 0.05f);
    const auto input = l;
    d.process (l.data(), r.data(), (int32_t) l.size());
    // Through the oversampling filters: the same level, a short delay later.
    float peakIn = 0.0f, peakOut = 0.0f;
    for (size_t i = 5000; i < l.size(); ++i)
    {
        peakIn = std::max (peakIn, std::abs (input[i]));
        peakOut = std::max (peakOut, std::abs (l[i]));
    }
    EXPECT_NEAR (peakIn, peakOut, 0.005f);
}

TEST (Distortion, HugeInputStaysFiniteAndBounded)
{
    DistortionEffect d;
    d.setPreamp (1.0f);
    d.setShape (0.0f);
    for (float big : { 1e6f, 1e30f, -1e30f, std::numeric_limits<float>::max() })
    {
        std::vector<float> l (4000, big), r (4000, -big);
        d.process (l.data(), r.data(), 4000);
        for (size_t i = 0; i < l.size(); ++i)
            ASSERT_TRUE (std::isfinite (l[i]) && std::abs (l[i]) < 10.0f) << big << " at " << i;
        d.clear();
    }
}

TEST (Distortion, ANanSampleDoesNotPoisonTheLevelFollower)
{
    // A stray NaN must read a table end, not an undefined index, and must not
    // leave the dynamics envelope stuck at NaN for the rest of the note.
    DistortionEffect d;
    d.setDynamics (1.0f);
    std::vector<float> l (8000), r (8000);
    for (size_t i = 0; i < l.size(); ++i)
        l[i] = r[i] = 0.5f * std::sin ((float) i * 0.05f);
    l[100] = r[100] = std::numeric_limits<float>::quiet_NaN();
    d.process (l.data(), r.data(), (int32_t) l.size());
    for (size_t i = 4000; i < l.size(); ++i)
        ASSERT_TRUE (std::isfinite (l[i]) && std::isfinite (r[i])) << i;
}

TEST (Phaser, QuietChannelPassesUnchanged)
{
    PhaserEffect p;
    std::vector<float> silence (1000, 0.0f), l (5000, 1e-5f), r (5000, -1e-5f);
    p.process (silence.data(), silence.data(), 1000); // falls idle
    p.process (l.data(), r.data(), 5000);
    for (size_t i = 0; i < l.size(); ++i)
    {
        ASSERT_EQ (1e-5f, l[i]);
        ASSERT_EQ (-1e-5f, r[i]);
    }
}

TEST (Phaser, RateFactorFollowsStandardRatesOnly)
{
    PhaserEffect p;
    p.setSampleRate (48000.0f);
    EXPECT_DOUBLE_EQ (1.034, p.getRateFactor());
    p.setSampleRate (32000.0f);
    EXPECT_DOUBLE_EQ (1.034, p.getRateFactor());
    p.setSampleRate (192000.0f);
    EXPECT_DOUBLE_EQ (1.1363, p.getRateFactor());
}
