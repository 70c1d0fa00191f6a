#include "VoiceTestHarness.h"

#include <gtest/gtest.h>

#include "dsp/EngineUnits.h"
#include "engine/LfoPhase.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <random>

namespace
{
using voicetest::crossingFrequency;

double oscillatorHz (const SynthVoice& v)
{
    // With LFO1 keyboard tracking at ratio 1 its increment carries the oscillator frequency.
    return (double) v.lfo1Increment / (2.0 * 3.141592653589793) * v.context.sampleRate;
}

TEST (SynthVoice, Key69PlaysConcertA)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        VoiceTestHarness h (rate);
        h.noteOn (69);
        const auto out = h.render ((int) (rate * 2));
        const double hz = crossingFrequency (out, (size_t) (rate * 0.1), rate);
        const double cents = 1200.0 * std::log2 (hz / 440.0);
        EXPECT_LT (std::abs (cents), 0.1) << rate << " Hz: measured " << hz;
    }
}

TEST (SynthVoice, PitchClampsAndOscillatorCapsAt22050Hz)
{
    struct Case
    {
        float pitch;
        double expectedHz;
    };
    const Case cases[] = {
        { 69.0f, 440.0 },
        { 200.0f, 22050.0 }, // far above the top: capped
        { 700.0f, 22050.0 }, // beyond the pitch table: clamped, then capped
        { -100.0f, 1.02197486445 }, // below the table: its first entry
    };
    for (const double rate : { 44100.0, 192000.0 })
        for (const auto& c : cases)
        {
            VoiceTestHarness h (rate);
            h.params.lfo1KeyboardTrack = 1;
            h.params.lfo1Frequency = 1.0f;
            h.noteOn (60, c.pitch);
            h.render (8);
            EXPECT_NEAR (oscillatorHz (*h.voice), c.expectedHz, c.expectedHz * 1e-4) << rate << " " << c.pitch;
        }
}

TEST (SynthVoice, TrackingOffPlaysTheVcoFrequencyWhateverTheKey)
{
    VoiceTestHarness h;
    h.params.vcoTracking = 0;
    h.params.vcoFrequency = 69.0f - 36.0f + 36.0f; // key units: 69
    h.params.lfo1KeyboardTrack = 1;
    h.params.lfo1Frequency = 1.0f;
    h.jumpLanes();
    for (const int key : { 20, 100 })
    {
        h.noteOn (key);
        h.render (8);
        EXPECT_NEAR (oscillatorHz (*h.voice), 440.0, 0.05) << key;
    }
}

struct AliasCase
{
    const char* name;
    double limitDb;
};

// Aliases of a 1 kHz-range tone at 48 kHz, below 20 kHz. Each limit sits about
// 3 dB above what the generated step table measured when it was introduced
// (saw -93.4 dB, sync -88.5 dB, super saw -92.6 dB).
TEST (SynthVoice, SawAliasesStayFarBelowTheTone)
{
    VoiceTestHarness h (48000.0);
    h.noteOn (83); // 987.77 Hz
    const auto out = h.render (4800 + 65536);
    const auto mag = voicetest::spectrum (out.data() + 4800, 65536);
    const double f0 = h.tables.pitchTable[83 + 36];
    const double worst = voicetest::worstAliasDb (mag, 48000.0, { f0 }, 20000.0);
    EXPECT_LT (worst, -90.0);
}

TEST (SynthVoice, SyncAliasesStayFarBelowTheTone)
{
    VoiceTestHarness h (48000.0);
    h.params.vcoSyncMode = 1;
    h.params.vcoSyncOffset = 7.3f; // slave 7.3 semitones above the master
    h.jumpLanes();
    h.voice->syncMix = 0.0f;
    h.voice->randomizePhases();
    h.noteOn (83);
    const auto out = h.render (4800 + 65536);
    const auto mag = voicetest::spectrum (out.data() + 4800, 65536);
    const double master = h.tables.pitchTable[83 + 36];
    const double worst = voicetest::worstAliasDb (mag, 48000.0, { master }, 20000.0);
    EXPECT_LT (worst, -85.0);
}

TEST (SynthVoice, SuperSawAliasesStayFarBelowTheTone)
{
    VoiceTestHarness h (48000.0);
    h.params.superSaw = 1;
    h.params.superSawAmount = 0.5f;
    const float d = 0.4f;
    const float ratios[8] = { -4, -3, -2, -1, 1, 2, 3, 4 };
    for (int k = 0; k < 8; ++k)
    {
        h.params.superSawRatios[k] = std::pow (2.0f, ratios[k] * d / 48.0f);
        h.params.superSawGains[k] = std::abs (ratios[k]) <= 2 ? 1.0f : 0.5f;
    }
    h.params.superSawNorm = 1.0f / (3.0f * 0.5f + 1.0f);
    h.noteOn (83);
    const auto out = h.render (4800 + 65536);
    const auto mag = voicetest::spectrum (out.data() + 4800, 65536);
    const double f0 = h.tables.pitchTable[83 + 36];
    std::vector<double> fundamentals { f0 };
    for (float r : h.params.superSawRatios)
        fundamentals.push_back (f0 * r);
    const double worst = voicetest::worstAliasDb (mag, 48000.0, fundamentals, 20000.0);
    EXPECT_LT (worst, -89.0);
}

