// The switches that wait for a dip of a sounding path, one of each kind: the
// voices' sum (VCA Source by its law, Filter Mode, Sound Quality of every
// layer), the strip's output (EQ, Compression Ratio), the insert rack (the
// ensemble's phaser, the decimator's anti-aliasing), a send's return (its
// EQ) and a source's output pair (a layer's, a return's). Each lands where its
// dip reaches the bottom, 5 ms after it was asked for, at the same sample
// whatever the blocks, with the other layers untouched; a silent path takes
// it at once, and a reset lands what waits. A source moved between pairs that
// others share dips alone: what the pairs carry is what it carries alone
// plus what the others carry without it.
#include "EngineHarness.h"

#include "effects/ReverbEffect.h"
#include "engine/SynthEngine.h"
#include "engine/SynthLayer.h"
#include "engine/SynthVoice.h"
#include "parameters/ParameterIds.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace
{
using enginetest::EngineHarness;

constexpr double rate = 44100.0;
const int dipDown = (int) std::lround (0.005 * rate);

struct PathCase
{
    const char* name;
    // Puts the switch's stage in layer 0's path (or the return's) before the chord.
    std::function<void (EngineHarness&)> stage;
    // Moves the switch.
    std::function<void (EngineHarness&)> flip;
    // Reads whether the switch has landed.
    std::function<bool (EngineHarness&)> landed;
    // The dip is at the path's output: the landing's sample is silent.
    bool silentAtLanding;
    // The output pair the switched path plays on: layer 0's, or the return's.
    int pair = 0;
    // The switch is every layer's (Sound Quality): layer 1 dips as well.
    bool everyLayer = false;
};

void PrintTo (const PathCase& c, std::ostream* os) { *os << c.name; }

const std::vector<PathCase> cases {
    { "VcaSource", [] (EngineHarness&) {}, [] (EngineHarness& h) { h.setLayer (0, ParameterId::vcaSource, 1.0f); },
      [] (EngineHarness& h) { return h.layer (0).params.vcaSource == 0; }, false },
    { "FilterMode", [] (EngineHarness&) {}, [] (EngineHarness& h) { h.layer (0).setFilterMode (0); },
      [] (EngineHarness& h) { return h.layer (0).getVoice (0).filterModeSh101 != 0; }, false },
    { "Eq", [] (EngineHarness& h) { h.setLayer (0, ParameterId::eqLow, 0.9f); },
      [] (EngineHarness& h) { h.setLayer (0, ParameterId::eq, 1.0f); },
      [] (EngineHarness& h) { return h.layer (0).strip.equaliser.isEnabled(); }, true },
    { "CompressionRatio",
      [] (EngineHarness& h) {
          h.setLayer (0, ParameterId::compression, 1.0f);
          h.setLayer (0, ParameterId::compressionRatio, 1.0f);
      },
      [] (EngineHarness& h) { h.setLayer (0, ParameterId::compressionRatio, 0.0f); },
      [] (EngineHarness& h) { return h.layer (0).strip.compressor.getRatioMode() == 0; }, true },
    { "EnsemblePhaser", [] (EngineHarness& h) { h.setLayer (0, ParameterId::insertEffect, 3.0f / 8.0f); },
      [] (EngineHarness& h) { h.setLayer (0, ParameterId::stringEnsemblePhaser, 1.0f); },
      [] (EngineHarness& h) { return h.layer (0).inserts.stringEnsembleInsert.isPhaserOn(); }, false },
    { "ReturnEq",
      [] (EngineHarness& h) {
          h.setGlobal (ParameterId::fx1State, 1.0f);
          h.setGlobal (ParameterId::fx1EqLow, 0.9f);
          h.setLayer (0, ParameterId::fx1Send, 0.8f);
          h.route (8, 2);
      },
      [] (EngineHarness& h) { h.setGlobal (ParameterId::fx1Eq, 1.0f); },
      [] (EngineHarness& h) { return h.get().getReverb().returnStripEq().isEnabled(); }, true, 2 },
    { "DecimatorAaMode",
      [] (EngineHarness& h) {
          h.setLayer (0, ParameterId::insertEffect, 7.0f / 8.0f);
          h.setLayer (0, ParameterId::decimatorFrequency, 0.5f);
      },
      [] (EngineHarness& h) { h.setLayer (0, ParameterId::decimatorAaMode, 1.0f); },
      // The decimator keeps its anti-aliasing second among its settings.
      [] (EngineHarness& h) { return h.layer (0).inserts.decimatorInsert.getSettings().values[1] != 0.0; }, false },
    { "SoundQuality", [] (EngineHarness&) {}, [] (EngineHarness& h) { h.get().setSoundQuality (1); },
      [] (EngineHarness& h) { return h.layer (0).params.normalQuality == 0 && h.layer (1).params.normalQuality == 0; }, false, 0,
      true },
    // The engine's pair 2 is the harness's pair 2; the layer leaves pair 0.
    { "LayerOutputPair", [] (EngineHarness& h) { h.route (2, 2); }, [] (EngineHarness& h) { h.get().setOutputPair (0, 2); },
      [] (EngineHarness& h) { return h.get().getHeardOutputPair (0) == 2; }, true },
    // The reverb's return leaves pair 2 for layer 0's pair.
    { "ReturnOutputPair",
      [] (EngineHarness& h) {
          h.setGlobal (ParameterId::fx1State, 1.0f);
          h.setLayer (0, ParameterId::fx1Send, 0.8f);
          h.route (8, 2);
      },
      [] (EngineHarness& h) { h.get().setOutputPair (8, 0); },
      [] (EngineHarness& h) { return h.get().getHeardOutputPair (8) == 0; }, true, 2 },
};

class LayerPathSwitches : public ::testing::TestWithParam<PathCase>
{
protected:
    // Layers 0 and 1 hold a chord, layer 1 on pair 1; with `switching`, the
    // switch moves after 100 ms. Renders in blocks of `block` and keeps
    // pairs 0 to 2 and the sample after which the switch had landed.
    struct Take
    {
        std::vector<float> pairs[3];
        int landedAfter = -1;
    };
    Take play (int block, bool switching)
    {
        EngineHarness h (rate, 256);
        for (int l = 0; l < 2; ++l)
        {
            h.setPolyphony (l, 8, 1);
            h.setLayer (l, ParameterId::vcaSource, 2.0f / 3.0f); // Gate
        }
        h.route (1, 1);
        GetParam().stage (h);
        for (int l = 0; l < 2; ++l)
            for (int key : { 60, 64, 67 })
                h.noteOn (l, key);
        Take take;
        const int switchAt = (int) (0.1 * rate), total = switchAt + 4 * dipDown;
        for (int done = 0; done < total;)
        {
            if (switching && done == switchAt)
            {
                GetParam().flip (h);
                EXPECT_FALSE (GetParam().landed (h)) << "landed before its dip";
            }
            int n = std::min (block, total - done);
            if (done < switchAt)
                n = std::min (n, switchAt - done);
            // Sample by sample around the landing, to see where it falls.
            if (done >= switchAt && done < switchAt + 2 * dipDown)
                n = 1;
            h.render (n);
            for (int p = 0; p < 3; ++p)
                take.pairs[p].insert (take.pairs[p].end(), h.pairLeft (p).begin(), h.pairLeft (p).end());
            done += n;
            if (switching && take.landedAfter < 0 && done > switchAt && GetParam().landed (h))
                take.landedAfter = done - 1 - switchAt;
        }
        return take;
    }
};

TEST_P (LayerPathSwitches, LandsAtTheDipsBottomLeavingTheOtherLayersAlone)
{
    const auto take = play (256, true);
    // The switch's samples count from 0 at the one it came before: the
    // landing comes after the dip's way down, on its last sample.
    EXPECT_EQ (take.landedAfter, dipDown - 1);
    if (GetParam().silentAtLanding && take.landedAfter >= 0)
    {
        // Silent but for the mix's guard against denormals.
        EXPECT_LE (std::abs (take.pairs[GetParam().pair][(size_t) ((int) (0.1 * rate) + take.landedAfter)]), 1.0e-19f);
    }
    const auto still = play (256, false);
    if (! GetParam().everyLayer)
    {
        EXPECT_EQ (take.pairs[1], still.pairs[1]) << "the other layer is touched";
    }
    // The sound did change through the switch.
    EXPECT_NE (take.pairs[GetParam().pair], still.pairs[GetParam().pair]);
}

TEST_P (LayerPathSwitches, LandsAtTheSameSampleInBlocksOfAnySize)
{
    const auto reference = play (256, true);
    for (int block : { 1, 13, 4096 })
    {
        const auto take = play (block, true);
        EXPECT_EQ (take.landedAfter, reference.landedAfter) << "blocks of " << block;
        for (int p = 0; p < 3; ++p)
            EXPECT_EQ (take.pairs[p], reference.pairs[p]) << "blocks of " << block << ", pair " << p;
    }
}

TEST_P (LayerPathSwitches, ASilentPathTakesItAtOnce)
{
    EngineHarness h (rate, 256);
    GetParam().stage (h);
    h.render (256);
    GetParam().flip (h);
    EXPECT_TRUE (GetParam().landed (h));
}

TEST_P (LayerPathSwitches, AResetLandsWhatWaits)
{
    EngineHarness h (rate, 256);
    h.setPolyphony (0, 8, 1);
    h.setLayer (0, ParameterId::vcaSource, 2.0f / 3.0f); // Gate
    GetParam().stage (h);
    for (int key : { 60, 64, 67 })
        h.noteOn (0, key);
    h.render (4096);
    GetParam().flip (h);
    h.render (8);
    ASSERT_FALSE (GetParam().landed (h));
    h.get().reset();
    EXPECT_TRUE (GetParam().landed (h));
}

INSTANTIATE_TEST_SUITE_P (Kinds, LayerPathSwitches, ::testing::ValuesIn (cases),
                          [] (const auto& each) { return std::string (each.param.name); });
// Layers 0, 1 and 2 hold chords, layer 2 on layer 0's pair; 100 ms in, layer
// 2 moves to layer 1's pair. It is mixed after them, so a dip of what the pair
// holds would take them down with it. Of the layers given, renders pairs 0 and 1.
std::array<std::vector<float>, 2> sharedPairs (const std::array<bool, 3>& layers, int block)
{
    EngineHarness h (rate, 256);
    for (int p = 0; p < 3; ++p)
        h.route (p, p);
    h.get().setOutputPair (2, 0);
    for (int l = 0; l < 3; ++l)
        if (layers[(size_t) l])
            for (int key : { 48 + 7 * l, 60 + 4 * l })
                h.noteOn (l, key);
    std::array<std::vector<float>, 2> pairs;
    const int switchAt = (int) (0.1 * rate), total = switchAt + 4 * dipDown;
    for (int done = 0; done < total;)
    {
        if (done == switchAt)
            h.get().setOutputPair (2, 1);
        const int n = std::min (block, (done < switchAt ? switchAt : total) - done);
        h.render (n);
        for (int p = 0; p < 2; ++p)
        {
            pairs[(size_t) p].insert (pairs[(size_t) p].end(), h.pairLeft (p).begin(), h.pairLeft (p).end());
            pairs[(size_t) p].insert (pairs[(size_t) p].end(), h.pairRight (p).begin(), h.pairRight (p).end());
        }
        done += n;
    }
    return pairs;
}

TEST (OutputPairMove, DipsTheMovedSourceAloneOnBothPairs)
{
    for (int block : { 64, 4096 })
    {
        const auto together = sharedPairs ({ true, true, true }, block), alone = sharedPairs ({ false, false, true }, block),
                   without = sharedPairs ({ true, true, false }, block);
        for (size_t p = 0; p < 2; ++p)
        {
            ASSERT_EQ (together[p].size(), alone[p].size());
            float worst = 0.0f, level = 0.0f;
            for (size_t i = 0; i < together[p].size(); ++i)
            {
                worst = std::max (worst, std::abs (together[p][i] - alone[p][i] - without[p][i]));
                level = std::max (level, std::abs (without[p][i]));
            }
            EXPECT_GT (level, 0.01f) << "pair " << p << " has a layer of its own";
            EXPECT_LE (worst, 1.0e-6f * level)
                << "blocks of " << block << ": the sources sharing pair " << p << " are touched by the move";
        }
        // Moved, it sounds on its new pair alone.
        EXPECT_GT (EngineHarness::peak (alone[1]), 0.01f);
    }
}
} // namespace
