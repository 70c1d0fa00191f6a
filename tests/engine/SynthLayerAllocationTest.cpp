/*
 * Checks how a layer hands notes to its voices: which voice a note-on takes or steals, what
 * note-offs, the sustain pedal and a reset leave behind, and which voices note modulation reaches.
 * Keys go in through the harness, and the tests then read the allocator's record of the latest
 * note and the voice state directly. Voice choice depends on all that was played before, so the
 * order of calls inside a test is part of its expectation. With one polyphony voice, the tests
 * turn to legato, glide and the return to a key still held.
 */
#include "engine/EngineHarness.h"
#include "parameters/ParameterIds.h"

#include <gtest/gtest.h>

using enginetest::EngineHarness;

namespace
{
class LayerNotes : public ::testing::Test
{
protected:
    EngineHarness h;
    SynthLayer& layer = h.layer (0);

    // The closing reset puts every voice back to key -1 and age -1, so expected voice numbers can
    // be counted down from the top: with four voices the first note lands on voice 3.
    void polyphonic (int voices, int unison, int mode)
    {
        h.setPolyphony (0, voices, unison);
        layer.allocator.setPolyphonyMode (mode);
        layer.allocator.resetNotes();
    }

    // Voices started by the latest note-on.
    std::vector<int> started() const
    {
        std::vector<int> result;
        for (int i = 0; i < layer.allocator.lastNoteVoices.size(); ++i)
            result.push_back (layer.allocator.lastNoteVoices[i]);
        return result;
    }

    void play (int key) { h.noteOn (0, key, 0.8f); }
    void release (int key) { h.noteOff (0, key); }
};
} // namespace

TEST_F (LayerNotes, QueueReusesTheFreeVoiceThatStartedLongestAgo)
{
    polyphonic (4, 1, LayerVoiceAllocator::queueMode);
    play (60);
    EXPECT_EQ (started(), std::vector<int> { 3 });
    play (62);
    EXPECT_EQ (started(), std::vector<int> { 2 });
    play (64);
    EXPECT_EQ (started(), std::vector<int> { 1 });
    release (62);
    play (65);
    EXPECT_EQ (started(), std::vector<int> { 0 }); // voice 0 still has age -1
    // Voices 3, 1 and 0 are held by 60, 64 and 65, so the voice that 62 gave up is the only free
    // one and nothing is stolen.
    play (67);
    EXPECT_EQ (started(), std::vector<int> { 2 }); // the free voice with stamp 2
}

TEST_F (LayerNotes, QueueStealsTheOldestNoteAndPrefersPedalHeldNotes)
{
    polyphonic (3, 1, LayerVoiceAllocator::queueMode);
    play (60);
    play (62);
    play (64);
    // The first three notes filled voices 2, 1 and 0, so this one has to steal.
    play (65);
    EXPECT_EQ (started(), std::vector<int> { 2 }); // 60 had the smallest stamp
    EXPECT_EQ (layer.getVoice (2).key, 65);

    layer.allocator.resetNotes();
    play (60); // voice 2
    play (62); // voice 1
    // The pedal must go down before 62 is released. Otherwise voice 1 would simply be free, and
    // the last note would land there without stealing.
    layer.allocator.setSustainPedal (true);
    release (62);
    play (64); // voice 0
    play (67);
    EXPECT_EQ (started(), std::vector<int> { 1 }) << "the pedal-held 62 goes first, though 60 is older";
}

TEST_F (LayerNotes, StackReusesTheMostRecentFreeVoice)
{
    polyphonic (4, 1, LayerVoiceAllocator::stackMode);
    play (60);
    EXPECT_EQ (started(), std::vector<int> { 3 });
    // This frees voice 3 while voices 0 to 2 are still unused. Stack mode takes voice 3 again,
    // where queue mode would prefer a voice with age -1.
    release (60);
    play (62);
    EXPECT_EQ (started(), std::vector<int> { 3 });
    play (64);
    EXPECT_EQ (started(), std::vector<int> { 2 });
}