// Render one sample at a time until ENV1 leaves its attack.
int samplesToAttackPeak (VoiceTestHarness& h)
{
    h.noteOn (60);
    float out = 0.0f;
    for (int i = 1; i < 1000; ++i)
    {
        h.voice->render (&out, 1);
        if (h.voice->env1Stage == SynthVoice::stageDecay)
        {
            EXPECT_FLOAT_EQ (h.voice->env1Level, 1.0f);
            return i;
        }
    }
    return -1;
}

TEST (SynthVoice, FastestAttackPeaksAtItsSample)
{
    VoiceTestHarness at44 (44100.0);
    EXPECT_EQ (samplesToAttackPeak (at44), 45);
    VoiceTestHarness at48 (48000.0);
    EXPECT_EQ (samplesToAttackPeak (at48), 48);
}

TEST (SynthVoice, EnvelopeStagesFollowRequests)
{
    VoiceTestHarness h;
    auto& v = *h.voice;
    v.env1SustainLevel = 0.3f;
    v.env1DecayRate = h.tables.decayRateTable()[0];
    h.noteOn (60);
    h.render (20);
    EXPECT_EQ (v.env1Stage, SynthVoice::stageAttack);
    // A note-off before the attack ends releases from the level reached.
    const float reached = v.env1Level;
    h.noteOff();
    h.render (1);
    EXPECT_EQ (v.env1Stage, SynthVoice::stageRelease);
    EXPECT_LT (v.env1Level, reached);
    EXPECT_GT (v.env1Level, reached * 0.9f);

    // Decay settles on the sustain level; a release requested with a trigger wins.
    h.noteOn (60);
    h.render (20000);
    EXPECT_EQ (v.env1Stage, SynthVoice::stageDecay);
    EXPECT_NEAR (v.env1Level, 0.3f, 1e-3f);
    v.env1TriggerRequest = 1;
    v.env1ReleaseRequest = 1;
    h.render (1);
    EXPECT_EQ (v.env1Stage, SynthVoice::stageRelease);
    EXPECT_EQ (v.env1TriggerRequest + v.env1ReleaseRequest, 0);
}

TEST (SynthVoice, ReleasedVoiceEndsAfterTheActivityDecay)
{
    VoiceTestHarness h;
    h.noteOn (60);
    h.render (4410);
    h.noteOff();
    int samples = 0;
    float out = 0.0f;
    while (h.voice->active && samples < 200000)
    {
        h.voice->render (&out, 1);
        ++samples;
    }
    EXPECT_NEAR (samples, 108175, 100);
    // From then on the voice writes exact silence.
    const auto tail = h.render (256);
    EXPECT_TRUE (std::all_of (tail.begin(), tail.end(), [] (float x) { return x == 0.0f; }));
}

// A released voice keeps its LFO-triggered envelopes down only while it still
// sounds: once its output has decayed, the next LFO wrap in the same block
// starts them again (the voice computes its controls a sample at a time then).
TEST (SynthVoice, SilencedReleasedVoiceRestartsLfoEnvelopesAtTheNextWrap)
{
    for (const int sync : { 0, 1 })
    {
        VoiceTestHarness h;
        auto& v = *h.voice;
        h.params.vcoSyncMode = sync;
        h.params.vcaSource = 0; // ENV1
        h.params.env1TriggerSource = 2; // LFO1
        v.lfo1Increment = 0.2f;
        v.env1ReleaseRate = h.tables.decayRateTable()[0];
        h.noteOn (60);
        h.render (4410);
        h.noteOff();
        h.render (4410);
        ASSERT_TRUE (v.active);
        v.activityLevel = 2.00004e-5f; // falls below the threshold after one sample
        v.lfo1Phase = 2.0f * 3.1415927f - 0.9f; // wraps at the fifth sample, then every 32
        const auto out = h.render (256, 256);
        const auto firstAudible = std::find_if (out.begin(), out.end(), [] (float x) { return std::abs (x) > 1e-3f; });
        EXPECT_LT (firstAudible - out.begin(), 16) << "sync " << sync;
        EXPECT_FALSE (v.active);
    }
}

TEST (SynthVoice, EmptyRenderChangesNothing)
{
    VoiceTestHarness h;
    h.noteOn (60);
    h.render (100);
    h.voice->env2TriggerRequest = 1;
    h.voice->lfo1RestartRequest = 1;
    std::vector<unsigned char> before (sizeof (SynthVoice));
    std::memcpy (before.data(), (const void*) h.voice.get(), sizeof (SynthVoice));
    float dummy = 123.0f;
    h.voice->render (&dummy, 0);
    h.voice->renderWithSync (&dummy, 0);
    EXPECT_EQ (std::memcmp (before.data(), (const void*) h.voice.get(), sizeof (SynthVoice)), 0);
    EXPECT_EQ (dummy, 123.0f);
}

