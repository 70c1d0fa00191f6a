#include "engine/EngineHarness.h"
#include "parameters/ParameterIds.h"
#include "effects/DecimatorEffect.h"
#include "effects/ModulatedDelayEffect.h"
#include "effects/ReverbEffect.h"
#include "effects/StereoDelayEffect.h"
#include "dsp/EngineUnits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <set>
#include <sys/resource.h>

using enginetest::EngineHarness;

namespace
{
// A plain, steady patch: a polyphonic layer with a square wave, no insert,
// fader at unity.
void steadyPatch (EngineHarness& h, int layerIndex)
{
    h.setPolyphony (layerIndex, 8, 1);
    h.setLayer (layerIndex, ParameterId::vcaSource, 2.0f / 3.0f); // VCA Source: Gate
}

float rms (const std::vector<float>& x)
{
    double sum = 0.0;
    for (float s : x)
        sum += (double) s * s;
    return x.empty() ? 0.0f : (float) std::sqrt (sum / (double) x.size());
}
} // namespace

TEST (EngineUnits, GainLawsAndMeterOffset)
{
    EXPECT_FLOAT_EQ (EngineUnits::masterGain (0.5f), 0.5f);
    EXPECT_FLOAT_EQ (EngineUnits::masterGain (1.0f), 2.0f);
    EXPECT_NEAR (EngineUnits::faderGain (0.8f), 1.0f, 1e-5f);
    EXPECT_NEAR (EngineUnits::faderGain (1.0f), 4.0f, 1e-4f);
    EXPECT_EQ (EngineUnits::faderGain (0.0f), 0.0f);
    EXPECT_NEAR (EngineUnits::meterDisplay (0.0f), 0.0510847f, 1e-6f);
    EXPECT_NEAR (EngineUnits::effectRate (0.0), 0.01, 1e-9);
    EXPECT_NEAR (EngineUnits::effectRate (0.5), 0.5, 1e-3);
    EXPECT_NEAR (EngineUnits::effectRate (1.0), 20.0, 1e-3);
}

TEST (SynthEngineParameters, GlobalConversions)
{
    EngineHarness h;
    auto& e = h.get();
    h.setGlobal (ParameterId::masterVolume, 0.5f);
    EXPECT_FLOAT_EQ (e.getMasterGain(), 0.5f);
    h.setGlobal (ParameterId::fx1Fader, 0.8f);
    EXPECT_NEAR (e.getReturnFader (0), 1.0f, 1e-5f);
    h.setGlobal (ParameterId::fx3Paning, 0.25f);
    EXPECT_FLOAT_EQ (e.getReturnPan (2), 0.5f);

    struct Case
    {
        float value;
        int layer;
    };
    for (const auto& c : { Case { 1.0f, 7 }, Case { 4.0f / 7.0f, 4 }, Case { 0.0f, 0 } })
    {
        h.setGlobal (ParameterId::selectedLayer, c.value);
        EXPECT_EQ (e.getSelectedLayer(), c.layer);
    }
}