TEST_F (LayerNotes, StackFallsBackToTheOldestVoiceWhenEveryVoicePlaysTheKey)
{
    polyphonic (2, 1, LayerVoiceAllocator::stackMode);
    layer.allocator.setSustainPedal (true);
    for (int i = 0; i < 3; ++i)
    {
        play (60);
        // The key has to come up each time, because a note-on for a key already down starts no
        // voice.
        release (60);
    }
    // Both voices carry 60 under the pedal (60 went to voice 1, then 0, then
    // 1 again); another 60 still gets a voice: the one started longest ago.
    play (60);
    EXPECT_EQ (started(), std::vector<int> { 0 });
    EXPECT_EQ (layer.getVoice (0).key, 60);
    // Voice 0 has just been restarted, so voice 1 now carries the older stamp and is next.
    release (60);
    play (60);
    EXPECT_EQ (started(), std::vector<int> { 1 });
}

TEST_F (LayerNotes, UnisonNotesTakeSeveralVoicesAndReleaseTogether)
{
    polyphonic (2, 2, LayerVoiceAllocator::queueMode);
    // Two notes of two unison voices each make four voices, so 60 and 64 together fill the layer.
    ASSERT_EQ (layer.allocator.voiceCount, 4);
    play (60);
    EXPECT_EQ (started().size(), 2u);
    play (64);
    play (67); // steals
    EXPECT_EQ (started().size(), 2u);
    release (64);
    int held = 0;
    for (int i = 0; i < 4; ++i)
        held += layer.getVoice (i).held;
    // Only the pair playing 67 is still held. Had 67 taken one voice from each earlier note, one
    // voice of 60 would remain and the count would be 3.
    EXPECT_EQ (held, 2);
}