TEST (SynthVoice, InactiveVoiceIsSilentButItsLfosRun)
{
    VoiceTestHarness h;
    auto& v = *h.voice;
    h.params.env1TriggerSource = 2; // LFO1
    v.lfo1Increment = 0.2f;
    v.active = 0;
    const auto out = h.render (256);
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_EQ (v.env1Stage, SynthVoice::stageAttack);
    EXPECT_NE (v.lfo1RandomValue, 0.0f);
    // The envelope lanes stand still while the voice is idle.
    EXPECT_EQ (v.env1Level, 0.0f);
}

// A silent voice's LFO2 ends a block where its own steps take it, with a
// random draw per wrap and its envelope restarted, whether or not LFO1 runs
// alike (same phase and rate) beside it.
TEST (SynthVoice, SilentVoiceLfo2StepsAsAloneBesideLfo1)
{
    for (const float lfo1Phase : { 6.0f, 1.0f })
    {
        SCOPED_TRACE (lfo1Phase);
        VoiceTestHarness h;
        auto& v = *h.voice;
        h.params.env2TriggerSource = 3; // LFO2
        v.active = 0;
        v.lfo1Phase = lfo1Phase;
        v.lfo2Phase = 6.0f; // wraps at the sixth sample and 126 later
        v.lfo1Increment = v.lfo2Increment = 0.05f;
        float phase = v.lfo2Phase, value = v.lfo2RandomValue;
        AudioRandom random = v.lfo2RandomState;
        int wraps = 0;
        for (int s = 0; s < 256; ++s)
            if (LfoPhase::step (phase, 0.05f))
            {
                value = (float) random.next() * 4.656613e-10f + EngineUnits::guard;
                ++wraps;
            }
        ASSERT_EQ (wraps, 2);
        h.render (256);
        EXPECT_EQ (std::bit_cast<uint32_t> (v.lfo2Phase), std::bit_cast<uint32_t> (phase));
        EXPECT_EQ (std::bit_cast<uint32_t> (v.lfo2RandomValue), std::bit_cast<uint32_t> (value));
        EXPECT_EQ (v.env2Stage, SynthVoice::stageAttack);
    }
}

// A silent voice's settings glide on as a playing voice's would: settings
// moving while the rest have come to rest end where their own steps take them
// in one block. The sync offset glides only while sync is on, and then alone.
TEST (SynthVoice, SilentVoiceSettingsGlidingEndWhereTheirStepsTakeThem)
{
    struct Move
    {
        float LayerVoiceParams::*setting;
        float to;
        float& (*smoothed) (SynthVoice&);
    };
    const Move syncOffset { &LayerVoiceParams::vcoSyncOffset, 0.5f,
                            [] (SynthVoice& v) -> float& { return v.smoothedSyncOffset; } };
    const Move bend { &LayerVoiceParams::pitchBend, 0.25f, [] (SynthVoice& v) -> float& { return v.smoothedBendWheel[0]; } };
    const Move cutoff { &LayerVoiceParams::vcfFrequency, 90.0f,
                        [] (SynthVoice& v) -> float& { return v.smoothedTuning[SynthVoice::vcfFrequencyLane]; } };
    struct Case
    {
        const char* what;
        bool sync;
        std::vector<Move> moves;
    };
    for (const auto& c : { Case { "sync offset alone, sync on", true, { syncOffset } },
                           Case { "sync offset alone, sync off", false, { syncOffset } },
                           Case { "sync offset and bend, sync off", false, { syncOffset, bend } },
                           Case { "bend", false, { bend } }, Case { "cutoff, sync on", true, { cutoff } } })
    {
        SCOPED_TRACE (c.what);
        VoiceTestHarness h;
        auto& v = *h.voice;
        h.params.vcoSyncMode = c.sync ? 1 : 0;
        v.active = 0;
        const auto settings = [&] {
            std::vector<uint32_t> words;
            for (const float x : { v.smoothedVco[0], v.smoothedVco[1], v.smoothedVco[2], v.smoothedVco[3], v.smoothedVcfDepths[0],
                                   v.smoothedVcfDepths[1], v.smoothedVcfDepths[2], v.smoothedVcfDepths[3], v.smoothedTuning[0],
                                   v.smoothedTuning[1], v.smoothedTuning[2], v.smoothedTuning[3], v.smoothedBendWheel[0],
                                   v.smoothedBendWheel[1], v.smoothedSyncOffset })
                words.push_back (std::bit_cast<uint32_t> (x));
            return words;
        };
        // Every setting comes to rest, guards included.
        h.render (40000, 4000);
        const auto resting = settings();
        h.render (256, 256);
        ASSERT_EQ (settings(), resting);

        std::vector<float> rests, expected;
        for (const auto& m : c.moves)
        {
            h.params.*m.setting = m.to;
            rests.push_back (m.smoothed (v));
            float x = rests.back();
            if (c.sync || m.setting != &LayerVoiceParams::vcoSyncOffset)
                for (int s = 0; s < 256; ++s)
                    x = x - (x - m.to) * v.context.fastSmoothingF + EngineUnits::guard;
            expected.push_back (x);
        }
        h.render (256, 256);
        for (size_t i = 0; i < c.moves.size(); ++i)
        {
            EXPECT_EQ (std::bit_cast<uint32_t> (c.moves[i].smoothed (v)), std::bit_cast<uint32_t> (expected[i])) << "move " << i;
            c.moves[i].smoothed (v) = rests[i];
        }
        // The others stay at rest.
        EXPECT_EQ (settings(), resting);
    }
}

