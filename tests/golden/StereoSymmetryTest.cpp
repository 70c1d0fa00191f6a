// Left/right checks: a centred mono voice stays identical on both sides
// through the layer's stereo stages, panning mirrors, and the reverb's late
// loop crosses sides.
#include "GoldenRig.h"
#include "effects/ReverbEffect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using enginetest::EngineHarness;

double energy (const std::vector<float>& x, size_t from = 0)
{
    double sum = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

double ratioDb (double a, double b) { return 10.0 * std::log10 ((a + 1e-30) / (b + 1e-30)); }

// The layer's balance glides to the centre from its first note on; measures
// start after that.
constexpr size_t settled = 22050;

struct Stereo
{
    std::vector<float> left, right;
};

// The largest difference between the sides after the glide, relative to the
// peak. The balance's glide stops a few float steps short of the centre, so a
// centred sound differs by about 1e-4 of its peak.
float sideDifference (const Stereo& s)
{
    float difference = 0.0f, peak = 0.0f;
    for (size_t i = settled; i < s.left.size(); ++i)
    {
        difference = std::max (difference, std::abs (s.left[i] - s.right[i]));
        peak = std::max (peak, std::abs (s.left[i]));
    }
    return difference / peak;
}

// A held note on layer 1; the layer stays on pair 0, the FX returns go to pair 1.
Stereo render (const goldenrig::Settings& settings, int length = 44100, int pair = 0)
{
    EngineHarness h;
    goldenrig::apply (h, settings);
    for (int fx = SynthEngine::numLayers; fx < SynthEngine::numSources; ++fx)
        h.route (fx, 1);
    h.noteOn (0, 48);
    h.render (length);
    return { h.pairLeft (pair), h.pairRight (pair) };
}

TEST (StereoSymmetry, CentredVoiceIsTheSameOnBothSidesThroughTheLayerStages)
{
    const goldenrig::Settings cases[] = {
        { { "HPF Frequency", "0.6" } },
        { { "EQ", "on" }, { "EQ Low", "0.8" }, { "EQ Hi", "0.2" } },
        { { "Compression", "on" }, { "Compression Threshold", "0.7" }, { "Volume", "1" } },
        { { "Insert Effect", "Distortion" }, { "Distortion Preamp", "0.8" } },
        { { "Unisono Voices", "4" }, { "Unisono Tune Spread", "0.5" } },
    };
    for (const auto& settings : cases)
    {
        const auto out = render (settings);
        ASSERT_GT (EngineHarness::peak (out.left), 1.0e-3f) << settings.front().first;
        EXPECT_LT (sideDifference (out), 1.0e-3f) << settings.front().first;
    }
}

TEST (StereoSymmetry, LayerBalanceAndReturnPanMirror)
{
    struct Pan
    {
        const char* parameter;
        goldenrig::Settings base;
        int pair;
    };
    const Pan pans[] = {
        { "Paning", {}, 0 },
        { "FX 2 Paning", { { "FX 2 State", "on" }, { "FX2 Send", "0.8" }, { "FX 2 Delay Time", "0.05" } }, 1 },
        { "FX 3 Paning", { { "FX 3 State", "on" }, { "FX3 Send", "0.8" }, { "FX 3 Stereo", "0" } }, 1 },
    };
    for (const auto& p : pans)
    {
        auto with = [&] (const char* value) {
            auto s = p.base;
            s.push_back ({ p.parameter, value });
            return render (s, 44100, p.pair);
        };
        const auto centre = with ("0.5"), left = with ("0.2"), right = with ("0.8");
        ASSERT_GT (energy (centre.left, settled), 1.0e-3) << p.parameter;
        EXPECT_NEAR (ratioDb (energy (centre.left, settled), energy (centre.right, settled)), 0.0, 0.01) << p.parameter;
        // Towards the left, the right side loses level; the mirrored setting mirrors it.
        EXPECT_GT (ratioDb (energy (left.left, settled), energy (left.right, settled)), 3.0) << p.parameter;
        EXPECT_NEAR (ratioDb (energy (left.left, settled), energy (right.right, settled)), 0.0, 0.01) << p.parameter;
        EXPECT_NEAR (ratioDb (energy (left.right, settled), energy (right.left, settled)), 0.0, 0.01) << p.parameter;
    }
}

TEST (StereoSymmetry, PanSpreadWidensEvenly)
{
    const auto narrow = render ({ { "Unisono Voices", "2" }, { "Unisono Tune Spread", "0.4" } });
    const auto wide = render ({ { "Unisono Voices", "2" }, { "Unisono Tune Spread", "0.4" }, { "Unisono Pan Spread", "1" } });
    EXPECT_LT (sideDifference (narrow), 1.0e-3f);
    EXPECT_GT (sideDifference (wide), 0.1f);
    // Two detuned voices spread to both sides: neither side dominates.
    EXPECT_NEAR (ratioDb (energy (wide.left, settled), energy (wide.right, settled)), 0.0, 1.0);
    // Spreading moves each voice away from the middle, so the sides decorrelate.
    double cross = 0.0;
    for (size_t i = settled; i < wide.left.size(); ++i)
        cross += (double) wide.left[i] * wide.right[i];
    EXPECT_LT (cross / std::sqrt (energy (wide.left, settled) * energy (wide.right, settled)), 0.95);
}

TEST (StereoSymmetry, ReverbLateLoopCrossesSides)
{
    // Late part only, long feedback: a burst into one side comes back on both.
    EngineHarness h;
    goldenrig::apply (h, { { "FX 1 Pre Delay", "0" }, { "FX 1 XFader", "1" }, { "FX 1 Late Feedback", "0.9" } });
    auto& reverb = h.get().getReverb();
    for (int side = 0; side < 2; ++side)
    {
        reverb.clear();
        std::vector<float> left (44100, 0.0f), right (44100, 0.0f);
        auto& input = side == 0 ? left : right;
        for (int i = 0; i < 64; ++i)
            input[(size_t) i] = (i % 2) != 0 ? 0.5f : -0.5f;
        for (size_t done = 0; done < left.size(); done += 512)
            reverb.process (left.data() + done, right.data() + done, (int) std::min<size_t> (512, left.size() - done));
        const double same = energy (side == 0 ? left : right, 11025), other = energy (side == 0 ? right : left, 11025);
        ASSERT_GT (same, 1.0e-6) << side;
        EXPECT_NEAR (ratioDb (other, same), 0.0, 6.0) << side;
    }
}
} // namespace
