/*
 * Checks a layer's LFOs through the phases of its voices: restarts from the synced clock and from
 * arpeggiator steps, one common phase in mono mode, and rates that hold when the sample rate
 * changes. The clock tests plant a known phase, render 100 samples and compare the result with 100
 * increments.
 */
#include "engine/EngineHarness.h"
#include "parameters/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>

using enginetest::EngineHarness;

namespace
{
constexpr float twoPi = 6.2831855f;

class LayerLfo : public ::testing::Test
{
protected:
    EngineHarness h;
    SynthLayer& layer = h.layer (0);

    // The phases are planted last, after the parameter changes. A start of 3.0 tells the two
    // outcomes apart: a restarted LFO ends at 100 increments, a running one at 3.0 plus that.
    void setUpSynced (float resetValue)
    {
        h.setPolyphony (0, 4, 1);
        h.setLayer (0, ParameterId::lfo1NoteRate, 0.7f); // "1/4 bar": one cycle per beat
        h.setLayer (0, ParameterId::lfo1Reset, resetValue); // LFO1 Reset
        h.setLayer (0, ParameterId::lfo1Sync, 1.0f); // LFO1 Sync
        for (int i = 0; i < SynthLayer::numVoices; ++i)
            layer.getVoice (i).lfo1Phase = 3.0f;
    }
};
} // namespace

TEST_F (LayerLfo, ClockStepsRestartSyncedLfosWithArpeReset)
{
    setUpSynced (2.0f / 3.0f); // Arpe
    const float increment = layer.getVoice (0).lfo1Increment;
    const double positionBefore = layer.lfo1Clock.getPosition();
    h.render (100);
    // The clock's first step opens on the first sample, so the LFOs start from 0.
    EXPECT_NEAR (layer.getVoice (0).lfo1Phase, 100.0f * increment, 1e-4f);
    EXPECT_NEAR (layer.getVoice (3).lfo1Phase, 100.0f * increment, 1e-4f);
    EXPECT_GT (layer.lfo1Clock.getPosition(), positionBefore);
}

TEST_F (LayerLfo, WithoutArpeResetTheClocksStandStill)
{
    setUpSynced (0.0f); // Trigger
    const float increment = layer.getVoice (0).lfo1Increment;
    const double positionBefore = layer.lfo1Clock.getPosition();
    h.render (100);
    EXPECT_NEAR (layer.getVoice (0).lfo1Phase, 3.0f + 100.0f * increment, 1e-4f);
    EXPECT_EQ (layer.lfo1Clock.getPosition(), positionBefore);
}

TEST_F (LayerLfo, ArpeggiatorStepsSetThePhaseFromTheStepPosition)
{
    setUpSynced (2.0f / 3.0f);
    h.setLayer (0, ParameterId::env1TriggerSource, 1.0f / 3.0f); // ENV1 from LFO1
    auto& v = layer.getVoice (1);
    // Set by hand on a voice that has played no note, so that the move to stage 1 can only come
    // from the sync call.
    v.env1Stage = 4;
    layer.syncLfosToArpeggiator (1.0, 1.25);
    // The two positions lie a quarter apart, and the phase lands a quarter into the cycle, at
    // about 1.571 radians.
    EXPECT_NEAR (v.lfo1Phase, twoPi * 0.25f, 1e-5f);
    EXPECT_EQ (v.env1Stage, 1) << "an idle voice's LFO-triggered envelope restarts";
    EXPECT_FLOAT_EQ (v.env1Target, 2.0f);
}

TEST_F (LayerLfo, MonoLfosFollowTheReferenceVoice)
{
    h.setPolyphony (0, 4, 1);
    h.noteOn (0, 60); // voice 3 becomes the reference
    h.setLayer (0, ParameterId::lfo1Mono, 1.0f);
    const float phase = layer.getVoice (layer.allocator.monoLfoVoice).lfo1Phase;
    for (int i = 0; i < SynthLayer::numVoices; ++i)
        EXPECT_EQ (layer.getVoice (i).lfo1Phase, phase) << i;
    h.noteOn (0, 64);
    h.render (64);
    // The reference voice is looked up afresh, since the second note may have moved it.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (layer.getVoice (i).lfo1Phase, layer.getVoice (layer.allocator.monoLfoVoice).lfo1Phase) << i;
}

TEST_F (LayerLfo, RateChangesFollowTheSampleRate)
{
    h.setLayer (0, ParameterId::lfo1Rate, 0.3f);
    h.setLayer (0, ParameterId::compressionAttack, 0.0f);
    h.setLayer (0, ParameterId::compression, 1.0f);
    // Read once before the loop: the frequency stays fixed while the increment follows the rate,
    // so 96000 needs half the increment of 48000.
    const float f = h.get().getVoiceParams (0).lfo1Frequency;
    for (const double rate : { 48000.0, 96000.0, 44100.0 })
    {
        h.get().prepare (rate, 512);
        EXPECT_NEAR (layer.getVoice (0).lfo1Increment, (float) (2.0 * M_PI * f / rate), 1e-8f) << rate;
        // At 48000 the exponent is -1000 / 744000, or -1 / 744, giving a coefficient of about
        // 0.001343.
        EXPECT_NEAR (layer.strip.compressor.attackCoefficient, 1.0 - std::exp (-1000.0 / (rate * 15.5)), 1e-7) << rate;
        // The table is fetched again after each prepare, so the voice must hold the entry for the
        // current rate.
        EXPECT_NEAR (layer.getVoice (0).env1AttackRate,
                     h.get().getTables().attackRateTable()[(size_t) (h.get().getVoiceParams (0).env1Attack * 4095.0f)], 1e-9f)
            << rate;
    }
}