TEST (SynthEngineParameters, LayerConversions)
{
    EngineHarness h;
    auto& layer = h.layer (2);
    auto& p = h.get().getVoiceParams (2);

    h.setLayer (2, ParameterId::unisonoVoices, 1.0f);
    EXPECT_EQ (layer.allocator.unisonCount, 16);
    h.setLayer (2, ParameterId::unisonoVoices, 0.0f);
    EXPECT_EQ (layer.allocator.unisonCount, 1);
    h.setLayer (2, ParameterId::unisonoVoices, 3.0f / 15.0f);
    EXPECT_EQ (layer.allocator.unisonCount, 4);
    h.setLayer (2, ParameterId::unisonoVoices, 0.45f); // 6.75 rounds up, not down
    EXPECT_EQ (layer.allocator.unisonCount, 8);

    h.setLayer (2, ParameterId::vcoRange, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ (p.vcoRange, 12.0f);
    h.setLayer (2, ParameterId::vcoModulationSource, 0.0f);
    EXPECT_EQ (p.vcoModulationSource, 3);
    h.setLayer (2, ParameterId::hpfFrequency, 1.0f, true);
    EXPECT_FLOAT_EQ (layer.strip.hpfTarget, 0.251f);
    EXPECT_FLOAT_EQ (layer.strip.hpfCoefficient, 0.251f);

    h.setLayer (2, ParameterId::fineTune, 0.5f);
    EXPECT_FLOAT_EQ (layer.getVoice (5).fineTune, 0.0f);
    h.setLayer (2, ParameterId::fineTune, 1.0f);
    EXPECT_FLOAT_EQ (layer.getVoice (5).fineTune, 2.0f);

    h.setLayer (2, ParameterId::portamentoTime, 0.0f);
    EXPECT_NEAR (layer.getVoice (0).portamentoCoefficient, 0.5f, 1e-6f);

    h.setLayer (2, ParameterId::superSawDetune, 0.0f);
    EXPECT_NEAR (p.superSawRatios[0], std::pow (2.0, -4 * 0.001 / 48.0), 1e-6);
    EXPECT_NEAR (p.superSawRatios[7], std::pow (2.0, 4 * 0.001 / 48.0), 1e-6);
    h.setLayer (2, ParameterId::superSawAmount, 0.25f);
    EXPECT_FLOAT_EQ (p.superSawGains[3], 0.5f);
    EXPECT_FLOAT_EQ (p.superSawGains[2], 0.25f);
    EXPECT_FLOAT_EQ (p.superSawGains[0], 0.0f);
}

TEST (SynthEngineParameters, UnisonSpreadsApplyToCompleteGroups)
{
    EngineHarness h;
    auto& layer = h.layer (0);
    h.setPolyphony (0, 2, 4);
    h.setLayer (0, ParameterId::unisonoPanSpread, 1.0f);
    const float expected[] = { 0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f };
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR (layer.allocator.voicePan[(size_t) i], expected[i % 4], 1e-6f) << "voice " << i;

    // Ten voices in use with four per group: two groups, voices 8 and 9 untouched.
    layer.allocator.setVoiceCount (10);
    layer.allocator.setUnisonoPanSpread (0.5f);
    EXPECT_FLOAT_EQ (layer.allocator.voicePan[7], 0.75f);
    EXPECT_FLOAT_EQ (layer.allocator.voicePan[8], 0.5f);
    EXPECT_FLOAT_EQ (layer.allocator.voicePan[9], 0.5f);
}

// Each voice keeps a fixed detune of k x 0.001 semitone, k in 0..99, drawn
// from a seeded generator: spread across the voices and the same in every engine.
TEST (SynthEngineConstruction, VoicesGetAReproducibleRandomDetune)
{
    EngineHarness a, b;
    std::set<int> steps;
    for (int l = 0; l < SynthEngine::numLayers; ++l)
        for (int v = 0; v < SynthLayer::numVoices; ++v)
        {
            const float detune = a.voice (l, v).randomDetune;
            const int k = (int) std::lround (detune * 1000.0f);
            EXPECT_GE (k, 0);
            EXPECT_LE (k, 99);
            EXPECT_FLOAT_EQ (detune, (float) k * 0.001f);
            EXPECT_EQ (detune, b.voice (l, v).randomDetune);
            steps.insert (k);
        }
    EXPECT_GT (steps.size(), 15u);
}

TEST (SynthEngineParameters, SendGainsFollowStateFaderAndPreFader)
{
    EngineHarness h;
    auto& e = h.get();
    h.setGlobal (ParameterId::fx1State, 1.0f); // FX 1 on
    h.setLayer (0, ParameterId::fx1Send, 0.5f);
    h.setLayer (0, ParameterId::fader, 0.8f);
    EXPECT_NEAR (e.getSendGain (0, 0), 0.5f, 1e-6f);
    h.setLayer (0, ParameterId::fader, 0.5f);
    EXPECT_NEAR (e.getSendGain (0, 0), 0.5f * EngineUnits::faderGain (0.5f), 1e-7f);
    EXPECT_NEAR (EngineUnits::faderGain (0.5f), 0.221905f, 1e-5f);
    h.setLayer (0, ParameterId::preFader, 1.0f); // pre fader
    EXPECT_FLOAT_EQ (e.getSendGain (0, 0), 0.5f);

    h.setGlobal (ParameterId::fx1State, 0.0f);
    EXPECT_EQ (e.getSendGain (0, 0), 0.0f);
    h.setGlobal (ParameterId::fx1State, 1.0f);
    EXPECT_FLOAT_EQ (e.getSendGain (0, 0), 0.5f) << "switching on restores the send";
}

TEST (SynthEngineParameters, InsertSelectionLeavesAtMostOneInsertActive)
{
    EngineHarness h;
    auto& l = h.layer (0);
    auto active = [&l] {
        int count = 0;
        for (const auto* insert : l.inserts.insertChoices)
            count += insert != nullptr && insert->isActive() ? 1 : 0;
        return count;
    };
    for (int choice = 0; choice <= 8; ++choice)
    {
        h.setLayer (0, ParameterId::insertEffect, (float) choice / 8.0f);
        EXPECT_EQ (active(), choice == 0 ? 0 : 1) << choice;
    }
    h.setLayer (0, ParameterId::insertEffect, 4.0f / 8.0f);
    h.setLayer (0, ParameterId::insertEffect, 0.0f);
    EXPECT_EQ (active(), 0);

    // Stored while inactive, used on selection.
    h.setLayer (0, ParameterId::chorusSpeed, 1.0f);
    EXPECT_EQ (l.inserts.chorusInsert.getSpeed(), 2);
    h.setLayer (0, ParameterId::stringEnsemblePhaser, 1.0f);
    EXPECT_TRUE (l.inserts.stringEnsembleInsert.isPhaserOn());
    EXPECT_FALSE (l.inserts.stringEnsembleInsert.isActive());
}

TEST (SynthEngineParameters, TestSoundFollowsTheLayerItWasSwitchedOnFor)
{
    EngineHarness h;
    h.setGlobal (ParameterId::selectedLayer, 2.0f / 7.0f);
    h.setGlobal (ParameterId::testSound, 1.0f);
    EXPECT_TRUE (h.layer (2).strip.testToneOn);
    h.setGlobal (ParameterId::selectedLayer, 5.0f / 7.0f);
    h.setGlobal (ParameterId::testSound, 0.0f);
    EXPECT_FALSE (h.layer (2).strip.testToneOn);
    EXPECT_FALSE (h.layer (5).strip.testToneOn);
}

TEST (SynthEngineParameters, DecimatorQuantizeLevels)
{
    EngineHarness h;
    auto& l = h.layer (0);
    struct Case
    {
        float value;
        double levels;
    };
    for (const auto& c : { Case { 0.0f, 1.0 }, Case { 15.0f / 16.0f, 65535.0 }, Case { 1.0f, 131071.0 } })
    {
        h.setLayer (0, ParameterId::decimatorQuantize, c.value);
        EXPECT_EQ (l.inserts.decimator->getQuantizeLevels(), c.levels) << c.value;
    }
}

TEST (SynthEngineParameters, LfoRatesFollowSyncTempoAndKeyboardTrack)
{
    EngineHarness h;
    auto& l = h.layer (0);
    auto& p = h.get().getVoiceParams (0);
    h.setLayer (0, ParameterId::lfo1NoteRate, 0.7f); // "1/4 bar"
    h.setLayer (0, ParameterId::lfo1Sync, 1.0f);
    EXPECT_NEAR (p.lfo1Frequency, 2.0f, 1e-6f);
    h.get().setTempo (90.0);
    EXPECT_NEAR (p.lfo1Frequency, 1.5f, 1e-6f);
    EXPECT_NEAR (l.getVoice (7).lfo1Increment, (float) (2.0 * M_PI * 1.5 / 44100.0), 1e-9f);

    h.setLayer (0, ParameterId::lfo1Sync, 0.0f); // back to the knob
    h.setLayer (0, ParameterId::lfo1Rate, 0.5f);
    EXPECT_NEAR (p.lfo1Frequency, 6.64f, 0.01f);

    h.setLayer (0, ParameterId::lfo1KeyboardTrack, 1.0f);
    h.setLayer (0, ParameterId::lfo1Rate, 0.75f);
    EXPECT_FLOAT_EQ (p.lfo1Frequency, 1.0f / 9.0f);
    h.setLayer (0, ParameterId::lfo1Rate, 0.25f);
    EXPECT_FLOAT_EQ (p.lfo1Frequency, 1.0f / 66.0f);
}

//==============================================================================
TEST (SynthEngineRender, AllNotesOffSilencesEveryVoiceAndLayer)
{
    EngineHarness h;
    for (int l = 0; l < 8; ++l)
    {
        steadyPatch (h, l);
        // An LFO-triggered envelope that would otherwise keep re-triggering.
        h.setLayer (l, ParameterId::env1TriggerSource, 1.0f / 3.0f); // ENV1 from LFO1
        h.setLayer (l, ParameterId::vcaSource, 1.0f); // VCA from ENV1
        h.setLayer (l, ParameterId::lfo1Rate, 1.0f);
        for (int k = 0; k < 4; ++k)
            h.noteOn (l, 48 + 5 * k);
    }
    h.render (4096);
    h.allNotesOff();
    for (int i = 0; i < 33; ++i)
        h.render (4096);
    for (int l = 0; l < 8; ++l)
    {
        EXPECT_FALSE (h.layer (l).isActive()) << "layer " << l;
        for (int v = 0; v < SynthLayer::numVoices; ++v)
            EXPECT_EQ (h.voice (l, v).active, 0) << "layer " << l << " voice " << v;
    }
}

TEST (SynthEngineRender, RoutingReachesExactlyTheSelectedPairs)
{
    // Each layer plays into its own pair; FX returns go to the three pairs left.
    EngineHarness h;
    h.setGlobal (ParameterId::fx1State, 1.0f);
    h.setGlobal (ParameterId::fx2State, 1.0f);
    h.setGlobal (ParameterId::fx3State, 1.0f);
    const int layerPair[8] = { 3, 0, 7, 1, 9, 2, 5, 4 };
    for (int l = 0; l < 8; ++l)
    {
        steadyPatch (h, l);
        h.route (l, layerPair[l]);
        h.noteOn (l, 50 + l);
    }
    h.setLayer (1, ParameterId::fx1Send, 1.0f);
    h.setLayer (1, ParameterId::fx2Send, 1.0f);
    h.setLayer (1, ParameterId::fx3Send, 1.0f);
    h.route (8, 6);
    h.route (9, 8);
    h.route (10, 10);
    for (int i = 0; i < 28; ++i) // past the delay's first echo
        h.render (2048);
    for (int pair = 0; pair < EngineHarness::numPairs; ++pair)
        EXPECT_GT (EngineHarness::peak (h.pairLeft (pair)) + EngineHarness::peak (h.pairRight (pair)), 1e-4f) << pair;

    // Silent sources leave their pairs exactly silent.
    EngineHarness quiet;
    steadyPatch (quiet, 0);
    quiet.route (0, 5);
    quiet.noteOn (0, 60);
    quiet.render (4096);
    for (int pair = 0; pair < EngineHarness::numPairs; ++pair)
    {
        const float level = EngineHarness::peak (quiet.pairLeft (pair));
        if (pair == 5)
            EXPECT_GT (level, 1e-3f);
        else
            EXPECT_EQ (level, 0.0f) << pair;
    }
}

TEST (SynthEngineRender, SharedPairsSum)
{
    auto renderLayers = [] (bool first, bool second) {
        EngineHarness h;
        for (int l : { 0, 1 })
        {
            steadyPatch (h, l);
            h.route (l, 4);
        }
        if (first)
            h.noteOn (0, 57);
        if (second)
            h.noteOn (1, 64);
        return h.renderPair (4, 8192, 1024);
    };
    const auto a = renderLayers (true, false);
    const auto b = renderLayers (false, true);
    const auto both = renderLayers (true, true);
    ASSERT_EQ (a.size(), both.size());
    for (size_t i = 0; i < both.size(); ++i)
        ASSERT_EQ (both[i], a[i] + b[i]) << i;
}

TEST (SynthEngineRender, LongBlocksMatchSplitBlocksBitForBit)
{
    auto run = [] (int block) {
        EngineHarness h;
        h.setGlobal (ParameterId::fx1State, 1.0f);
        h.setGlobal (ParameterId::fx2State, 1.0f);
        steadyPatch (h, 0);
        h.setLayer (0, ParameterId::insertEffect, 1.0f / 8.0f); // chorus
        h.setLayer (0, ParameterId::fx1Send, 0.7f);
        h.setLayer (0, ParameterId::fx2Send, 0.5f);
        h.noteOn (0, 60);
        h.noteOn (0, 67);
        return h.renderPair (0, 16384, block);
    };
    const auto whole = run (8192);
    const auto split = run (4096);
    ASSERT_EQ (whole.size(), split.size());
    EXPECT_TRUE (whole == split);
    EXPECT_TRUE (EngineHarness::allFinite (whole));
}

TEST (SynthEngineRender, ANoteAtSample100LeavesTheSamplesBeforeItUntouched)
{
    auto run = [] (bool withNote) {
        EngineHarness h;
        steadyPatch (h, 0);
        h.noteOn (0, 48);
        h.render (100);
        auto head = h.pairLeft (0);
        if (withNote)
            h.noteOn (0, 60);
        h.render (156);
        head.insert (head.end(), h.pairLeft (0).begin(), h.pairLeft (0).end());
        return head;
    };
    const auto with = run (true);
    const auto without = run (false);
    for (size_t i = 0; i < 100; ++i)
        ASSERT_EQ (with[i], without[i]) << i;
    bool differs = false;
    for (size_t i = 100; i < with.size(); ++i)
        differs |= with[i] != without[i];
    EXPECT_TRUE (differs);
}

TEST (SynthEngineRender, BlocksLongerThanTheEngineBuffersAreSplit)
{
    EngineHarness h (48000.0, 256);
    steadyPatch (h, 0);
    h.noteOn (0, 60);
    h.render (20000); // beyond both the prepared block and the 4096-sample buffers
    EXPECT_TRUE (EngineHarness::allFinite (h.pairLeft (0)));
    EXPECT_GT (EngineHarness::peak (h.pairLeft (0)), 1e-3f);
}

TEST (SynthEngineRender, PrepareAtEveryRateKeepsOutputFiniteAndLfosTrue)
{
    for (const double rate : { 22050.0, 44100.0, 48000.0, 96000.0, 176400.0, 192000.0 })
    {
        EngineHarness h;
        steadyPatch (h, 0);
        h.setLayer (0, ParameterId::lfo1Rate, 0.5f);
        h.setGlobal (ParameterId::fx1State, 1.0f);
        h.setLayer (0, ParameterId::fx1Send, 0.5f);
        h.get().prepare (rate, 512);
        const float f = h.get().getVoiceParams (0).lfo1Frequency;
        EXPECT_NEAR (h.voice (0, 3).lfo1Increment, (float) (2.0 * M_PI * f / rate), 1e-7f) << rate;
        h.noteOn (0, 60);
        h.noteOn (0, 72);
        for (int i = 0; i < 10; ++i)
        {
            h.render (512);
            ASSERT_TRUE (EngineHarness::allFinite (h.pairLeft (0))) << rate;
            ASSERT_TRUE (EngineHarness::allFinite (h.pairRight (0))) << rate;
        }
        EXPECT_GT (EngineHarness::peak (h.pairLeft (0)), 1e-3f) << rate;
        EXPECT_EQ (h.layer (0).strip.delayLength, (int) (rate / 44100.0 * 60.0)) << rate;
    }
}

// Send-effect settings whose filters depend on the rate (reverb damping, the
// chorus input high-pass) must sound the same whether they were set before or
// after a rate change.
TEST (SynthEngineRender, RateDependentSendSettingsFollowARateChange)
{
    auto run = [] (bool setBeforePrepare) {
        EngineHarness h;
        auto setDampingAndHighPass = [&h] {
            h.setGlobal (ParameterId::fx1EarlyAttenuation, 0.9f);
            h.setGlobal (ParameterId::fx1LateAttenuation, 0.8f);
            h.setGlobal (ParameterId::fx3HiPass, 0.7f);
        };
        h.setGlobal (ParameterId::fx1State, 1.0f);
        h.setGlobal (ParameterId::fx3State, 1.0f);
        if (setBeforePrepare)
            setDampingAndHighPass();
        h.get().prepare (96000.0, 512);
        if (! setBeforePrepare)
            setDampingAndHighPass();
        steadyPatch (h, 0);
        h.setLayer (0, ParameterId::fx1Send, 1.0f);
        h.setLayer (0, ParameterId::fx3Send, 1.0f);
        h.route (0, 0);
        h.route (8, 1);
        h.route (10, 2);
        h.noteOn (0, 48);
        std::vector<float> returns;
        for (int i = 0; i < 4; ++i)
        {
            h.render (2048);
            for (const int pair : { 1, 2 })
                returns.insert (returns.end(), h.pairLeft (pair).begin(), h.pairLeft (pair).end());
        }
        return returns;
    };
    const auto before = run (true);
    const auto after = run (false);
    ASSERT_GT (EngineHarness::peak (after), 1e-3f);
    EXPECT_TRUE (before == after);
}

TEST (SynthEngineRender, MetersReadSilenceAndPeaksOfEitherSign)
{
    EngineHarness h;
    float levels[16];
    h.render (256);
    h.get().getLayerLevels (levels);
    for (float level : levels)
        EXPECT_NEAR (level, 0.0510847f, 1e-6f);

    steadyPatch (h, 0);
    h.noteOn (0, 45);
    for (int i = 0; i < 4; ++i)
        h.render (1024);
    h.get().getLayerLevels (levels);
    // Signal of either sign raises the peak, so both channels of layer 1 read above silence.
    EXPECT_GT (levels[0], 0.1f);
    EXPECT_GT (levels[8], 0.1f);
    EXPECT_NEAR (levels[1], 0.0510847f, 1e-6f);
}

// After every block the meter shows at least the block's largest magnitude,
// decayed for one block: not a single sample of it, whatever its sign.
TEST (SynthEngineRender, MetersHoldThePeakMagnitudeOfEachBlock)
{
    EngineHarness h;
    h.setGlobal (ParameterId::masterVolume, 0.5f); // master gain exactly 0.5
    steadyPatch (h, 0);
    h.noteOn (0, 45);
    h.render (2048);
    const int block = 64;
    const float decayed = std::pow (1.0f - h.get().getContext().slowSmoothingF, (float) block);
    float levels[16];
    for (int b = 0; b < 32; ++b)
    {
        h.render (block);
        h.get().getLayerLevels (levels);
        const float peakLeft = EngineHarness::peak (h.pairLeft (0)) / 0.5f;
        const float peakRight = EngineHarness::peak (h.pairRight (0)) / 0.5f;
        ASSERT_GT (peakLeft, 0.01f);
        EXPECT_GE (levels[0], EngineUnits::meterDisplay (peakLeft * decayed * 0.999f)) << b;
        EXPECT_GE (levels[8], EngineUnits::meterDisplay (peakRight * decayed * 0.999f)) << b;
    }
}

// The meters read the same whether quiet returns are skipped (no send effect)
// or rendered (one running, nothing sent to it). Layers that start and stop at
// different times, some past full scale, read the same either way, as does a
// test tone (alike in both channels) that starts once its layer's meters have
// come to rest and stops while others still move.
TEST (SynthEngineRender, MetersAndClipLampsDecayAlikeWithAndWithoutASendEffect)
{
    const auto run = [] (bool sendEffectOn) {
        EngineHarness h;
        if (sendEffectOn)
            h.setGlobal (ParameterId::fx1State, 1.0f);
        for (int layer = 0; layer < 5; ++layer)
        {
            steadyPatch (h, layer);
            h.setLayer (layer, ParameterId::fader, layer == 2 ? 1.0f : 0.6f); // layer 3 clips
        }
        // Notes start a block apart and end some seconds apart, so the
        // meters settle one after another while others still move.
        std::vector<float> readings;
        for (int block = 0; block < 90; ++block)
        {
            if (block < 5)
                h.noteOn (block, 40 + 7 * block, 1.0f);
            if (block >= 10 && block % 10 == 0 && block / 10 <= 5)
                h.noteOff (block / 10 - 1, 40 + 7 * (block / 10 - 1));
            if (block == 20 || block == 35)
            {
                h.setGlobal (ParameterId::selectedLayer, 6.0f / 7.0f);
                h.setGlobal (ParameterId::testSound, block == 20 ? 1.0f : 0.0f);
            }
            h.render (block % 3 == 0 ? 4096 : 2500);
            float levels[16];
            uint8_t clips[16];
            h.get().getLayerLevels (levels);
            h.get().getLayerClipFlags (clips);
            readings.insert (readings.end(), std::begin (levels), std::end (levels));
            for (auto c : clips)
                readings.push_back ((float) c);
        }
        return readings;
    };
    const auto withEffect = run (true);
    const auto without = run (false);
    ASSERT_EQ (withEffect.size(), without.size());
    for (size_t i = 0; i < without.size(); ++i)
        ASSERT_EQ (std::bit_cast<uint32_t> (without[i]), std::bit_cast<uint32_t> (withEffect[i])) << "reading " << i;
}

// Every source on a pair of its own at a master of exactly 0.5: each output
// sample is half the faded layer or the return, so the meters and all lamps
// can be followed sample by sample from the outputs alone. Layers that clip,
// returns past full scale while their faders glide, a test tone alike in
// both channels, blocks of odd lengths;
// first with all three sends,
// switched off until their tails end and the blocks go quiet, then with none,
// so that quiet blocks light the lamps too.
TEST (SynthEngineRender, MetersAndLampsFollowTheirLawSampleBySample)
{
    EngineHarness h;
    h.setGlobal (ParameterId::masterVolume, 0.5f);
    for (int source = 0; source < SynthEngine::numSources; ++source)
        h.route (source, source);
    const int states[] = { ParameterId::fx1State, ParameterId::fx2State, ParameterId::fx3State };
    for (int index : { ParameterId::fx1Fader, ParameterId::fx2Fader, ParameterId::fx3Fader })
        h.setGlobal (index, 1.0f);
    for (int layer = 0; layer < 3; ++layer)
    {
        steadyPatch (h, layer);
        h.setLayer (layer, ParameterId::fader, layer == 0 ? 1.0f : 0.7f);
        for (int local : { ParameterId::fx1Send, ParameterId::fx2Send, ParameterId::fx3Send })
            h.setLayer (layer, local, 1.0f);
    }
    for (int local : { ParameterId::mixerSawVolume, ParameterId::mixerSqrVolume, ParameterId::mixerSubVolume })
        h.setLayer (0, local, 1.0f); // layer 1 clips

    const auto& context = h.get().getContext();
    const float decay = context.slowSmoothingF, step = (float) (context.inverseRateRatio * 2e-5);
    std::array<float, 16> peaks {}, lamps {};
    std::array<float, 6> returnLamps {};
    int lit = 0, quietBlocks = 0;
    std::array<int, 6> returnsLit {};
    const auto sendsRing = [&h] {
        return h.get().getReverb().isActive() || h.get().getDelay().isActive() || h.get().getChorus().isActive();
    };
    // All three sends, then none.
    for (const bool sends : { true, false })
    {
        for (int index : states)
            h.setGlobal (index, sends ? 1.0f : 0.0f);
        for (int layer = 0; layer < 3; ++layer)
            h.noteOn (layer, 45 + 5 * layer, 1.0f);
        quietBlocks = 0;
        bool lampsOut = false;
        for (int block = 0; block < 3000 && ! (quietBlocks >= 60 && lampsOut); ++block)
        {
            if (block == 10 || block == 35) // a test tone on layer 5, the same in both channels
            {
                h.setGlobal (ParameterId::selectedLayer, 4.0f / 7.0f);
                h.setGlobal (ParameterId::testSound, block == 10 ? 1.0f : 0.0f);
            }
            if (block == 29) // the return faders glide as the returns last pass full scale
                for (int index : { ParameterId::fx1Fader, ParameterId::fx2Fader, ParameterId::fx3Fader })
                    h.setGlobal (index, 0.9f);
            if (block == 30)
                for (int layer = 0; layer < 3; ++layer)
                    h.noteOff (layer, 45 + 5 * layer);
            if (block == 40)
                for (int index : states)
                    h.setGlobal (index, 0.0f);
            quietBlocks = block > 40 && ! sendsRing() ? quietBlocks + 1 : 0;
            // Short blocks while the lamps go out, so that one ends near each turn.
            constexpr int lengths[] = { 64, 77, 64, 301, 64, 1030, 64, 4096 };
            const int n = block >= 30 && block < 600 ? 64 : lengths[block % 8];
            h.render (n);

            for (size_t j = 0; j < 16; ++j)
            {
                const auto& channel = j < 8 ? h.pairLeft ((int) j) : h.pairRight ((int) j - 8);
                for (const float x : channel)
                    peaks[j] = std::max (peaks[j], std::abs (2.0f * x));
            }
            for (size_t s = 0; s < (size_t) n; ++s)
            {
                for (float& p : peaks)
                    p = p - p * decay + EngineUnits::guard;
                for (size_t k = 0; k < 6; ++k)
                {
                    const int pair = 8 + (int) k / 2;
                    if (2.0f * (k % 2 == 0 ? h.pairLeft (pair) : h.pairRight (pair))[s] > 1.0f)
                        returnLamps[k] = 1.0f;
                    returnLamps[k] = std::max (returnLamps[k], 0.0f) - step;
                }
                for (size_t j = 0; j < 16; ++j)
                {
                    if (peaks[j] > 1.5f)
                        lamps[j] = 1.0f;
                    lamps[j] = std::max (lamps[j], 0.0f) - step;
                }
            }

            float levels[16];
            uint8_t clips[16];
            bool returnClips[6];
            h.get().getLayerLevels (levels);
            h.get().getLayerClipFlags (clips);
            h.get().getReturnClipFlags (returnClips);
            for (size_t j = 0; j < 16; ++j)
            {
                ASSERT_EQ (std::bit_cast<uint32_t> (levels[j]), std::bit_cast<uint32_t> (EngineUnits::meterDisplay (peaks[j])))
                    << "meter " << j << ", block " << block;
                ASSERT_EQ (clips[j], lamps[j] > 0.5f ? 1 : 0) << "lamp " << j << ", block " << block;
                lit += clips[j];
            }
            for (size_t k = 0; k < 6; ++k)
            {
                ASSERT_EQ (returnClips[k], returnLamps[k] > 0.5f) << "return lamp " << k << ", block " << block;
                returnsLit[k] += returnClips[k] ? 1 : 0;
            }
            lampsOut = std::all_of (lamps.begin(), lamps.end(), [] (float x) { return x < 0.0f; })
                       && std::all_of (returnLamps.begin(), returnLamps.end(), [] (float x) { return x < 0.0f; });
        }
        // The blocks went quiet in the end.
        ASSERT_TRUE (quietBlocks >= 60 && lampsOut) << sends;
    }
    // The lamps did light, those of FX 3 and one other return among them.
    EXPECT_GT (lit, 0);
    EXPECT_GT (returnsLit[4] * returnsLit[5], 0);
    EXPECT_GT (returnsLit[0] + returnsLit[1] + returnsLit[2] + returnsLit[3], 0);
}

// A sleeping editor is woken by each render after which a meter shows a step
// it can draw (1/256 from what it last drew) or a clip lamp or LFO lamp turned,
// and by no other: not by a settled meter wandering in its last bits.
TEST (SynthEngineRender, TheDisplayChangeMarksJustTheMovesAnEditorCanShow)
{
    EngineHarness h;
    for (int layer = 0; layer < SynthEngine::numLayers; ++layer)
    {
        // Slow LFOs: their lamps turn seldom, so renders that change nothing shown occur.
        h.setLayer (layer, ParameterId::lfo1Rate, 0.0f);
        h.setLayer (layer, ParameterId::lfo2Rate, 0.0f);
    }
    for (int layer = 0; layer < 3; ++layer)
    {
        steadyPatch (h, layer);
        h.setLayer (layer, ParameterId::fader, layer == 1 ? 1.0f : 0.6f);
    }
    for (int local : { ParameterId::mixerSawVolume, ParameterId::mixerSqrVolume, ParameterId::mixerSubVolume })
        h.setLayer (1, local, 1.0f); // layer 2 clips
    h.setLayer (0, ParameterId::lfo1Rate, 0.4f); // one lamp that turns now and then
    float drawn[16] {}; // what the editor drew at its last wake
    uint8_t clips[16] {}, lamps[16] {};
    bool returnClips[6] {};
    int wakes = 0, quietRenders = 0;
    for (int render = 0; render < 400; ++render)
    {
        if (render < 3)
            h.noteOn (render, 40 + 7 * render, 1.0f);
        if (render == 60 || render == 90)
            h.noteOff (render / 30 - 2, 40 + 7 * (render / 30 - 2));
        h.render (256);

        float levels[16];
        uint8_t nextClips[16], nextLamps[16];
        bool nextReturnClips[6];
        h.get().getLayerLevels (levels);
        h.get().getLayerClipFlags (nextClips);
        h.get().getLfoLampFlags (nextLamps);
        h.get().getReturnClipFlags (nextReturnClips);
        bool expected = std::memcmp (clips, nextClips, sizeof (clips)) != 0
                        || std::memcmp (returnClips, nextReturnClips, sizeof (returnClips)) != 0;
        // The LFO lamps are told apart, one bit each: an editor counts only those it shows.
        uint32_t expectedLamps = 0;
        for (int j = 0; j < 16; ++j)
            if (lamps[j] != nextLamps[j])
                expectedLamps |= 1u << j;
        for (int j = 0; j < 16; ++j)
            if (std::abs (levels[j] - drawn[j]) >= 1.0f / 256.0f)
            {
                drawn[j] = levels[j];
                expected = true;
            }
        std::memcpy (clips, nextClips, sizeof (clips));
        std::memcpy (lamps, nextLamps, sizeof (lamps));
        std::memcpy (returnClips, nextReturnClips, sizeof (returnClips));
        ASSERT_EQ (h.get().takeDisplayChange(), expected) << "render " << render;
        ASSERT_EQ (h.get().takeLfoLampChanges(), expectedLamps) << "render " << render;
        expected = expected || expectedLamps != 0;
        wakes += expected ? 1 : 0;
        quietRenders += expected ? 0 : 1;
    }
    // Both kinds of render occur: the check above is not vacuous.
    EXPECT_GT (wakes, 20);
    EXPECT_GT (quietRenders, 20);
}

TEST (SynthEngineRender, MasterVolumeAndFaderScaleTheLayerOutput)
{
    auto level = [] (float master, float fader) {
        EngineHarness h;
        steadyPatch (h, 0);
        h.setGlobal (ParameterId::masterVolume, master);
        h.setLayer (0, ParameterId::fader, fader);
        h.noteOn (0, 60);
        h.render (8192);
        h.render (4096);
        return rms (h.pairLeft (0));
    };
    const float reference = level (0.5f, 0.8f);
    ASSERT_GT (reference, 1e-3f);
    EXPECT_NEAR (level (1.0f, 0.8f) / reference, 4.0f, 1e-3f);
    EXPECT_NEAR (level (0.5f, 1.0f) / reference, 4.0f, 1e-3f);
}

namespace
{
// Layer 1 plays a steady note into FX 2, whose return has its own output pair.
void playIntoFx2 (EngineHarness& h)
{
    h.setGlobal (ParameterId::fx2State, 1.0f); // FX 2 on
    steadyPatch (h, 0);
    h.setLayer (0, ParameterId::fx2Send, 1.0f);
    h.route (9, 1); // FX 2 return on its own pair
    h.noteOn (0, 60);
}
} // namespace

// Once no layer sounds, the buses carry silence and the engine stops touching
// them in quiet blocks; a send effect still on must go on ringing from what it
// holds, at the level it had, not stop or start over.
TEST (SynthEngineRender, SendEffectsRingOnAfterEveryLayerFallsSilent)
{
    EngineHarness h;
    playIntoFx2 (h);
    const float playing = EngineHarness::peak (h.renderPair (1, 44100, 512));
    h.noteOff (0, 60);
    for (int i = 0; i < 400 && h.layer (0).isActive(); ++i)
        h.render (512);
    ASSERT_FALSE (h.layer (0).isActive());
    ASSERT_GT (playing, 1e-3f);
    const auto tail = h.renderPair (1, 44100, 512);
    EXPECT_GT (EngineHarness::peak (tail), 0.01f * playing);
    EXPECT_LT (EngineHarness::peak (tail), 1.5f * playing);
}

TEST (SynthEngineRender, SwitchedOffSendEffectsGoQuietAndStaySkipped)
{
    EngineHarness h;
    playIntoFx2 (h);
    h.render (8192);
    h.noteOff (0, 60);
    h.setGlobal (ParameterId::fx2State, 0.0f);
    EXPECT_TRUE (h.get().getDelay().isActive());
    for (int i = 0; i < 200 && h.get().getDelay().isActive(); ++i)
        h.render (4096);
    EXPECT_FALSE (h.get().getDelay().isActive()) << "the tail ends once the bus is silent";
    h.render (4096);
    EXPECT_EQ (EngineHarness::peak (h.pairLeft (1)), 0.0f);
    EXPECT_FALSE (h.get().getDelay().isActive());
}

// A reset while the sends ring (what a preset load does) leaves nothing of the
// tail: not after a short sound that filled part of each line, nor after one
// that wrapped them, nor after a second reset that left the lines half used.
// The reverb keeps its queued block by design; its lines have a test of their own.
TEST (SynthEngineRender, AResetMidTailLeavesEveryReturnSilent)
{
    for (const int playSamples : { 1024, 9000, 200000 })
    {
        EngineHarness h;
        steadyPatch (h, 0);
        for (const auto& [state, send, source] : { std::tuple { ParameterId::fx1State, ParameterId::fx1Send, 8 },
                                                   std::tuple { ParameterId::fx2State, ParameterId::fx2Send, 9 },
                                                   std::tuple { ParameterId::fx3State, ParameterId::fx3Send, 10 } })
        {
            h.setGlobal (state, 1.0f);
            h.setLayer (0, send, 1.0f);
            h.route (source, source - 7);
        }
        for (const int round : { 0, 1 })
        {
            h.noteOn (0, 48 + 12 * round);
            h.renderPair (0, playSamples, 128);
            h.noteOff (0, 48 + 12 * round);
            h.render (3000);
            const float tail = std::max ({ EngineHarness::peak (h.pairLeft (1)), EngineHarness::peak (h.pairLeft (2)),
                                           EngineHarness::peak (h.pairLeft (3)) });
            ASSERT_GT (tail, 1e-3f) << playSamples;
            h.get().reset();
            for (const int pair : { 0, 2, 3 })
                EXPECT_LT (EngineHarness::peak (h.renderPair (pair, 50000, 128)), 1e-12f)
                    << "pair " << pair << " after " << playSamples << " samples, round " << round;
        }
    }
}

// Quiet returns add their zeros even while a layer sounds, so a -0 the caller
// left in a return's channel turns into +0, as it would sample by sample.
TEST (SynthEngineRender, QuietReturnsAddTheirZerosToEveryChannelTheyShare)
{
    EngineHarness h;
    steadyPatch (h, 0);
    h.noteOn (0, 60);
    std::vector<std::vector<float>> channels (4);
    for (int block = 0; block < 3; ++block)
    {
        const int n = 257 + block; // lengths with samples past the last group of four
        for (auto& channel : channels)
            channel.assign ((size_t) n, -0.0f);
        float* pointers[SynthEngine::numOutputChannels];
        for (int c = 0; c < SynthEngine::numOutputChannels; ++c)
            pointers[c] = channels[(size_t) (c % 2)].data(); // every layer into pair 0
        for (int c = 16; c < SynthEngine::numOutputChannels; ++c)
            pointers[c] = channels[(size_t) (2 + c % 2)].data(); // the three returns share pair 1
        h.get().render (pointers, n);
        ASSERT_GT (EngineHarness::peak (channels[0]), 1e-3f);
        for (const size_t c : { size_t (2), size_t (3) })
            for (const float x : channels[c])
                ASSERT_FALSE (std::signbit (x)) << "channel " << c << ", block " << block;
    }
}

// The fader and the master's product reach the outputs as they did when each
// ran over the block on its own: two layers share a pair while the master
// glides and one layer's fader glides too, in blocks of odd lengths. The hash
// was taken from that render before the fader and the output's add were one pass.
TEST (SynthEngineRender, FadedLayersReachTheirOutputsBitForBitWhileTheMasterGlides)
{
    EngineHarness h;
    for (int layer = 0; layer < 2; ++layer)
    {
        steadyPatch (h, layer);
        h.route (layer, 0);
        h.noteOn (layer, 55 + 7 * layer);
    }
    h.render (30000); // the layers' own gains at rest
    h.setGlobal (ParameterId::masterVolume, 0.35f);
    h.setLayer (1, ParameterId::fader, 0.6f);
    uint64_t hash = 14695981039346656037ull;
    for (const int n : { 301, 64, 77, 1, 512, 1030 })
    {
        h.render (n);
        for (const auto* channel : { &h.pairLeft (0), &h.pairRight (0) })
            for (const float x : *channel)
                hash = (hash ^ std::bit_cast<uint32_t> (x)) * 1099511628211ull;
    }
    ASSERT_GT (EngineHarness::peak (h.pairLeft (0)), 1e-3f);
    EXPECT_EQ (hash, 6729340678134629855ull);
}

// The returns reach their outputs as they did sample by sample while the
// master and a return fader glide, then the fader alone: FX 1 and FX 3 share a
// pair, FX 2 shares the layers' pair, FX 3 panned, in blocks of odd lengths.
// The hash was taken from that render with the returns sample by sample and
// the master read from a ramp of every sample's value.
TEST (SynthEngineRender, ReturnsReachTheirOutputsBitForBitWhileTheMasterAndAFaderGlide)
{
    EngineHarness h;
    for (int index : { ParameterId::fx1State, ParameterId::fx2State, ParameterId::fx3State })
        h.setGlobal (index, 1.0f);
    for (int layer = 0; layer < 2; ++layer)
    {
        steadyPatch (h, layer);
        for (int local : { ParameterId::fx1Send, ParameterId::fx2Send, ParameterId::fx3Send })
            h.setLayer (layer, local, 0.6f);
        h.noteOn (layer, 55 + 7 * layer);
    }
    h.route (8, 1);
    h.route (9, 0);
    h.route (10, 1);
    h.setGlobal (ParameterId::fx3Paning, 0.25f);
    h.render (30000); // the gains at rest
    h.setGlobal (ParameterId::masterVolume, 0.35f);
    h.setGlobal (ParameterId::fx2Fader, 0.6f);
    uint64_t hash = 14695981039346656037ull;
    int block = 0;
    for (const int n : { 301, 64, 77, 1, 512, 1030, 4096, 4096, 301, 64, 77, 1030 })
    {
        if (block++ == 8) // the master rests by now: the fader glides alone
            h.setGlobal (ParameterId::fx2Fader, 0.8f);
        h.render (n);
        for (const auto* channel : { &h.pairLeft (0), &h.pairRight (0), &h.pairLeft (1), &h.pairRight (1) })
            for (const float x : *channel)
                hash = (hash ^ std::bit_cast<uint32_t> (x)) * 1099511628211ull;
    }
    ASSERT_GT (EngineHarness::peak (h.pairLeft (1)), 1e-3f);
    EXPECT_EQ (hash, 5156046970022299821ull);
}

// A reset (what loading a preset asks of the engine) empties only what the
// layers' renders wrote of their scratch, so it faults in none of the pages
// that blocks of this size never used (a count, not a time). The address
// sanitizer keeps every buffer on its heap, whose pages fault differently.
TEST (SynthEngineRender, AResetTouchesNoPageTheBlocksLeftUnused)
{
    EngineHarness h (48000.0, 128);
    for (int l = 0; l < 2; ++l)
    {
        steadyPatch (h, l);
        h.noteOn (l, 60);
    }
    for (int block = 0; block < 8; ++block)
        h.render (128);
    const auto minorFaults = [] {
        rusage usage {};
        getrusage (RUSAGE_THREAD, &usage);
        return usage.ru_minflt;
    };
    const long before = minorFaults();
    h.get().reset();
    [[maybe_unused]] const long faults = minorFaults() - before;
#if ! defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ (faults, 0);
#endif
    // The layers were emptied: they start again from silence.
    h.render (128);
    EXPECT_FALSE (h.layer (0).isActive());
}

// An index routed to the engine is taken by one of its laws, and no other is:
// a value sent there cannot fall through unheard, and no law waits for a
// value that never comes. Unisono Voices, which the processor routes, it
// passes on to the engine as well (the layer's unison spread reads it).
TEST (SynthEngine, TakesEveryParameterRoutedToItAndNoOther)
{
    using ParameterDestinations::Route;
    EngineHarness h;
    for (int i = 0; i < ParameterDestinations::numIndices; ++i)
    {
        const bool local = ParameterGroups::layerTemplate.contains (i);
        const float value = enginetest::defaultValue (i);
        const bool taken = local ? h.get().setLayerParameter (2, i, value, false) : h.get().setGlobalParameter (i, value);
        const bool passedOn = i == ParameterId::unisonoVoices;
        EXPECT_EQ (taken, ParameterDestinations::of (i).route == Route::engine || passedOn) << "index " << i;
    }
}