TEST_F (LayerNotes, OnePolyphonyVoiceWithUnisonPlaysEveryNoteOnAllVoices)
{
    h.setPolyphony (0, 1, 4);
    ASSERT_TRUE (layer.allocator.usesMonoPath());
    play (60);
    // The mono path lists its voices upwards from 0, unlike the polyphonic notes, which fill from
    // the top.
    EXPECT_EQ (started(), (std::vector<int> { 0, 1, 2, 3 }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (layer.getVoice (i).key, 60);
}

TEST_F (LayerNotes, MonoPortamentoAutoGlidesOnlyLegato)
{
    h.setPolyphony (0, 1, 1);
    h.setLayer (0, ParameterId::portamentoMode, 1.0f); // Portamento Auto
    auto& v = layer.getVoice (0);

    play (60);
    EXPECT_FLOAT_EQ (v.glidePitch, 60.0f);
    h.render (64);
    release (60);
    h.render (64);
    play (62); // detached: jumps
    EXPECT_FLOAT_EQ (v.glidePitch, 62.0f);
    h.render (64);
    play (67); // legato: glides from 62
    EXPECT_TRUE (layer.allocator.legato);
    EXPECT_FLOAT_EQ (v.targetPitch, 67.0f);
    EXPECT_LT (v.glidePitch, 67.0f);
    h.render (64);
    // The return has to start from wherever the glide has got to. The pitch is stored before the
    // note-off and must be unchanged right after it; only the target moves.
    const float before = v.glidePitch;
    release (67); // back to 62, gliding
    EXPECT_FLOAT_EQ (v.targetPitch, 62.0f);
    EXPECT_FLOAT_EQ (v.glidePitch, before);
}

TEST_F (LayerNotes, MonoReturnJumpsWithPortamentoOffAndKeepsTheFirstVelocity)
{
    h.setPolyphony (0, 1, 1);
    h.setLayer (0, ParameterId::portamentoMode, 0.0f); // Portamento Off
    auto& v = layer.getVoice (0);
    h.noteOn (0, 60, 0.3f);
    h.render (32);
    h.noteOn (0, 64, 0.9f);
    EXPECT_FLOAT_EQ (v.velocity, 0.3f) << "a legato note keeps the velocity of the first";
    release (64);
    // No render lies between the release and this check, so the jump back to 60 happens in the
    // note-off itself.
    EXPECT_FLOAT_EQ (v.glidePitch, 60.0f);
    EXPECT_EQ (v.key, 60);
}

TEST_F (LayerNotes, MonoReturnRetriggersOnlyInSh101Mode)
{
    h.setPolyphony (0, 1, 1);
    h.setLayer (0, ParameterId::env1TriggerSource, 1.0f); // ENV1 Trigger Source: Trigger
    auto& v = layer.getVoice (0);
    for (int mode : { 0, 1 })
    {
        // Lifts the keys left from the previous pass, so that 60 is a first note and 64 a legato
        // one in both modes.
        layer.allocator.resetNotes();
        h.get().setRetriggerMode (mode);
        play (60);
        play (64);
        h.render (16);
        release (64);
        // Read straight after the release, with no render between, so the value shows what the
        // return to 60 left there.
        EXPECT_EQ (v.env1TriggerRequest, mode == 1 ? 1 : 0) << "retrigger mode " << mode;
    }
}

TEST_F (LayerNotes, ANoteAfterTheOnlyHeldKeyIsReleasedRetriggersWithOrWithoutRender)
{
    h.setPolyphony (0, 1, 1);
    play (60);
    release (60);
    // No audio is rendered between the release and this note. Legato has to follow from the keys
    // that are down, not from what has been rendered.
    play (62);
    EXPECT_FALSE (layer.allocator.legato);
    play (63); // overlapping 62
    EXPECT_TRUE (layer.allocator.legato);
    release (63);
    release (62);
    // The same case with a render in between: both keys are up, so 64 must again count as
    // detached.
    h.render (16);
    play (64);
    EXPECT_FALSE (layer.allocator.legato);
}

TEST_F (LayerNotes, PedalReleaseSendsTheHeldNoteOffsInPressOrder)
{
    polyphonic (8, 1, LayerVoiceAllocator::queueMode);
    layer.allocator.setSustainPedal (true);
    play (60);
    play (64);
    play (67);
    release (60);
    release (64);
    for (int key : { 60, 64, 67 })
    {
        bool sounding = false;
        for (int i = 0; i < 8; ++i)
            sounding |= layer.getVoice (i).key == key;
        EXPECT_TRUE (sounding) << key << " is held by the pedal";
    }
    // Lifting the pedal ends 60 and 64, whose keys are already up. 67 is still pressed, so it
    // alone stays in the list and on a voice.
    layer.allocator.setSustainPedal (false);
    EXPECT_EQ (layer.allocator.heldNotes.size(), 1);
    EXPECT_EQ (layer.allocator.heldNotes[0], 67);
    for (int i = 0; i < 8; ++i)
    {
        const auto& v = layer.getVoice (i);
        EXPECT_TRUE (v.key == -1 || v.key == 67);
    }
}

TEST_F (LayerNotes, RepeatedNotesUnderThePedalKeepTheHeldListBounded)
{
    for (const bool mono : { false, true })
    {
        if (mono)
            h.setPolyphony (0, 1, 1);
        else
            polyphonic (8, 1, LayerVoiceAllocator::queueMode);
        layer.allocator.setSustainPedal (true);
        for (int i = 0; i < 5000; ++i)
        {
            play (60 + i % 3);
            release (60 + i % 3);
        }
        // The loop uses just the keys 60, 61 and 62. A repeat must not add a second entry for its
        // key, or the list would grow towards 5000.
        EXPECT_LE (layer.allocator.heldNotes.size(), 3);
        layer.allocator.setSustainPedal (false);
        EXPECT_TRUE (layer.allocator.heldNotes.isEmpty());
    }
}

// The pedal is the player's: a reset stops its notes, and it holds the next.
TEST_F (LayerNotes, ResetLeavesEveryKeyUpAndThePedalAsItIs)
{
    polyphonic (4, 1, LayerVoiceAllocator::queueMode);
    layer.allocator.setSustainPedal (true);
    play (60);
    play (62);
    layer.allocator.resetNotes();
    EXPECT_TRUE (layer.allocator.sustainDown);
    EXPECT_TRUE (layer.allocator.heldNotes.isEmpty());
    // Covers all voices of the layer, not only the four in use.
    for (int i = 0; i < SynthLayer::numVoices; ++i)
    {
        const auto& v = layer.getVoice (i);
        EXPECT_EQ (v.key, -1);
        EXPECT_EQ (v.held, 0);
        EXPECT_EQ (v.active, 0);
        EXPECT_EQ (v.age, -1);
    }
    // A key that was down can be played again at once, and the pedal holds it.
    play (60);
    EXPECT_EQ (started().size(), 1u);
    layer.allocator.releaseNote (60);
    // Voice 3 is first in line again because the reset cleared the ages, and it keeps its key
    // after the release because the pedal is still down.
    EXPECT_EQ (layer.getVoice (3).key, 60);
}

TEST_F (LayerNotes, AKeyAlreadyDownStartsNoVoiceButKeepsTheLayerActive)
{
    polyphonic (4, 1, LayerVoiceAllocator::queueMode);
    play (60);
    const int counter = layer.allocator.noteCounter;
    // Cleared by hand, so that the repeated note-on can be seen to set it again.
    layer.layerActive = false;
    play (60);
    EXPECT_EQ (layer.allocator.noteCounter, counter);
    EXPECT_TRUE (layer.layerActive);
}

TEST_F (LayerNotes, NoteModulationReachesOnlyTheVoicesOfTheLatestNote)
{
    polyphonic (4, 1, LayerVoiceAllocator::queueMode);
    play (60); // voice 3
    play (62); // voice 2
    h.get().applyNoteModulation (0, ParameterId::vcfFrequency, 1.0f);
    EXPECT_FLOAT_EQ (layer.getVoice (2).noteOffsets.vcfFrequency, 130.549f);
    EXPECT_FLOAT_EQ (layer.getVoice (3).noteOffsets.vcfFrequency, 0.0f);

    // Envelope offsets are capped at 1 before the table look-up.
    h.setLayer (0, ParameterId::env1Attack, 0.8f);
    // 0.8 + 0.5 gives 1.3, which is cut to 1 and so reads entry 4095.
    h.get().applyNoteModulation (0, ParameterId::env1Attack, 0.5f);
    EXPECT_EQ (layer.getVoice (2).env1AttackRate, h.get().getTables().attackRateTable()[4095]);
    // Negative offsets stay inside the table.
    h.get().applyNoteModulation (0, ParameterId::env1Decay, -5.0f);
    EXPECT_EQ (layer.getVoice (2).env1DecayRate, h.get().getTables().decayRateTable()[0]);

    // A refresh goes back to the layer's own setting and drops the note's offset.
    h.get().refreshVoiceParameter (0, ParameterId::vcfFrequency);
    EXPECT_FLOAT_EQ (layer.getVoice (2).noteOffsets.vcfFrequency, 0.0f);
}

TEST_F (LayerNotes, NoteModulationDoesNothingAfterALegatoNote)
{
    h.setPolyphony (0, 1, 1);
    play (60);
    play (64);
    // Without a legato second note, the unchanged volume below would prove nothing about legato.
    ASSERT_TRUE (layer.allocator.legato);
    h.get().applyNoteModulation (0, ParameterId::voiceVolume, 0.25f);
    EXPECT_FLOAT_EQ (layer.getVoice (0).voiceVolume, 1.0f);
}

TEST_F (LayerNotes, MixerOffsetsAndRefreshFollowTheVoiceLaws)
{
    polyphonic (4, 1, LayerVoiceAllocator::queueMode);
    h.setLayer (0, ParameterId::mixerSqrVolume, 1.0f);
    // A setting of 1.0 reaches the voice as 0.65. Setting, refreshing and setting again must
    // agree: a factor applied twice would give 0.4225, and one left out 1.0.
    EXPECT_FLOAT_EQ (layer.getVoice (0).squareLevel, 0.65f);
    h.get().refreshVoiceParameter (0, ParameterId::mixerSqrVolume);
    EXPECT_FLOAT_EQ (layer.getVoice (0).squareLevel, 0.65f); // the refresh keeps the mixer factor
    h.setLayer (0, ParameterId::mixerSqrVolume, 1.0f);
    EXPECT_FLOAT_EQ (layer.getVoice (0).squareLevel, 0.65f);
}
