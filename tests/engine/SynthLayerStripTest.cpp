#include "engine/EngineHarness.h"
#include "dsp/MixLaws.h"
#include "parameters/ParameterIds.h"
#include "engine/LayerCompressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using enginetest::EngineHarness;

namespace
{
// Runs the strip of a layer over constant stereo input and returns the last output pair.
struct StripRun
{
    std::vector<float> left, right;
};

StripRun runStrip (SynthLayer& layer, float inLeft, float inRight, int n)
{
    StripRun r { std::vector<float> ((size_t) n, inLeft), std::vector<float> ((size_t) n, inRight) };
    layer.strip.process (r.left.data(), r.right.data(), n);
    return r;
}

class LayerStrip : public ::testing::Test
{
protected:
    EngineHarness h;
    SynthLayer& layer = h.layer (0);

    void settle (float volume, float paning)
    {
        h.setLayer (0, ParameterId::volume, volume);
        h.setLayer (0, ParameterId::paning, paning);
        runStrip (layer, 0.0f, 0.0f, 30000);
    }
};
} // namespace

TEST_F (LayerStrip, BalanceLaws)
{
    struct Case
    {
        float paning, left, right;
    };
    // Input L = 0.3, R = 0.1 at unity volume.
    for (const auto& c : { Case { 0.5f, 0.3f, 0.1f }, Case { 0.0f, 0.4f, 0.0f }, Case { 1.0f, 0.0f, 0.4f } })
    {
        settle (1.0f, c.paning);
        const auto r = runStrip (layer, 0.3f, 0.1f, 64);
        // The gain glide settles within single-precision reach of its target.
        EXPECT_NEAR (r.left.back(), c.left, 1e-4f) << c.paning;
        EXPECT_NEAR (r.right.back(), c.right, 1e-4f) << c.paning;
    }
}

TEST_F (LayerStrip, OutputLagsTheInputByExactlyOneSample)
{
    settle (1.0f, 0.5f);
    std::vector<float> left (16, 0.0f), right (16, 0.0f);
    left[5] = 1.0f;
    layer.strip.process (left.data(), right.data(), 16);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR (left[(size_t) i], i == 6 ? 1.0f : 0.0f, 1e-4f) << i;
}

TEST_F (LayerStrip, MuteRampsToSilence)
{
    settle (1.0f, 0.5f);
    h.setLayer (0, ParameterId::mute, 1.0f);
    const auto r = runStrip (layer, 0.5f, 0.5f, 8000);
    EXPECT_GT (r.left[2], 0.49f);
    EXPECT_LT (r.left[2000], 0.02f);
    EXPECT_LT (r.left.back(), 1e-6f);
}

TEST_F (LayerStrip, CompressorSettlesAtTheRatioBelowTheMakeUpGain)
{
    settle (1.0f, 0.5f);
    h.setLayer (0, ParameterId::compressionRatio, 1.0f); // 1:2
    h.setLayer (0, ParameterId::compressionThreshold, 0.25f); // -12 dB
    h.setLayer (0, ParameterId::compressionAttack, 1.0f); // fast
    h.setLayer (0, ParameterId::compression, 1.0f);
    EXPECT_NEAR (layer.strip.compressor.makeupGain, 1.31257f, 1e-4f);
    const auto r = runStrip (layer, 1.0f, 1.0f, 44100);
    // 12 dB over the threshold at 1:2 loses 6 dB.
    EXPECT_NEAR (r.left.back(), std::pow (10.0f, -6.0f / 20.0f) * 1.31257f, 2e-3f);
}

TEST (LayerCompressorLaws, CoefficientsFollowTheRate)
{
    LayerCompressor c;
    c.setSampleRate (44100.0);
    c.setAttackMode (0);
    const float slow44 = c.attackCoefficient;
    EXPECT_NEAR (slow44, 1.0 - std::exp (-1000.0 / (44100.0 * 15.5)), 1e-7);
    c.setSampleRate (96000.0);
    EXPECT_NEAR (c.attackCoefficient, 1.0 - std::exp (-1000.0 / (96000.0 * 15.5)), 1e-7);
    EXPECT_NEAR (c.releaseCoefficient, 1.0 - std::exp (-1000.0 / (96000.0 * 27.0)), 1e-7);
    c.setAttackMode (7);
    EXPECT_EQ (c.attackMode, 7);
    EXPECT_NEAR (c.releaseCoefficient, 1.0 - std::exp (-1000.0 / (96000.0 * 27.0)), 1e-7) << "unknown modes are stored only";
}