// Silent voices stepped together end as each stepped alone: those whose LFOs
// start alike (phase and rate) share the advances but wrap with their own
// random draws and envelope restarts, and glides still moving in more voices
// than settle side by side end where each voice's own steps take them.
TEST (SynthVoice, SilentVoicesSteppedTogetherEndAsEachAlone)
{
    struct Start
    {
        float lfo1Phase, lfo1Increment, cutoff, bend, syncOffset;
    };
    // Alike LFOs, another phase, another rate; glides at rest, moving, and
    // moving far longer than the others; the sync offset moving alone and
    // beside the cutoff, which only sync may store.
    const std::vector<Start> starts { { 0.5f, 0.3f, 90.0f, 0.0f, 0.25f },  { 0.5f, 0.3f, 90.0f, 0.25f, 0.25f },
                                      { 0.75f, 0.3f, 60.0f, 0.0f, 0.25f }, { 0.5f, 0.31f, 90.0f, 0.5f, 0.25f },
                                      { 0.5f, 0.3f, 20.0f, 0.0f, 0.25f },  { 0.5f, 0.3f, 90.0f, 0.0f, 0.25f },
                                      { 0.5f, 0.3f, 91.0f, -0.5f, 0.25f }, { 0.5f, 0.3f, 90.0f, 0.0f, 0.7f },
                                      { 0.5f, 0.3f, 60.0f, 0.0f, 0.1f } };
    for (const bool sync : { false, true })
    {
        SCOPED_TRACE (sync ? "sync" : "no sync");
        // The first set steps together, the second the same voices alone.
        std::vector<std::unique_ptr<VoiceTestHarness>> together, alone;
        for (auto* set : { &together, &alone })
            for (size_t i = 0; i < starts.size(); ++i)
            {
                auto& h = *set->emplace_back (std::make_unique<VoiceTestHarness> (44100.0, (uint32_t) i + 1));
                auto& v = *h.voice;
                h.params.env1TriggerSource = 2; // LFO1
                h.params.env2TriggerSource = 3; // LFO2
                h.params.vcoSyncMode = sync ? 1 : 0;
                h.params.vcoSyncOffset = 0.25f;
                v.active = 0;
                h.params.vcfFrequency = 90.0f;
                h.render (20000, 4000); // the glides come to rest
                v.lfo1Phase = starts[i].lfo1Phase;
                v.lfo1Increment = starts[i].lfo1Increment;
                v.lfo2Phase = 2.0f;
                v.lfo2Increment = 0.2f;
                h.params.vcfFrequency = starts[i].cutoff;
                h.params.pitchBend = starts[i].bend;
                h.params.vcoSyncOffset = starts[i].syncOffset;
            }
        std::vector<SynthVoice*> voices;
        std::vector<float> syncOffsetsBefore;
        for (auto& h : together)
        {
            voices.push_back (h->voice.get());
            syncOffsetsBefore.push_back (h->voice->smoothedSyncOffset);
        }
        SynthVoice::stepSilentVoices (voices.data(), (int) voices.size(), 128, sync);
        for (auto& h : alone)
            h->voice->stepSilent (128, sync);

        for (size_t i = 0; i < starts.size(); ++i)
        {
            const auto& v = *together[i]->voice;
            const auto& w = *alone[i]->voice;
            EXPECT_NE (v.lfo1RandomValue, 0.0f) << "voice " << i << ": LFO1 never wrapped";
            std::vector<float> got, expected;
            for (const auto* x : { &v, &w })
            {
                auto& fields = x == &v ? got : expected;
                fields.insert (fields.end(), std::begin (x->smoothedVco), std::end (x->smoothedVco));
                fields.insert (fields.end(), std::begin (x->smoothedVcfDepths), std::end (x->smoothedVcfDepths));
                fields.insert (fields.end(), std::begin (x->smoothedTuning), std::end (x->smoothedTuning));
                fields.insert (fields.end(), { x->smoothedBendWheel[0], x->smoothedBendWheel[1], x->smoothedSyncOffset,
                                               x->lfo1Phase, x->lfo2Phase, x->lfo1RandomValue, x->lfo2RandomValue, x->env1Target,
                                               x->env2Target, x->env1Rate, x->env2Rate });
            }
            for (size_t f = 0; f < got.size(); ++f)
                EXPECT_EQ (std::bit_cast<uint32_t> (got[f]), std::bit_cast<uint32_t> (expected[f]))
                    << "voice " << i << " field " << f;
            AudioRandom next = v.lfo1RandomState, nextAlone = w.lfo1RandomState;
            EXPECT_EQ (next.next(), nextAlone.next()) << "voice " << i;
            EXPECT_EQ (v.env1Stage, w.env1Stage) << "voice " << i;
            EXPECT_EQ (v.env2Stage, w.env2Stage) << "voice " << i;
            // Both ways share their lanes' bookkeeping, so the sync offset is
            // also held to its law: it glides every step with sync, else stays.
            float syncOffset = syncOffsetsBefore[i];
            if (sync)
                for (int s = 0; s < 128; ++s)
                    syncOffset = syncOffset - (syncOffset - starts[i].syncOffset) * v.context.fastSmoothingF + EngineUnits::guard;
            EXPECT_EQ (std::bit_cast<uint32_t> (v.smoothedSyncOffset), std::bit_cast<uint32_t> (syncOffset))
                << "voice " << i << ": sync offset";
        }
    }
}