// A non-finite sample must not index the dB table outside its range: it reads
// one of the table's ends, so the gain is that of full scale or of silence.
TEST (LayerCompressorLaws, NonFiniteInputReadsTheTableEnd)
{
    EngineTables tables;
    LayerCompressor c;
    c.setEnabled (true);
    c.setThreshold (0.5f);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float left, right;
    };
    for (const auto& input : { Case { nan, 0.0f }, Case { 0.0f, nan }, Case { inf, -inf }, Case { -inf, 0.0f } })
    {
        auto gainFor = [&] (float left, float right) {
            LayerCompressor fresh = c;
            return fresh.process (left, right, tables.decibelTable.data(), tables.attenuationTable.data());
        };
        const float g = gainFor (input.left, input.right);
        EXPECT_TRUE (g == gainFor (1.0f, 1.0f) || g == gainFor (0.0f, 0.0f)) << input.left << " " << input.right << ": " << g;
    }
}

TEST_F (LayerStrip, TestToneAddsA440HzSineAtQuarterLevel)
{
    settle (0.0f, 0.5f);
    layer.strip.testToneOn = true;
    const auto r = runStrip (layer, 0.0f, 0.0f, 44100);
    float peak = 0.0f;
    int crossings = 0;
    for (size_t i = 1; i < r.left.size(); ++i)
    {
        peak = std::max (peak, std::abs (r.left[i]));
        crossings += (r.left[i - 1] < 0.0f) != (r.left[i] < 0.0f);
    }
    EXPECT_NEAR (peak, 0.25f, 1e-3f);
    EXPECT_NEAR (crossings, 880, 2);
    EXPECT_EQ (r.left, r.right);
}

TEST_F (LayerStrip, HighPassRemovesDcFromTheVoices)
{
    h.setPolyphony (0, 4, 1);
    h.setLayer (0, ParameterId::hpfFrequency, 0.5f, true);
    h.setLayer (0, ParameterId::vcaSource, 2.0f / 3.0f);
    h.noteOn (0, 36);
    const auto out = h.renderPair (0, 44100, 512);
    double mean = 0.0;
    for (size_t i = 22050; i < 44100; ++i)
        mean += out[i];
    mean /= 22050.0;
    EXPECT_LT (std::abs (mean), 1e-3);
    EXPECT_GT (EngineHarness::peak (out), 0.01f);
}

TEST_F (LayerStrip, EqualiserAtCentrePassesTheSignal)
{
    // Pre-comp and post-comp EQ at the 0 dB settings change the level by
    // no more than the table's step around unity.
    auto level = [] (bool eq, bool preComp) {
        EngineHarness e;
        e.setPolyphony (0, 4, 1);
        e.setLayer (0, ParameterId::vcaSource, 2.0f / 3.0f);
        e.setLayer (0, ParameterId::eqPreComp, preComp ? 1.0f : 0.0f);
        e.setLayer (0, ParameterId::eq, eq ? 1.0f : 0.0f);
        e.noteOn (0, 57);
        const auto out = e.renderPair (0, 16384, 512);
        double sum = 0.0;
        for (size_t i = 8192; i < 16384; ++i)
            sum += (double) out[i] * out[i];
        return std::sqrt (sum / 8192.0);
    };
    const double plain = level (false, false);
    EXPECT_NEAR (level (true, false) / plain, 1.0, 0.01);
    EXPECT_NEAR (level (true, true) / plain, 1.0, 0.01);
}

// While volume and balance glide, the strip follows its law a sample at a
// time, in blocks of one and in blocks longer than the runs of factors it
// glides ahead.
TEST_F (LayerStrip, GlidingGainsFollowTheLawSampleBySample)
{
    settle (0.5f, 0.5f);
    h.setLayer (0, ParameterId::volume, 1.0f);
    h.setLayer (0, ParameterId::paning, 0.2f);
    LayerChannelStrip& strip = layer.strip;
    std::vector<float> left (400), right (400);
    for (size_t i = 0; i < left.size(); ++i)
    {
        left[i] = 0.5f * std::sin ((float) i * 0.05f);
        right[i] = 0.3f * std::cos ((float) i * 0.07f);
    }
    std::vector<float> expectedLeft = left, expectedRight = right;
    {
        const float k = strip.context.smoothingF, target = strip.targetGain();
        float gain = strip.smoothedGain, balance = strip.smoothedBalance;
        const auto at = (size_t) (strip.delayIndex + strip.delayLength - 1);
        float dl = strip.delayLineLeft[at], dr = strip.delayLineRight[at];
        for (size_t i = 0; i < left.size(); ++i)
        {
            gain = gain - ((gain - target) * k + 1e-20f);
            balance = balance - ((balance - strip.balance) * k + 1e-20f);
            const auto out = MixLaws::stripOutput (MixLaws::balanceAt (balance), dl, dr, gain);
            expectedLeft[i] = out.left;
            expectedRight[i] = out.right;
            dl = left[i];
            dr = right[i];
        }
    }
    size_t at = 0;
    for (const size_t n : { (size_t) 1, (size_t) 150, (size_t) 7, (size_t) 242 })
    {
        strip.process (left.data() + at, right.data() + at, (int32_t) n);
        at += n;
    }
    for (size_t i = 0; i < left.size(); ++i)
    {
        ASSERT_EQ (std::bit_cast<uint32_t> (left[i]), std::bit_cast<uint32_t> (expectedLeft[i])) << "left " << i;
        ASSERT_EQ (std::bit_cast<uint32_t> (right[i]), std::bit_cast<uint32_t> (expectedRight[i])) << "right " << i;
    }
}