TEST (SynthVoice, LfoWaveformsStartWhereExpected)
{
    struct Case
    {
        int32_t waveform;
        float expected;
    };
    for (const auto& c : { Case { 0, -1.0f }, Case { 1, 1.0f }, Case { 2, -1.0f }, Case { 3, 1.0f } })
    {
        VoiceTestHarness h;
        h.params.lfo1Waveform = c.waveform;
        h.voice->lfo1Increment = 1e-6f;
        h.noteOn (60);
        h.render (1);
        EXPECT_NEAR (h.voice->lfo1Output, c.expected, 1e-4f) << c.waveform;
    }
}

TEST (SynthVoice, SubWaveSelection)
{
    VoiceTestHarness h;
    auto& v = *h.voice;
    // A fresh voice is already "Sqr 1 Oct" (index 4): nothing moves.
    const double sub = v.subPhase;
    const float ramp = v.subRamp;
    v.setSubWave (4);
    EXPECT_EQ (v.subPhase, sub);
    EXPECT_EQ (v.subRamp, ramp);

    h.noteOn (60);
    h.render (37);
    v.setSubWave (0); // "Pulse 2 Oct"
    EXPECT_EQ (v.subWave, 4);
    EXPECT_FLOAT_EQ (v.subRatio, 0.25f);
    EXPECT_FLOAT_EQ (v.subPeriodRatio, 4.0f);
    EXPECT_DOUBLE_EQ (v.subEdgeOffset, 3.141592653589793 / 2);
    EXPECT_DOUBLE_EQ (v.subPhase, 0.25 * v.sawPhase);
    EXPECT_DOUBLE_EQ (v.subEdgePhase, v.subPhase);

    const double aligned = v.subPhase;
    v.setSubWave (0); // again: no change
    EXPECT_EQ (v.subPhase, aligned);
}

TEST (SynthVoice, RandomPhasesAreSeededAndReproducible)
{
    VoiceTestHarness a (44100.0, 7), b (44100.0, 7), c (44100.0, 8);
    for (auto* h : { &a, &b, &c })
    {
        h->voice->subLevel = 0.5f;
        h->voice->noiseLevel = 0.3f;
        h->noteOn (57);
    }
    const auto outA = a.render (4096), outB = b.render (4096), outC = c.render (4096);
    EXPECT_EQ (outA, outB);
    EXPECT_NE (outA, outC);
    // Start phases run up to four sub cycles above 2 pi; the main phase comes back into range.
    EXPECT_LT (a.voice->sawPhase, 2 * 3.141592653589793);
}

// A reset that stops the voices only takes their start-phase draws, four
// voices side by side; the phases are written when a voice starts. Whatever
// happens in between (more resets, a sub wave that changes the ratio the
// phases were drawn for), each voice must then sound as if each randomization
// had been written at once, from its own generator.
TEST (SynthVoice, DeferredStartPhasesSoundAsIfDrawnAtOnce)
{
    const std::vector<std::vector<int>> sequences = {
        { -1 }, // -1: a reset; otherwise a sub wave index
        { -1, -1, -1 }, { -1, 0 }, { -1, 0, -1, 4 }, { 2, -1, 3, -1, -1, 1 },
    };
    for (size_t c = 0; c < sequences.size(); ++c)
    {
        std::vector<std::unique_ptr<VoiceTestHarness>> deferred, atOnce;
        for (auto* set : { &deferred, &atOnce })
            for (uint32_t seed : { 5u, 6u, 7u, 8u })
            {
                auto& h = *set->emplace_back (std::make_unique<VoiceTestHarness> (44100.0, seed));
                h.voice->subLevel = 0.5f;
                h.voice->squareLevel = 0.3f;
            }
        for (const int step : sequences[c])
        {
            if (step < 0)
            {
                SynthVoice::deferPhaseRandomizations (*deferred[0]->voice, *deferred[1]->voice, *deferred[2]->voice,
                                                      *deferred[3]->voice);
                for (auto& h : atOnce)
                    h->voice->randomizePhases();
            }
            else
                for (auto* set : { &deferred, &atOnce })
                    for (auto& h : *set)
                        h->voice->setSubWave (step);
        }
        for (size_t i = 0; i < deferred.size(); ++i)
        {
            deferred[i]->voice->materializePhases(); // as a starting voice does
            deferred[i]->noteOn (57);
            atOnce[i]->noteOn (57);
            EXPECT_EQ (deferred[i]->render (2048), atOnce[i]->render (2048)) << "sequence " << c << " voice " << i;
        }
    }
}

TEST (SynthVoice, NoiseColours)
{
    // Energy below 200 Hz relative to 2-8 kHz: brown is dark, pink is cut below 960 Hz, white is flat.
    auto lowToHigh = [] (int32_t type) {
        VoiceTestHarness h (48000.0);
        h.voice->sawLevel = 0.0f;
        h.voice->noiseLevel = 0.615f;
        h.params.noiseType = type;
        h.noteOn (60);
        const auto out = h.render (4800 + 32768);
        const auto mag = voicetest::spectrum (out.data() + 4800, 32768);
        const double binHz = 48000.0 / 32768.0;
        double low = 0.0, high = 0.0;
        for (size_t b = 3; b < mag.size(); ++b)
        {
            const double f = (double) b * binHz;
            if (f < 200.0)
                low += mag[b] * mag[b] / 200.0;
            else if (f > 2000.0 && f < 8000.0)
                high += mag[b] * mag[b] / 6000.0;
        }
        return 10.0 * std::log10 (low / high);
    };
    const double white = lowToHigh (0), pink = lowToHigh (1), brown = lowToHigh (2);
    EXPECT_NEAR (white, 0.0, 3.0);
    EXPECT_LT (pink, white - 15.0);
    EXPECT_GT (brown, white + 15.0);
}

TEST (SynthVoice, LowPassCutoffDarkensTheSaw)
{
    for (const uint8_t normal : { uint8_t (1), uint8_t (0) })
    {
        auto highBandLevel = [normal] (float cutoff) {
            VoiceTestHarness h (48000.0);
            h.params.normalQuality = normal;
            h.params.vcfFrequency = cutoff;
            h.jumpLanes();
            h.noteOn (45);
            const auto out = h.render (4800 + 16384);
            const auto mag = voicetest::spectrum (out.data() + 4800, 16384);
            double sum = 0.0;
            for (size_t b = (size_t) (5000.0 / (48000.0 / 16384)); b < mag.size(); ++b)
                sum += mag[b] * mag[b];
            return 10.0 * std::log10 (sum);
        };
        // Cutoff pitch 70 (about 470 Hz) against wide open: a 24 dB/octave slope above 5 kHz.
        EXPECT_LT (highBandLevel (70.0f), highBandLevel (130.549f) - 60.0) << (int) normal;
    }
}

// Resonance at its top with full-scale noise, a long sweep of the cutoff:
// the ladder must stay bounded at every rate and in both qualities.
class ResonanceStress : public ::testing::TestWithParam<std::tuple<double, bool>>
{};

TEST_P (ResonanceStress, SixtySecondsStayFinite)
{
    const auto [rate, normal] = GetParam();
    VoiceTestHarness h (rate);
    h.params.normalQuality = normal ? 1 : 0;
    h.params.vcfResonance = 1.0f;
    h.params.noiseType = 0;
    h.params.vcfLfo1 = 0.6f;
    h.params.lfo1Waveform = 0;
    h.voice->sawLevel = 1.0f;
    h.voice->noiseLevel = 0.615f;
    h.voice->lfo1Increment = (float) (2 * 3.141592653589793 * 0.2 / rate);
    h.jumpLanes();
    h.noteOn (60);
    const int block = 512;
    std::vector<float> out (block);
    float peak = 0.0f;
    bool finite = true;
#if defined(MORVANTA_SANITIZED)
    constexpr int seconds = 6;
#else
    constexpr int seconds = 60;
#endif
    for (int done = 0; done < (int) (rate * seconds); done += block)
    {
        h.voice->render (out.data(), block);
        for (float x : out)
        {
            finite = finite && std::isfinite (x);
            peak = std::max (peak, std::abs (x));
        }
    }
    EXPECT_TRUE (finite);
    EXPECT_TRUE (h.voice->active);
    EXPECT_LT (peak, 50.0f);
}