// A layer without voices skips its strip once the strip's line is silent,
// with its gains at rest or gliding, but not while the line still holds the
// last sound: layer 0 renders, layer 1 runs its strip over silence, and both
// must put out the same bits and leave the same glides, in the block the
// sound stops and in the quiet blocks after it.
TEST (LayerStripQuiet, AQuietLayerPlaysOutWhatItsStripHolds)
{
    for (const bool gliding : { false, true })
    {
        SCOPED_TRACE (gliding ? "gliding" : "at rest");
        EngineHarness h;
        SynthLayer &layer = h.layer (0), &reference = h.layer (1);
        for (int L : { 0, 1 })
        {
            h.setLayer (L, ParameterId::volume, 0.8f);
            runStrip (h.layer (L), 0.0f, 0.0f, 30000);
            runStrip (h.layer (L), 0.5f, -0.25f, 100);
            if (gliding)
            {
                h.setLayer (L, ParameterId::volume, 0.3f);
                h.setLayer (L, ParameterId::paning, 0.3f);
            }
        }
        for (int block = 0; block < 3; ++block)
        {
            std::vector<float> left (64, 9.0f), right (64, 9.0f);
            layer.render (left.data(), right.data(), 64);
            const auto expected = runStrip (reference, 0.0f, 0.0f, 64);
            ASSERT_FALSE (layer.isActive());
            for (size_t i = 0; i < 64; ++i)
            {
                ASSERT_EQ (std::bit_cast<uint32_t> (left[i]), std::bit_cast<uint32_t> (expected.left[i])) << block << " " << i;
                ASSERT_EQ (std::bit_cast<uint32_t> (right[i]), std::bit_cast<uint32_t> (expected.right[i])) << block << " " << i;
            }
            for (const auto& [got, want] : { std::pair { layer.strip.smoothedGain, reference.strip.smoothedGain },
                                             std::pair { layer.strip.smoothedBalance, reference.strip.smoothedBalance } })
                ASSERT_EQ (std::bit_cast<uint32_t> (got), std::bit_cast<uint32_t> (want)) << "glides after block " << block;
        }
    }
}

// A block that the high-pass leaves with the same bits in both channels is
// read once for both only where the delayed inputs agree too: each case
// against a second layer that is told the channels differ, at centre, off
// centre, and after a block of unlike channels.
TEST (LayerStripAlike, ChannelsAlikeGiveTheTwoChannelStripsBits)
{
    struct Case
    {
        const char* name;
        float paning;
        bool unlikeBefore;
    };
    for (const auto& c :
         { Case { "centre", 0.5f, false }, Case { "off centre", 0.25f, false }, Case { "delayed inputs apart", 0.5f, true } })
    {
        SCOPED_TRACE (c.name);
        EngineHarness e;
        std::array<StripRun, 2> out;
        for (int L : { 0, 1 })
        {
            SynthLayer& layer = e.layer (L);
            e.setLayer (L, ParameterId::volume, 0.8f);
            e.setLayer (L, ParameterId::paning, c.paning);
            runStrip (layer, 0.0f, 0.0f, 30000);
            runStrip (layer, 0.5f, c.unlikeBefore ? -0.25f : 0.5f, 100);
            layer.strip.hpfCoefficient = layer.strip.hpfTarget; // at rest
            StripRun& r = out[(size_t) L];
            for (int i = 0; i < 250; ++i)
                r.left.push_back (0.5f * std::sin ((float) i * 0.1f));
            r.right = r.left;
            const bool alike = layer.strip.processHighPass (r.left.data(), r.right.data(), layer.scratchLeft.data(),
                                                            layer.scratchRight.data(), 250, false);
            layer.strip.process (r.left.data(), r.right.data(), 250, alike && L == 0);
        }
        for (size_t i = 0; i < 250; ++i)
        {
            ASSERT_EQ (std::bit_cast<uint32_t> (out[0].left[i]), std::bit_cast<uint32_t> (out[1].left[i])) << "left " << i;
            ASSERT_EQ (std::bit_cast<uint32_t> (out[0].right[i]), std::bit_cast<uint32_t> (out[1].right[i])) << "right " << i;
        }
    }
}