INSTANTIATE_TEST_SUITE_P (AllRatesBothQualities, ResonanceStress,
                          ::testing::Combine (::testing::Values (44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                                              ::testing::Bool()));

TEST (SynthVoice, RandomisedSettingsGiveFiniteOutput)
{
    std::mt19937 rng (1234);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f), offset (-1.0f, 1.0f);
    auto pick = [&] (int n) { return (int32_t) (rng() % (unsigned) n); };

    for (int round = 0; round < 40; ++round)
    {
        const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 22050.0, 50000.0 };
        VoiceTestHarness h (rates[round % 7], (uint32_t) round);
        auto& p = h.params;
        auto& v = *h.voice;
        p.normalQuality = (uint8_t) pick (2);
        p.vcoModulation = unit (rng);
        p.vcoModulationSource = pick (4);
        p.vcoRange = 12.0f * (float) pick (4);
        p.vcoRangeFilterAffect = (uint8_t) pick (2);
        p.sawEnv = (uint8_t) pick (2);
        p.subEnv = (uint8_t) pick (2);
        p.superSaw = (uint8_t) pick (2);
        p.superSawAmount = unit (rng);
        for (int k = 0; k < 8; ++k)
        {
            p.superSawRatios[k] = std::pow (2.0f, (float) (k - 4) * 3.0f * unit (rng) / 48.0f);
            p.superSawGains[k] = unit (rng);
        }
        p.superSawNorm = 1.0f / (3.0f * p.superSawAmount + 1.0f);
        p.noiseType = pick (3);
        p.vcoTracking = (uint8_t) pick (2);
        p.vcoFrequency = 103.724f * unit (rng) + 15.49f;
        p.vcoSyncMode = (uint8_t) pick (2);
        p.vcoSyncOffset = 48.0f * unit (rng);
        p.vcoPulseModulation = 0.936745f * unit (rng);
        p.vcoPulseModulationSource = pick (4);
        p.env1Polarity = (uint8_t) pick (2);
        p.env2Polarity = (uint8_t) pick (2);
        p.env1TriggerSource = pick (4);
        p.env2TriggerSource = pick (4);
        p.vcaSource = pick (5); // includes an unknown code
        p.filterType = pick (3);
        p.vcfFrequency = 130.549f * unit (rng);
        p.vcfEnv1 = 88.6855f * unit (rng);
        p.vcfEnv2 = 88.6855f * unit (rng);
        p.vcfLfo1 = unit (rng);
        p.vcfLfo2 = unit (rng);
        p.lfo1Waveform = pick (7);
        p.lfo2Waveform = pick (7);
        p.lfo1KeyboardTrack = (uint8_t) pick (2);
        p.lfo1Frequency = 4.0f * unit (rng);
        p.lfo2Frequency = 20.0f * unit (rng);
        p.benderVco = 12.0f * unit (rng);
        p.benderVcf = 24.0f * unit (rng);
        p.modulationVco = unit (rng);
        p.modulationVcf = unit (rng);
        p.vcfResonance = unit (rng);
        p.vcfResonanceEnv2 = unit (rng);
        p.vcfResonanceLfo2 = unit (rng);
        p.vcfKeyboard = unit (rng);
        p.vcfKeyboardCentre = 24.0f * p.vcfKeyboard;
        p.pitchBend = offset (rng);
        p.modulationWheel = unit (rng);

        v.filterModeSh101 = (uint8_t) pick (2);
        v.filterInputGain = v.filterModeSh101 ? 0.56f : 1.0f;
        v.filterOutputGain = v.filterModeSh101 ? 1.77827f : 1.0f;
        v.sawLevel = unit (rng);
        v.squareLevel = 0.65f * unit (rng);
        v.subLevel = 0.48f * unit (rng);
        v.noiseLevel = 0.615f * unit (rng);
        v.syncMix = 0.5f * unit (rng);
        v.pulseWidth = 0.926368f * unit (rng);
        v.lfo2Increment = 0.01f * unit (rng);
        v.lfo1Increment = 0.01f * unit (rng);
        v.setSubWave (pick (5));
        // Negative per-note offsets push sums below their ranges.
        for (float* o : { &v.noteOffsets.vcoModulation, &v.noteOffsets.vcoSyncOffset, &v.noteOffsets.vcoPulseModulation,
                          &v.noteOffsets.vcfFrequency, &v.noteOffsets.vcfEnv1, &v.noteOffsets.vcfEnv2, &v.noteOffsets.vcfLfo1,
                          &v.noteOffsets.vcfLfo2, &v.noteOffsets.vcfResonance, &v.noteOffsets.vcfResonanceEnv2,
                          &v.noteOffsets.vcfResonanceLfo2 })
            *o = offset (rng);
        v.unisonDetune = offset (rng);
        v.unisonCutoffOffset = 24.0f * offset (rng);
        v.voiceVolume = 2.0f * unit (rng);
        h.jumpLanes();

        h.noteOn (pick (128));
        auto out = h.render (3000, 1 + pick (200));
        h.noteOff();
        const auto tail = h.render (3000, 1 + pick (200));
        out.insert (out.end(), tail.begin(), tail.end());
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE (std::isfinite (out[i]) && std::abs (out[i]) < 100.0f) << "round " << round << " sample " << i;
    }
}

// A negative resonance offset sums below zero; the filter must then behave
// exactly as at resonance 0, not read the tables backwards or divide by zero.
TEST (SynthVoice, NegativeResonanceSumPlaysAsResonanceZero)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
        for (const uint8_t normal : { uint8_t (1), uint8_t (0) })
            for (const int32_t type : { 0, 2 }) // low pass; band pass also reads k outside the ladder
            {
                auto renderWith = [&] (float resonanceOffset) {
                    VoiceTestHarness h (rate);
                    h.params.normalQuality = normal;
                    h.params.filterType = type;
                    h.params.vcfFrequency = 100.0f;
                    h.voice->noteOffsets.vcfResonance = resonanceOffset;
                    h.noteOn (45);
                    auto out = h.render (1024);
                    EXPECT_TRUE (h.voice->active);
                    return out;
                };
                EXPECT_EQ (renderWith (-1.0f), renderWith (0.0f)) << rate << " normal " << (int) normal << " type " << type;
            }
}

// However hard the feedback drives the ladder's saturating input, the first
// stage must move continuously: beyond the soft-clip table it holds the
// table's end value rather than jumping to a different limit.
TEST (SynthVoice, LadderInputStaysContinuousForHugeFeedback)
{
    for (const uint8_t normal : { uint8_t (1), uint8_t (0) })
    {
        VoiceTestHarness h (48000.0);
        h.params.normalQuality = normal;
        h.params.vcfFrequency = 80.0f;
        h.params.vcfResonance = 0.5f;
        h.jumpLanes();
        h.noteOn (45);
        h.render (512);

        for (const float sign : { 1.0f, -1.0f })
        {
            auto firstStageAfter = [&] (float feedback) {
                SynthVoice probe (*h.voice);
                probe.feedbackSignal = sign * feedback;
                float out = 0.0f;
                probe.render (&out, 1);
                return probe.ladder[0];
            };
            const float atZero = firstStageAfter (0.0f);
            const float range = std::abs (firstStageAfter (1e6f) - atZero);
            ASSERT_GT (range, 0.0f);
            EXPECT_EQ (firstStageAfter (1e6f), firstStageAfter (1e30f));
            float previous = atZero, largestStep = 0.0f;
            for (float feedback = 1e-3f; feedback < 1e6f; feedback *= 1.02f)
            {
                const float s = firstStageAfter (feedback);
                largestStep = std::max (largestStep, std::abs (s - previous));
                previous = s;
            }
            EXPECT_LT (largestStep, 0.05f * range) << "normal " << (int) normal << " sign " << sign;
        }
    }
}

TEST (SynthVoice, NonFiniteOutputResetsTheVoice)
{
    VoiceTestHarness h;
    h.noteOn (60);
    h.render (256);
    h.voice->filterInputGain = std::numeric_limits<float>::infinity();
    const auto bad = h.render (64);
    EXPECT_TRUE (std::all_of (bad.begin(), bad.end(), [] (float x) { return x == 0.0f; }));
    EXPECT_FALSE (h.voice->active);
    EXPECT_TRUE (std::isfinite (h.voice->feedbackSignal));
    EXPECT_TRUE (std::isfinite (h.voice->dcBlockOut));

    // The next note plays normally again.
    h.voice->filterInputGain = 1.0f;
    h.noteOn (60);
    const auto good = h.render (4410);
    float peak = 0.0f;
    for (float x : good)
    {
        ASSERT_TRUE (std::isfinite (x));
        peak = std::max (peak, std::abs (x));
    }
    EXPECT_GT (peak, 0.1f);
}

TEST (SynthVoice, SampleRateChangeKeepsEnvelopesAndEmptiesTheFilter)
{
    VoiceTestHarness h;
    h.noteOn (60);
    h.render (2000);
    auto& v = *h.voice;
    const float env = v.env1Level;
    const int32_t stage = v.env1Stage;
    const float lfo = v.lfo1Phase;
    v.setSampleRate (96000.0f);
    EXPECT_EQ (v.env1Level, env);
    EXPECT_EQ (v.env1Stage, stage);
    EXPECT_EQ (v.lfo1Phase, lfo);
    for (float s : v.ladder)
        EXPECT_EQ (s, 0.0f);
    EXPECT_EQ (v.feedbackSignal, 0.0f);
    EXPECT_EQ (v.context.rateClass, 3);
    EXPECT_FLOAT_EQ (v.dcBlockPole, 1.0f - v.context.rateScaleF * 0.0001f);
}
} // namespace
