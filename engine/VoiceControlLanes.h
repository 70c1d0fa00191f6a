#pragma once

// The controls and oscillators of W voices at once (the voice's own loop), one
// voice per vector lane, producing the filter inputs that VoiceFilterLanes
// then runs. Every lane does the same float and double
// operations in the same order as the voice alone, so it stays bit-identical.
// Rare per-lane events (LFO wraps, oscillator edges and step-ring writes, sync
// resets) are found with one mask test per sample and then handled lane by lane. Internal
// linkage, as VoiceLanes.h: included once per instruction set.

#include "engine/LfoPhase.h"
#include "engine/SuperSawLanes.h"
#include "engine/VoiceLanes.h"
#include "engine/VoiceLaneWorkspace.h"
#include "engine/VoiceStages.h"

#include <immintrin.h>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// The voice's fields that the control lanes copy, as (lane type, lane member,
// voice field): values the lanes only read, running state they write back, and
// the running groups of four.
#define VOICE_LANE_VALUES(X)                                                                                                     \
    X (F, fastRate, context.fastSmoothingF)                                                                                      \
    X (F, samplePeriod, context.samplePeriodF)                                                                                   \
    X (F, sampleRate, context.sampleRateF)                                                                                       \
    X (F, voiceVolume, voiceVolume)                                                                                              \
    X (F, targetPitch, targetPitch)                                                                                              \
    X (F, randomDetune, randomDetune)                                                                                            \
    X (F, unisonDetune, unisonDetune)                                                                                            \
    X (F, unisonCutoffOffset, unisonCutoffOffset)                                                                                \
    X (F, sawLevel, sawLevel)                                                                                                    \
    X (F, squareLevel, squareLevel)                                                                                              \
    X (F, subLevel, subLevel)                                                                                                    \
    X (F, noiseLevel, noiseLevel)                                                                                                \
    X (F, noiseDensity, noiseDensity)                                                                                            \
    X (F, pulseWidth, pulseWidth)                                                                                                \
    X (F, fineTune, fineTune)                                                                                                    \
    X (F, offVcoModulation, noteOffsets.vcoModulation)                                                                           \
    X (F, offPulseModulation, noteOffsets.vcoPulseModulation)                                                                    \
    X (F, offVcfEnv1, noteOffsets.vcfEnv1)                                                                                       \
    X (F, offVcfLfo1, noteOffsets.vcfLfo1)                                                                                       \
    X (F, offVcfEnv2, noteOffsets.vcfEnv2)                                                                                       \
    X (F, offVcfLfo2, noteOffsets.vcfLfo2)                                                                                       \
    X (F, offVcfFrequency, noteOffsets.vcfFrequency)                                                                             \
    X (F, offResonance, noteOffsets.vcfResonance)                                                                                \
    X (F, offResonanceEnv2, noteOffsets.vcfResonanceEnv2)                                                                        \
    X (F, offResonanceLfo2, noteOffsets.vcfResonanceLfo2)                                                                        \
    X (F, offSyncOffset, noteOffsets.vcoSyncOffset)                                                                              \
    X (I, subWave, subWave)                                                                                                      \
    X (F, gateTarget, gateTarget)                                                                                                \
    X (F, gateRate, gateRate)                                                                                                    \
    X (F, env1Sustain, env1SustainLevel)                                                                                         \
    X (F, env2Sustain, env2SustainLevel)                                                                                         \
    X (F, env1Decay, env1DecayRate)                                                                                              \
    X (F, env2Decay, env2DecayRate)                                                                                              \
    X (F, env1AttackRate, env1AttackRate)                                                                                        \
    X (F, env2AttackRate, env2AttackRate)                                                                                        \
    X (F, pinkGain, pinkGain)                                                                                                    \
    X (F, pinkPole, pinkPole)                                                                                                    \
    X (F, brownPoleLow, brownPoleLow)                                                                                            \
    X (F, brownPoleHigh, brownPoleHigh)                                                                                          \
    X (F, modulationRate, modulationRate)                                                                                        \
    X (F, portamento, portamentoCoefficient)                                                                                     \
    X (D, subEdgeOffset, subEdgeOffset)                                                                                          \
    X (F, dcRate, dcRate)                                                                                                        \
    X (F, stepDcTerm, stepDcTerm)                                                                                                \
    X (F, subRatio, subRatio)                                                                                                    \
    X (F, subPeriodRatio, subPeriodRatio)                                                                                        \
    X (F, syncMix, syncMix)

#define VOICE_LANE_STATE(X)                                                                                                      \
    X (F, bend, smoothedBendWheel[0])                                                                                            \
    X (F, wheel, smoothedBendWheel[1])                                                                                           \
    X (F, phase1, lfo1Phase)                                                                                                     \
    X (F, phase2, lfo2Phase)                                                                                                     \
    X (F, increment1, lfo1Increment)                                                                                             \
    X (F, increment2, lfo2Increment)                                                                                             \
    X (F, random1, lfo1RandomValue)                                                                                              \
    X (F, random2, lfo2RandomValue)                                                                                              \
    X (F, output1, lfo1Output)                                                                                                   \
    X (F, output2, lfo2Output)                                                                                                   \
    X (F, gate, gateLevel)                                                                                                       \
    X (F, env1, env1Level)                                                                                                       \
    X (F, env2, env2Level)                                                                                                       \
    X (F, resonanceLfo2, resonanceLfo2Depth)                                                                                     \
    X (F, env1Target, env1Target)                                                                                                \
    X (F, env2Target, env2Target)                                                                                                \
    X (F, env1Rate, env1Rate)                                                                                                    \
    X (F, env2Rate, env2Rate)                                                                                                    \
    X (I, env1Stage, env1Stage)                                                                                                  \
    X (I, env2Stage, env2Stage)                                                                                                  \
    X (U, noiseA, noiseState.a)                                                                                                  \
    X (U, noiseB, noiseState.b)                                                                                                  \
    X (F, lfo1Smoothed, lfo1Smoothed)                                                                                            \
    X (F, lfo2Smoothed, lfo2Smoothed)                                                                                            \
    X (F, vcaLevel, vcaLevel)                                                                                                    \
    X (F, glidePitch, glidePitch)                                                                                                \
    X (F, vcaControlHeld, vcaLevelTarget)                                                                                        \
    X (D, sawPhase, sawPhase)                                                                                                    \
    X (D, squarePhase, squarePhase)                                                                                              \
    X (D, subPhase, subPhase)                                                                                                    \
    X (D, subEdgePhase, subEdgePhase)                                                                                            \
    X (D, subQuarterPhase, subQuarterPhase)                                                                                      \
    X (F, sawRamp, sawRamp)                                                                                                      \
    X (F, squareRamp, squareRamp)                                                                                                \
    X (F, subRamp, subRamp)                                                                                                      \
    X (F, subEdgeRamp, subEdgeRamp)                                                                                              \
    X (F, subQuarterRamp, subQuarterRamp)                                                                                        \
    X (F, mainDc, mainDc)                                                                                                        \
    X (F, subDc, subDc)                                                                                                          \
    X (D, masterPhase, masterPhase)                                                                                              \
    X (D, masterSquarePhase, masterSquarePhase)                                                                                  \
    X (F, masterRamp, masterRamp)                                                                                                \
    X (F, masterSquareRamp, masterSquareRamp)                                                                                    \
    X (F, masterDc, masterDc)                                                                                                    \
    X (F, syncJump, syncJump)                                                                                                    \
    X (F, syncSquareJump, syncSquareJump)

#define VOICE_LANE_STATE_FOURS(X)                                                                                                \
    X (F, vco, smoothedVco)                                                                                                      \
    X (F, depths, smoothedVcfDepths)                                                                                             \
    X (F, tuning, smoothedTuning)                                                                                                \
    X (F, pink, pinkState)                                                                                                       \
    X (F, brown, brownState)

namespace
{
template <int W, bool withSync>
struct VoiceControlLanes
{
    using F = typename LaneTypes<W>::F;
    using I = typename LaneTypes<W>::I;
    using U = typename LaneTypes<W>::U;
    using D = typename LaneTypes<W>::D;
    using L = typename LaneTypes<W>::L;
    using Filter = VoiceFilterLanes<W>;
    static constexpr float guard = VoiceStages::guard;
    static constexpr double twoPi = VoiceStages::twoPi;
    static constexpr double pi = VoiceStages::pi;
    static constexpr float twoPiF = VoiceStages::twoPiF;
    static constexpr float piF = VoiceStages::piF;

    static F splat (float v) { return Filter::splat (v); }
    static D toDouble (F x)
    {
        if constexpr (W == 1)
            return D { (double) x[0] };
        else
            return __builtin_convertvector(x, D);
    }

    static unsigned bits (I m) { return laneBits<W> (m); }
    // One bit per lane whose x is above limit. Compared half by half: GCC takes a
    // compare of eight doubles apart lane by lane.
    static unsigned above (D x, double limit)
    {
        if constexpr (W == 1)
            return x[0] > limit ? 1u : 0u;
        else if constexpr (W == 8)
        {
            const __m256d l = _mm256_set1_pd (limit);
            const __m256d lo = (__m256d) __builtin_shufflevector (x, x, 0, 1, 2, 3);
            const __m256d hi = (__m256d) __builtin_shufflevector (x, x, 4, 5, 6, 7);
            return (unsigned) _mm256_movemask_pd (_mm256_cmp_pd (lo, l, _CMP_GT_OQ))
                   | (unsigned) _mm256_movemask_pd (_mm256_cmp_pd (hi, l, _CMP_GT_OQ)) << 4;
        }
        else
        {
            const __m128d l = _mm_set1_pd (limit);
            const __m128d lo = (__m128d) __builtin_shufflevector (x, x, 0, 1);
            const __m128d hi = (__m128d) __builtin_shufflevector (x, x, 2, 3);
            return (unsigned) _mm_movemask_pd (_mm_cmpgt_pd (lo, l)) | (unsigned) _mm_movemask_pd (_mm_cmpgt_pd (hi, l)) << 2;
        }
    }

    template <typename Body>
    static void forEachLane (unsigned laneBits, Body&& body)
    {
        for (; laneBits != 0; laneBits &= laneBits - 1)
            body (__builtin_ctz (laneBits));
    }

    static F glide (F value, F target, F rate) { return VoiceStages::glide (value, target, rate); }

    SynthVoice* const* voices;
    // The filter's active lanes, as of the last filtered sample (or chunk: a
    // released voice whose LFO restarts its envelopes renders samplewise).
    const I& sounding;
    const LayerVoiceParams p;
    const float* coarsePitch;
    const float* finePitch;
    bool superSawOn, lfo1Tracks, lfo2Tracks;
    float vcoRange, keyboardRange, superSawNorm;

    // Per-lane copies of the voices' values (read) and state (read and written
    // back), each declared, loaded and stored from its one entry below.
#define VOICE_LANE_DECLARE(type, lane, field) type lane;
#define VOICE_LANE_DECLARE_FOUR(type, lane, field) type lane[4];
    VOICE_LANE_VALUES (VOICE_LANE_DECLARE)
    VOICE_LANE_STATE (VOICE_LANE_DECLARE)
    VOICE_LANE_STATE_FOURS (VOICE_LANE_DECLARE_FOUR)
#undef VOICE_LANE_DECLARE
#undef VOICE_LANE_DECLARE_FOUR
    F syncOffset; // written back only with sync, where it glides
    // The oscillators' phase steps, kept from sample to sample while the pitch rests.
    // Members, not locals of run: GCC carries a local of eight doubles across the
    // loop's samples through the stack piece by piece, which costs more than the steps.
    D omega, masterOmega, subOmega;
    F vcoTargets[4], depthTargets[4], tuningTargets[4], wheelTargets[4]; // of the setting glides
    I held, sh101;
    SuperSawLanes<W> superSaw;

    // The step rings of the lanes' edge sources, swept across the lanes at once;
    // one lane sweeps its voice's rings in place.
    static constexpr int laneRingCount = SynthVoice::superSawRing0; // the super saw keeps its own
    std::conditional_t<W == 1, StepCorrectionRing*, StepCorrectionRingLanes<I>[laneRingCount]> rings;
    bool usesRing (int) const { return withSync; }
    const float* stepByPhase;

    // Without sync, the five rings of the saw, pulse and sub stay in the voices and
    // are swept once per chunk (StepCorrectionRing::sweepBlock): their edges are
    // collected as they come, and the mix waits for the corrections at the chunk's end.
    static constexpr int blockRingCount = withSync ? 0 : SynthVoice::masterSawRing;
    static constexpr int maxChunk = Filter::maxChunk;
    static constexpr bool sweptByBlock (int r) { return r < blockRingCount; }
    static constexpr size_t blockRings = blockRingCount > 0 ? (size_t) blockRingCount : 1, lanes = (size_t) W,
                            chunk = (size_t) maxChunk;
    int sample = 0; // within the chunk, of the edges being collected
    int blockEdgeCounts[blockRings][lanes];
    StepCorrectionRing::Edge blockEdges[blockRings][lanes][chunk]; // one per ring and sample at most
    alignas (32) float blockCorrections[blockRings][lanes][chunk];
    // The mix's terms before the corrections, per sample of the chunk.
    struct MixParts
    {
        F saw, pulse, sub, subEdge, subQuarter, e1, noise;
    };
    MixParts mixParts[withSync ? 1 : chunk];
    F superSawSums[withSync ? 1 : chunk];

    VoiceControlLanes (SynthVoice* const* v, const I& filterActive)
        : voices (v), sounding (filterActive), p (v[0]->params), superSaw (v, p, ! withSync && p.superSaw != 0)
    {
        std::memset (blockEdgeCounts, 0, sizeof (blockEdgeCounts));
        const SynthVoice& first = *v[0];
        coarsePitch = first.tables.pitchTable.data();
        finePitch = first.tables.finePitchTable.data();
        stepByPhase = first.stepTable;
        superSawOn = ! withSync && p.superSaw != 0;
        superSawNorm = superSawOn ? p.superSawNorm : 1.0f;
        vcoRange = p.vcoRange;
        keyboardRange = p.vcoRangeFilterAffect ? p.vcoRange : 0.0f;
        lfo1Tracks = p.lfo1KeyboardTrack && ! p.lfo1Sync;
        lfo2Tracks = p.lfo2KeyboardTrack && ! p.lfo2Sync;

        for (int l = 0; l < W; ++l)
        {
            const SynthVoice& s = *v[l];
#define VOICE_LANE_LOAD(type, lane, field) lane[l] = s.field;
#define VOICE_LANE_LOAD_FOUR(type, lane, field)                                                                                  \
    for (int i = 0; i < 4; ++i)                                                                                                  \
        lane[i][l] = s.field[i];
            VOICE_LANE_VALUES (VOICE_LANE_LOAD)
            VOICE_LANE_STATE (VOICE_LANE_LOAD)
            VOICE_LANE_STATE_FOURS (VOICE_LANE_LOAD_FOUR)
#undef VOICE_LANE_LOAD
#undef VOICE_LANE_LOAD_FOUR
            syncOffset[l] = s.smoothedSyncOffset;
            const VoiceStages::SettingTargets targets = VoiceStages::settingTargets (s, p);
            for (int i = 0; i < 4; ++i)
            {
                vcoTargets[i][l] = targets.vco[i];
                depthTargets[i][l] = targets.depths[i];
                tuningTargets[i][l] = targets.tuning[i];
                wheelTargets[i][l] = targets.wheels[i];
            }
            held[l] = s.held ? -1 : 0;
            sh101[l] = s.filterModeSh101 ? -1 : 0;
            if constexpr (W == 1)
                rings = v[0]->stepRings;
            else
                for (int r = 0; r < laneRingCount; ++r)
                    if (usesRing (r))
                    {
                        if (l == 0)
                            rings[r].clear();
                        rings[r].load (l, s.stepRings[r]);
                    }
        }
    }

    void store() const
    {
        if (superSawOn)
            superSaw.store (voices);
        for (int l = 0; l < W; ++l)
        {
            SynthVoice& s = *voices[l];
#define VOICE_LANE_STORE(type, lane, field) s.field = lane[l];
#define VOICE_LANE_STORE_FOUR(type, lane, field)                                                                                 \
    for (int i = 0; i < 4; ++i)                                                                                                  \
        s.field[i] = lane[i][l];
            VOICE_LANE_STATE (VOICE_LANE_STORE)
            VOICE_LANE_STATE_FOURS (VOICE_LANE_STORE_FOUR)
#undef VOICE_LANE_STORE
#undef VOICE_LANE_STORE_FOUR
            if constexpr (withSync)
                s.smoothedSyncOffset = syncOffset[l];
            if constexpr (W > 1)
                for (int r = 0; r < laneRingCount; ++r)
                    if (usesRing (r))
                        rings[r].store (l, s.stepRings[r]);
        }
    }

    // VoiceStages::startAttacksFromLfo in lane l, its two steps taken here: handing
    // the layer's settings down to it costs the loops three instructions a sample.
    VOICE_STEP void startFromLfo (int l, int32_t lfoCode)
    {
        if (VoiceStages::leftToRelease (held, sounding, l))
            return;
        VoiceStages::startAttacks (*this, p.env1TriggerSource == lfoCode, p.env2TriggerSource == lfoCode, l);
    }

    void addEdge (int l, int ring, int32_t position)
    {
        if constexpr (blockRingCount > 0)
            if (sweptByBlock (ring))
            {
                blockEdges[ring][l][blockEdgeCounts[ring][l]++] = { sample, position };
                return;
            }
        if constexpr (W == 1)
            rings[ring].addEdge (position);
        else
            rings[ring].addEdge (l, position);
    }

    void edge (int l, int ring, double overshoot, float samplesPerCycle)
    {
        addEdge (l, ring, (int32_t) (overshoot * (double) samplesPerCycle * VoiceStages::positionScale));
    }

    F sweep (int ring)
    {
        if constexpr (W == 1)
            return F { rings[ring].sweep (stepByPhase) };
        else
            return rings[ring].template sweep<F> (
                stepByPhase, [] (const float* table, I index) { return Filter::gather (table, index); },
                [] (I mask) { return bits (mask) != 0; });
    }

    F triangle (F phase) const
    {
        return Filter::pick (
            phase >= piF, [&] { return (4.712389f - phase) * 0.63661975f + guard; },
            [&] { return (phase - 1.5707964f) * 0.63661975f + guard; });
    }

    F waveform (int32_t shape, F phase, F randomValue, F noise, F previous) const
    {
        switch (shape)
        {
            case 0: return triangle (phase);
            case 1: return phase >= piF ? splat (-1.0f) : splat (1.0f);
            case 2: return phase * 0.31830987f - 1.0f + guard;
            case 3: return (twoPiF - phase) * 0.31830987f - 1.0f + guard;
            case 4: return randomValue;
            case 5: return noise;
            default: return previous;
        }
    }

    // The white noise generator's step; returns the value it stood at.
    I noiseBits()
    {
        const I value = (I) noiseB;
        noiseA ^= noiseB;
        noiseB += noiseA;
        return value;
    }

    F noiseStep()
    {
        F noise = __builtin_convertvector(noiseBits(), F) * 9.313226e-10f;
        if (p.noiseType == 1)
        {
            const F y1 = (noise - pink[0]) * pinkGain + guard + pinkPole * pink[1] + guard;
            pink[0] = noise;
            pink[1] = y1;
            const F y2 = (y1 - pink[2]) * pinkGain + guard + pinkPole * pink[3] + guard;
            pink[2] = y1;
            pink[3] = y2;
            noise = y2;
        }
        else if (p.noiseType == 2)
        {
            brown[0] = Smoothing::glide (noise, brown[0], brownPoleLow);
            brown[1] = Smoothing::glide (brown[0], brown[1], brownPoleLow);
            brown[2] = Smoothing::glide (noise, brown[2], brownPoleHigh);
            brown[3] = Smoothing::glide (brown[2], brown[3], brownPoleHigh);
            noise = (brown[3] * 0.244000018f + brown[1]) * 4.0f;
        }
        return noise;
    }

    // The master's wrap in one lane: it resets the slave's phases (saw and pulse
    // edges first where the slave wrapped within this sample, unless late).
    void syncReset (int l, double s0, double p0, double m0, double w, float frequency, float masterFrequency)
    {
        const double ratio = (double) masterFrequency / (double) frequency;
        const double master = masterPhase[l];
        auto isLate = [&] (double x, double x0) {
            if (! (std::abs (x - master) > 1e-12))
                return false;
            return x < master || (x0 < m0 && (x - twoPi) * ratio < master - twoPi);
        };
        const bool lateSaw = isLate (sawPhase[l], s0);
        const bool latePulse = isLate (squarePhase[l] + w, p0 + w);
        const float period = sampleRate[l] / frequency;

        masterPhase[l] -= twoPi;
        edge (l, SynthVoice::masterSawRing, masterPhase[l], sampleRate[l] / masterFrequency);
        masterRamp[l] -= 1.0f;

        if (sawPhase[l] > twoPi && ! lateSaw)
        {
            sawPhase[l] -= twoPi;
            edge (l, SynthVoice::sawRing, sawPhase[l], period);
            sawRamp[l] -= 1.0f;
        }
        if (squarePhase[l] + w > twoPi && ! latePulse)
        {
            squarePhase[l] -= twoPi;
            edge (l, SynthVoice::pulseRing, squarePhase[l] + w, period);
            squareRamp[l] -= 1.0f;
        }

        const double s = masterPhase[l] * (double) frequency / (double) masterFrequency;
        const double jump = sawPhase[l] - s;
        syncJump[l] = (float) (jump / twoPi);
        sawRamp[l] -= syncJump[l];
        syncSquareJump[l] = squarePhase[l] > jump ? syncJump[l] : syncJump[l] - 1.0f;
        squareRamp[l] -= syncSquareJump[l];
        sawPhase[l] = squarePhase[l] = s;
    }

    // Each of the layer's settings that glide toward their values, with its target.
    template <typename Visit>
    LANE_STEP void forEachSetting (Visit&& visit)
    {
        for (int i = 0; i < 4; ++i)
        {
            visit (vco[i], vcoTargets[i]);
            visit (depths[i], depthTargets[i]);
            visit (tuning[i], tuningTargets[i]);
        }
        visit (bend, wheelTargets[0]);
        visit (wheel, wheelTargets[1]);
        visit (resonanceLfo2, splat (p.vcfResonanceLfo2));
        if constexpr (withSync)
            visit (syncOffset, wheelTargets[VoiceStages::SettingGlides::syncOffsetLane]);
    }

    // True once a glide step would leave every setting's bits as they are:
    // then so would every later step, and the steps can be left out.
    bool settingsSettled()
    {
        bool settled = true;
        forEachSetting ([&] (F& value, F target) {
            const F next = glide (value, target, fastRate);
            settled = settled && std::memcmp (&next, &value, W * sizeof (float)) == 0;
        });
        return settled;
    }

    // True when the gate and both envelopes stay as they are through a chunk: each
    // is out of its attack and at the point where its glide step leaves its bits as
    // they are, and no LFO cycle can restart an attack.
    bool envelopesAtRest() const
    {
        for (int32_t lfoCode : { 2, 3 })
            if (p.env1TriggerSource == lfoCode || p.env2TriggerSource == lfoCode)
                return false;
        if (bits ((env1Stage == SynthVoice::stageAttack) | (env2Stage == SynthVoice::stageAttack)) != 0)
            return false;
        return Filter::sameBits (glide (gate, gateTarget, gateRate), gate)
               && Filter::sameBits (glide (env1, env1Target, env1Rate), env1)
               && Filter::sameBits (glide (env2, env2Target, env2Rate), env2);
    }

    // What the VCA follows: an envelope (its inverse under the gate), the gate, LFO2
    // times ENV2, or, for no known source, what it last followed.
    F vcaControlOf (int32_t source) const
    {
        switch (source)
        {
            case 0: return p.env1Polarity ? env1 : gate * (1.0f - env1);
            case 1: return p.env2Polarity ? env2 : gate * (1.0f - env2);
            case 2: return gate;
            case 3: return (lfo2Smoothed + 1.0f) * env2 * 0.5f + guard;
            default: return vcaControlHeld;
        }
    }

    // What a chunk decides once, before its samples: which stages rest through it
    // and the layer's choices they read.
    struct ChunkPlan
    {
        bool settingsGlide, envelopesMove;
        // The waveforms and sources rest through a chunk: read once, with the layer's
        // usual choices (triangles, LFO1 on pitch and pulse width) taken by one test.
        int32_t shape1, shape2, vcaSource, modulationSource, pulseModulationSource;
        // A generator nothing reads only steps its state.
        bool noiseRead;
        // With the envelopes at rest the VCA's control keeps its value, unless an LFO
        // moves it; once the level's glide leaves its bits, it rests too. So does the
        // pitch's glide once at its fixed point, as its target and rate stay.
        bool vcaControlRests, vcaLevelRests, pitchRests;
        F restingVcaControl;
        // Below 44.1 kHz the ceiling is the Nyquist frequency: a phase that moved more
        // than a cycle a sample would outrun its one wrap a sample and run away.
        F maxHz;
    };

    // What one sample hands the next within a chunk: the envelopes as the sources
    // read them, the wheels' products (worked out again only while the settings
    // glide), and the oscillators' rates. Those follow the pitch's bits (held notes
    // without vibrato or glide keep them for long stretches): they are worked out
    // again only where it moves. The DC corrections then rest once a step under a
    // kept pitch leaves their bits.
    struct ChunkCarry
    {
        F e1, e2;
        F bendVco, bendVcf, wheelVco, wheelVcf;
        F inc, masterInc, subInc, ratePitch, rateMasterPitch;
        bool ratesKnown = false, dcRests = false;
    };

    // The oscillators' frequencies, carried like the rates but apart from them:
    // the lanes' rare edge handlers take their address, which keeps them in
    // memory, and would keep the whole carry there with them.
    struct Frequencies
    {
        F slave, master;
    };

    // The chunk's plan, and the carry's envelopes and wheels as the chunk starts.
    LANE_STEP ChunkPlan planChunk (ChunkCarry& c)
    {
        ChunkPlan plan;
        plan.settingsGlide = ! settingsSettled();
        plan.envelopesMove = ! envelopesAtRest();
        c.e1 = p.env1Polarity ? env1 : 1.0f - env1;
        c.e2 = p.env2Polarity ? env2 : 1.0f - env2;
        wheelProducts (c);
        plan.shape1 = p.lfo1Waveform;
        plan.shape2 = p.lfo2Waveform;
        plan.vcaSource = p.vcaSource;
        plan.modulationSource = p.vcoModulationSource;
        plan.pulseModulationSource = p.vcoPulseModulationSource;
        plan.noiseRead = withSync || noiseHeard() || plan.shape1 == 5 || plan.shape2 == 5;
        plan.vcaControlRests = ! plan.envelopesMove && plan.vcaSource != 3;
        plan.restingVcaControl = vcaControlOf (plan.vcaSource);
        if (plan.vcaControlRests)
            vcaControlHeld = plan.restingVcaControl;
        plan.vcaLevelRests =
            plan.vcaControlRests
            && Filter::sameBits (glide (vcaLevel, plan.restingVcaControl * voiceVolume, modulationRate), vcaLevel);
        plan.pitchRests = Filter::sameBits (glide (glidePitch, targetPitch, portamento), glidePitch);
        plan.maxHz = Filter::lesser (splat (VoiceStages::maxOscillatorHz), sampleRate * 0.5f);
        return plan;
    }

    LANE_STEP void wheelProducts (ChunkCarry& c)
    {
        c.bendVco = bend * p.benderVco + guard;
        c.bendVcf = bend * p.benderVcf + guard;
        c.wheelVco = wheel * p.modulationVco + guard;
        c.wheelVcf = wheel * p.modulationVcf + guard;
    }

    // Settings: their glides, the wheels' products and the LFO phases.
    LANE_STEP void stepSettings (const ChunkPlan& plan, ChunkCarry& c)
    {
        if (plan.settingsGlide)
        {
            forEachSetting ([&] (F& value, F target) { value = glide (value, target, fastRate); });
            wheelProducts (c);
        }

        LfoPhase::step (phase1, increment1, bits, [&] (unsigned wraps) {
            forEachLane (wraps, [&] (int l) {
                random1[l] = VoiceStages::Lfos::nextRandom (voices[l]->lfo1RandomState);
                startFromLfo (l, 2);
            });
        });
        LfoPhase::step (phase2, increment2, bits, [&] (unsigned wraps) {
            forEachLane (wraps, [&] (int l) {
                random2[l] = VoiceStages::Lfos::nextRandom (voices[l]->lfo2RandomState);
                startFromLfo (l, 3);
            });
        });
    }

    // An envelope's attack turns to decay once, at its peak.
    LANE_STEP void decayAtPeak (I& stage, F& level, F& target, F& rate, F sustain, F decayRate)
    {
        const I decay = (stage == SynthVoice::stageAttack) & (level >= 1.0f);
        if (bits (decay) != 0)
        {
            stage = decay ? SynthVoice::stageDecay : stage;
            level = decay ? splat (1.0f) : level;
            target = decay ? sustain : target;
            rate = decay ? decayRate : rate;
        }
    }

    // Envelopes: the gate and ENV1 and ENV2 with their stages.
    LANE_STEP void stepEnvelopes (ChunkCarry& c)
    {
        gate = glide (gate, gateTarget, gateRate);
        env1 = glide (env1, env1Target, env1Rate);
        env2 = glide (env2, env2Target, env2Rate);

        decayAtPeak (env1Stage, env1, env1Target, env1Rate, env1Sustain, env1Decay);
        decayAtPeak (env2Stage, env2, env2Target, env2Rate, env2Sustain, env2Decay);
        c.e1 = p.env1Polarity ? env1 : 1.0f - env1;
        c.e2 = p.env2Polarity ? env2 : 1.0f - env2;
    }

    // Noise, the LFO outputs, the VCA control and the glides of the LFO outputs, VCA
    // level and pitch. Gives the noise and LFO1's triangle, which later stages read.
    LANE_STEP std::pair<F, F> stepModulators (const ChunkPlan& plan)
    {
        F noiseValue {};
        if (plan.noiseRead)
            noiseValue = noiseStep();
        else
            noiseBits();

        const F t1 = triangle (phase1);
        output1 = plan.shape1 == 0 ? t1 : waveform (plan.shape1, phase1, random1, noiseValue, output1);
        output2 = plan.shape2 == 0 ? triangle (phase2) : waveform (plan.shape2, phase2, random2, noiseValue, output2);

        lfo1Smoothed = glide (lfo1Smoothed, output1, modulationRate);
        if (! plan.vcaLevelRests)
        {
            const F vcaControl = plan.vcaControlRests ? plan.restingVcaControl : vcaControlOf (plan.vcaSource);
            vcaControlHeld = vcaControl;
            vcaLevel = glide (vcaLevel, vcaControl * voiceVolume, modulationRate);
        }
        lfo2Smoothed = glide (lfo2Smoothed, output2, modulationRate);
        if (! plan.pitchRests)
            glidePitch = glide (glidePitch, targetPitch, portamento);
        return { noiseValue, t1 };
    }

    // Pitch: modulation, frequencies and DC corrections. Gives the pitch before
    // vibrato, range and bend, which the filter's keyboard follow reads.
    LANE_STEP F stepPitch (const ChunkPlan& plan, ChunkCarry& c, Frequencies& f, F t1)
    {
        const F modDepth = vco[0] + offVcoModulation;
        F modAmount;
        if (plan.modulationSource == 0)
            modAmount = withSync ? (output1 + 1.0f) * modDepth * 24.0f : output1 * modDepth * 12.0f;
        else
            switch (plan.modulationSource)
            {
                case 1: modAmount = withSync ? (output2 + 1.0f) * modDepth * 24.0f : output2 * modDepth * 12.0f; break;
                case 2: modAmount = c.e1 * modDepth * 48.0f; break;
                default: modAmount = c.e2 * modDepth * 48.0f; break;
            }
        modAmount += guard;
        const F vibrato = c.wheelVco * t1 + guard;

        F base, pitch;
        if (p.vcoTracking)
        {
            base = glidePitch + tuning[2] + randomDetune + unisonDetune + modAmount;
            if constexpr (withSync)
                base += syncOffset + offSyncOffset;
            pitch = vibrato + vcoRange + c.bendVco + base + 36.0f;
        }
        else
        {
            base = tuning[3] + modAmount + unisonDetune;
            pitch = vibrato + c.bendVco + base + 36.0f;
        }

        F masterPitch {};
        if constexpr (withSync)
            masterPitch = glidePitch + tuning[2] + randomDetune + unisonDetune + vcoRange + vibrato + c.bendVco + 36.0f;
        stepRates (plan, c, f, pitch, masterPitch);
        return base;
    }

    // The oscillators' rates (and the LFOs' that follow them) where the pitch
    // moved, then the DC corrections until they rest.
    LANE_STEP void stepRates (const ChunkPlan& plan, ChunkCarry& c, Frequencies& f, F pitch, F masterPitch)
    {
        const bool pitchKept = c.ratesKnown && Filter::sameBits (pitch, c.ratePitch);
        const bool masterKept = ! withSync || (c.ratesKnown && Filter::sameBits (masterPitch, c.rateMasterPitch));
        const bool ratesMoved = ! (pitchKept && masterKept);
        if (ratesMoved)
        {
            const F maxHz = plan.maxHz;
            if (! pitchKept)
            {
                f.slave = Filter::lesser (maxHz, Filter::pitchToHz (coarsePitch, finePitch, pitch));
                c.inc = f.slave * samplePeriod;
                omega = toDouble (c.inc) * twoPi;
                c.ratePitch = pitch;
                // LFOs that follow the keyboard take their rates from the oscillator's,
                // so they too move only where its pitch does.
                if (lfo1Tracks)
                    increment1 = (f.slave * p.lfo1Frequency * samplePeriod + guard) * twoPiF;
                if (lfo2Tracks)
                    increment2 = (f.slave * p.lfo2Frequency * samplePeriod + guard) * twoPiF;
            }
            if constexpr (withSync)
            {
                if (! masterKept)
                {
                    f.master = Filter::lesser (maxHz, Filter::pitchToHz (coarsePitch, finePitch, masterPitch));
                    c.masterInc = f.master * samplePeriod;
                    masterOmega = toDouble (c.masterInc) * twoPi;
                    c.rateMasterPitch = masterPitch;
                }
            }
            else
            {
                f.master = f.slave;
                c.masterInc = c.inc;
            }
            c.subInc = subRatio * c.masterInc;
            subOmega = toDouble (subRatio) * (withSync ? masterOmega : omega);
            c.ratesKnown = true;
            c.dcRests = false;
        }
        if (! c.dcRests)
        {
            const F mainBefore = mainDc, subBefore = subDc, masterBefore = masterDc;
            if constexpr (withSync)
            {
                mainDc = Smoothing::approach (mainDc, stepDcTerm * c.inc, dcRate);
                masterDc = Smoothing::approach (masterDc, stepDcTerm * c.masterInc, dcRate);
            }
            else
            {
                mainDc = Smoothing::approach (mainDc, stepDcTerm * c.inc + 0.031961f, dcRate);
            }
            subDc = Smoothing::approach (subDc, stepDcTerm * c.subInc, dcRate);
            c.dcRests = ! ratesMoved && Filter::sameBits (mainDc, mainBefore) && Filter::sameBits (subDc, subBefore)
                        && (! withSync || Filter::sameBits (masterDc, masterBefore));
        }
    }

    // The pulse's duty cycle from its modulation source, as a phase width.
    LANE_STEP D pulseWidthPhase (const ChunkPlan& plan, const ChunkCarry& c)
    {
        F pulseSource;
        if (plan.pulseModulationSource == 0)
            pulseSource = (lfo1Smoothed + 1.0f) * 0.5f;
        else
            switch (plan.pulseModulationSource)
            {
                case 1: pulseSource = (lfo2Smoothed + 1.0f) * 0.5f; break;
                case 2: pulseSource = c.e1; break;
                default: pulseSource = c.e2; break;
            }
        F duty = 0.04f + 0.96f * (1.0f - (vco[2] + offPulseModulation) * pulseSource) - vco[1];
        const F narrowest = splat (0.00001f), widest = splat (0.99999f);
        duty = Filter::lesser (Filter::greater (duty, narrowest), widest); // NaN goes to the narrow end
        return toDouble (duty) * pi;
    }

    // Oscillators: phases, edges and ramps, then the mix (which, without sync,
    // waits for the chunk's step corrections: its terms are kept for mixChunk).
    LANE_STEP F stepOscillators (const ChunkPlan& plan, const ChunkCarry& c, const Frequencies& f, F noiseValue, int i, int n)
    {
        const D w = pulseWidthPhase (plan, c);

        // The super saw's sums come a few samples at a time (SuperSawLanes::block).
        if constexpr (! withSync)
            if (superSawOn)
            {
                superSaw.step (c.inc, mainDc);
                if (superSaw.blockFull() || i == n - 1)
                    superSaw.finish (superSawSums + i + 1 - superSaw.filled);
            }

        advancePhases (f, w, i);

        sawRamp += c.inc;
        squareRamp += c.inc;
        subRamp += c.subInc;
        subEdgeRamp += c.subInc;
        subQuarterRamp += c.subInc;

        F mix {};
        if constexpr (! withSync)
        {
            mixParts[i] = partsOf (sawRamp - 0.5f - 0.9f * mainDc, squareRamp - 0.5f - mainDc, c.e1, noiseValue);
        }
        else
        {
            const F cSaw = sweep (SynthVoice::sawRing);
            const F cPulse = sweep (SynthVoice::pulseRing);
            const F cSub = sweep (SynthVoice::subRing);
            const F cEdge = sweep (SynthVoice::subEdgeRing);
            const F cQuarter = sweep (SynthVoice::subQuarterRing);
            masterRamp += c.masterInc;
            masterSquareRamp += c.masterInc;
            const F cMaster = sweep (SynthVoice::masterSawRing);
            const F cMasterPulse = sweep (SynthVoice::masterPulseRing);
            const F slaveSaw = sawRamp - 0.5f - mainDc + syncJump * cMaster + cSaw;
            const F slavePulse = slaveSaw - (squareRamp - mainDc + cPulse) - syncSquareJump * cMaster;
            const F masterSaw = masterRamp - 0.5f - masterDc + cMaster;
            const F masterPulse = masterSaw - (masterSquareRamp - 0.5f - masterDc + cMasterPulse);
            const F sawChannel = slaveSaw + (masterSaw - slaveSaw) * syncMix;
            const F pulseChannel = slavePulse + (masterPulse - slavePulse) * syncMix;
            mix = mixOf (sawChannel, pulseChannel, partsOf (F {}, F {}, c.e1, noiseValue), cSub, cEdge, cQuarter);
        }
        return mix;
    }

    // The phases step on, the master's first with sync, and each that passes a
    // cycle wraps and writes its edge (sample i of the chunk).
    LANE_STEP void advancePhases (const Frequencies& f, D w, int i)
    {
        const auto period = [&] (int l) { return sampleRate[l] / f.slave[l]; };
        const auto masterPeriod = [&] (int l) { return sampleRate[l] / f.master[l]; };
        const auto subPeriod = [&] (int l) { return masterPeriod (l) * subPeriodRatio[l]; };
        const D s0 = sawPhase, p0 = squarePhase, m0 = masterPhase;
        sawPhase += omega;
        squarePhase += omega;
        subPhase += subOmega;
        subEdgePhase += subOmega;
        subQuarterPhase += subOmega;
        if constexpr (withSync)
        {
            masterPhase += masterOmega;
            masterSquarePhase += masterOmega;
            if (const unsigned edges = above (masterSquarePhase + w, twoPi))
                forEachLane (edges, [&] (int l) {
                    masterSquarePhase[l] -= twoPi;
                    edge (l, SynthVoice::masterPulseRing, w[l] + masterSquarePhase[l], masterPeriod (l));
                    masterSquareRamp[l] -= 1.0f;
                });
            if (const unsigned resets = above (masterPhase, twoPi))
                forEachLane (resets, [&] (int l) { syncReset (l, s0[l], p0[l], m0[l], w[l], f.slave[l], f.master[l]); });
        }

        // No handler below changes a later test's phase (sync resets come first), so
        // the five tests can be made at once, and most samples pass with one mask.
        const unsigned pulseEdges = above (w + squarePhase, twoPi), subEdgeEdges = above (subEdgePhase + subEdgeOffset, twoPi),
                       quarterEdges = above (subQuarterPhase + 1.5 * pi, twoPi), subEdges = above (subPhase, twoPi),
                       sawEdges = above (sawPhase, twoPi);
        if ((pulseEdges | subEdgeEdges | quarterEdges | subEdges | sawEdges) != 0)
        {
            // Only the edges the chunk collects read the sample they fell in.
            if constexpr (blockRingCount > 0)
                sample = i;
            if (const unsigned edges = pulseEdges)
                forEachLane (edges, [&] (int l) {
                    squarePhase[l] = sawPhase[l] - twoPi;
                    edge (l, SynthVoice::pulseRing, w[l] + squarePhase[l], period (l));
                    squareRamp[l] -= 1.0f;
                });
            if (const unsigned edges = subEdgeEdges)
                forEachLane (edges, [&] (int l) {
                    subEdgePhase[l] -= twoPi;
                    edge (l, SynthVoice::subEdgeRing, subEdgePhase[l] + subEdgeOffset[l], subPeriod (l));
                    subEdgeRamp[l] -= 1.0f;
                });
            if (const unsigned edges = quarterEdges)
                forEachLane (edges, [&] (int l) {
                    subQuarterPhase[l] -= twoPi;
                    edge (l, SynthVoice::subQuarterRing, subQuarterPhase[l] + 1.5 * pi, subPeriod (l));
                    subQuarterRamp[l] -= 1.0f;
                });
            if (const unsigned edges = subEdges)
                forEachLane (edges, [&] (int l) {
                    subPhase[l] -= twoPi;
                    subEdgePhase[l] = subQuarterPhase[l] = subPhase[l];
                    edge (l, SynthVoice::subRing, subPhase[l], subPeriod (l));
                    subRamp[l] -= 1.0f;
                });
            if (const unsigned edges = sawEdges)
                forEachLane (edges, [&] (int l) {
                    sawPhase[l] -= twoPi;
                    edge (l, SynthVoice::sawRing, sawPhase[l], period (l));
                    sawRamp[l] -= 1.0f;
                });
        }
    }

    // Filter inputs: cutoff pitch, resonance and output gain, written with the mix
    // and the VCA level as sample i of the five fields.
    LANE_STEP void writeFilterInputs (float* __restrict inputs, int n, int i, const ChunkCarry& c, F mix, F base, F t1)
    {
        const F vcfEnv1Depth = depths[0] + offVcfEnv1;
        const F vcfLfo1Depth = depths[1] + offVcfLfo1;
        const F vcfEnv2Depth = depths[2] + offVcfEnv2;
        const F vcfLfo2Depth = depths[3] + offVcfLfo2;
        const F keyboardFollow = (base + keyboardRange) * p.vcfKeyboard - p.vcfKeyboardCentre + guard;
        const F cutoffPitch = (vcfLfo2Depth * lfo2Smoothed + vcfLfo1Depth * lfo1Smoothed) * 90.0f + vcfEnv2Depth * c.e2
                              + vcfEnv1Depth * c.e1 + t1 * c.wheelVcf + unisonCutoffOffset + offVcfFrequency + tuning[0]
                              + c.bendVcf + guard + keyboardFollow;

        const F resonanceLfo2Depth = resonanceLfo2 + offResonanceLfo2;
        const F resonanceEnv2 = vco[3] + offResonanceEnv2;
        F k =
            (resonanceLfo2Depth * (lfo2Smoothed + 1.0f) * 0.5f + resonanceEnv2 * c.e2 + offResonance + tuning[1] + 2e-20f) * 4.0f;
        k = Filter::lesser (Filter::greater (k, F {}), splat (4.0f)); // NaN goes to 0
        const F outputGain = Filter::pick (
            sh101, [&] { return 1.0f + k / (3.9338067f - 0.30918828f * k); }, [&] { return splat (1.0f); });

        const F fields[5] = { mix, cutoffPitch, k, outputGain, vcaLevel };
#pragma GCC unroll 5
        for (int field = withSync ? 0 : 1; field < 5; ++field)
            std::memcpy (inputs + ((size_t) field * (size_t) n + (size_t) i) * W, &fields[field], W * sizeof (float));
    }

    // Renders n samples of filter inputs into `inputs`: five fields (mix,
    // cutoff pitch, k, output gain, VCA level) of n samples of W floats.
    void run (float* __restrict inputs, int n)
    {
        ChunkCarry carry;
        const ChunkPlan plan = planChunk (carry);
        Frequencies frequencies;
        for (int i = 0; i < n; ++i)
        {
            stepSettings (plan, carry);
            if (plan.envelopesMove)
                stepEnvelopes (carry);
            const auto [noiseValue, t1] = stepModulators (plan);
            const F base = stepPitch (plan, carry, frequencies, t1);
            const F mix = stepOscillators (plan, carry, frequencies, noiseValue, i, n);
            writeFilterInputs (inputs, n, i, carry, mix, base, t1);
        }
        if constexpr (! withSync)
            mixChunk (inputs, n);
    }

    // A sample's mix terms before their step corrections: saw and pulse as the
    // caller has them, the sub's three from its ramps.
    MixParts partsOf (F saw, F pulse, F e1, F noise) const
    {
        return { saw, pulse, subRamp - 0.5f - subDc, subEdgeRamp - subDc, subQuarterRamp - subDc + 0.25f, e1, noise };
    }

    // The mix's terms after the saw's that a chunk works out (see heardTerms).
    struct HeardTerms
    {
        bool pulse = true, sub = true, noise = true;
    };

    F mixOf (F sawChannel, F pulseChannel, const MixParts& parts, F cSub, F cEdge, F cQuarter, HeardTerms heard = {}) const
    {
        const F one = splat (1.0f);
        const F e1 = parts.e1;
        F mix = sawChannel * sawLevel * (p.sawEnv ? e1 : one) + guard;
        if (heard.pulse)
            mix = mix + pulseChannel * squareLevel * (p.sqrEnv ? e1 : one);
        mix = mix + guard;
        if (heard.sub)
        {
            const I quarterWave = subWave == 4;
            const F subA = parts.sub + cSub;
            const F subB = parts.subEdge + cEdge - (quarterWave ? splat (0.25f) : F {});
            const F subQ = parts.subQuarter + cQuarter;
            const F subPulse = (0.2f * subQ - subA + 0.8f * subB) * 1.1648f + guard;
            const F subChannel = (subWave == 1) | (subWave == 3) ? subA : (quarterWave ? subPulse : subB - subA);
            mix = mix + subChannel * subLevel * (p.subEnv ? e1 : one);
        }
        mix = mix + guard;
        if (heard.noise)
            mix = mix + parts.noise * noiseDensity * noiseLevel * (p.noiseEnv ? e1 : one);
        return mix + guard;
    }

    // A term whose level is 0 in every lane, without the ENV1 factor, is +0 or -0
    // while its channel is finite, and adds nothing to the sum before it, which
    // ends in + guard and so is never -0: the chunk leaves it out. Its channel
    // stayed finite where the state it is made of ends the chunk finite and far
    // from overflow (a sum that met infinity or NaN would have kept it); white
    // noise always is. A non-finite channel keeps its term, and the NaN with it.
    HeardTerms heardTerms() const
    {
        const auto silent = [] (F level) { return bits (level == 0.0f) == (1u << W) - 1u; };
        const auto bounded = [] (std::initializer_list<F> values) {
            unsigned out = 0;
            for (const F v : values)
                out |= bits (! (Filter::greater (v, -v) < 1e30f));
            return out == 0;
        };
        HeardTerms heard;
        heard.pulse = ! (silent (squareLevel) && ! p.sqrEnv && bounded ({ sawRamp, squareRamp, mainDc }));
        heard.sub = ! (silent (subLevel) && ! p.subEnv && bounded ({ subRamp, subEdgeRamp, subQuarterRamp, subDc }));
        heard.noise = noiseHeard();
        return heard;
    }

    // White noise at level 0 in every lane, without the ENV1 factor, adds nothing.
    bool noiseHeard() const { return ! (bits (noiseLevel == 0.0f) == (1u << W) - 1u && ! p.noiseEnv && p.noiseType == 0); }

    // The chunk's step corrections, ring by ring and voice by voice, then its mix.
    void mixChunk (float* inputs, int n)
    {
        bool running[blockRings]; // a ring with no edge in any lane adds 0 everywhere
        for (int r = 0; r < blockRingCount; ++r)
        {
            running[r] = false;
            for (int l = 0; l < W; ++l)
                running[r] = running[r] || blockEdgeCounts[r][l] != 0 || voices[l]->stepRings[r].live != 0;
            if (! running[r])
                continue;
            std::memset (blockCorrections[r], 0, sizeof (blockCorrections[r]));
            for (int l = 0; l < W; ++l)
            {
                voices[l]->stepRings[r].sweepBlock (blockEdges[r][l], blockEdgeCounts[r][l], n, stepByPhase,
                                                    blockCorrections[r][l]);
                blockEdgeCounts[r][l] = 0;
            }
        }
        static_assert (maxChunk % W == 0);
        // One lane reads its corrections where they are, a ring at rest from a row of zeros.
        alignas (32) static constexpr float restingRow[chunk] {};
        const float* rows[blockRings];
        for (int r = 0; r < blockRingCount; ++r)
            rows[r] = running[r] ? blockCorrections[r][0] : restingRow;
        const HeardTerms heard = heardTerms();
        for (int i0 = 0; i0 < n; i0 += W)
        {
            F c[blockRings][lanes]; // ring, sample i0 + k: every lane's correction
#pragma GCC unroll 5
            for (int r = 0; r < blockRingCount; ++r)
                if constexpr (W == 1)
                    c[r][0] = F { rows[r][i0] };
                else if (running[r])
                    transpose (blockCorrections[r], i0, c[r]);
                else
                    for (int k = 0; k < W; ++k)
                        c[r][k] = F {};
            for (int k = 0; k < W && i0 + k < n; ++k)
            {
                const int i = i0 + k;
                const MixParts& parts = mixParts[i];
                const F saw = parts.saw + c[SynthVoice::sawRing][k];
                const F pulseChannel = heard.pulse ? saw - (parts.pulse + c[SynthVoice::pulseRing][k]) - 0.5f : F {};
                const F sawChannel = superSawOn ? (saw + superSawSums[i]) * superSawNorm : saw;
                const F mix = mixOf (sawChannel, pulseChannel, parts, c[SynthVoice::subRing][k], c[SynthVoice::subEdgeRing][k],
                                     c[SynthVoice::subQuarterRing][k], heard);
                std::memcpy (inputs + (size_t) i * W, &mix, W * sizeof (float));
            }
        }
    }

    // W samples from i0 of W lanes' rows, as W vectors of a sample each.
    static void transpose (const float (&rows)[lanes][chunk], int i0, F* samples)
    {
        F r[lanes];
        if constexpr (W == 1)
            r[0] = F {}; // one lane fills a quarter of its vector
        for (int l = 0; l < W; ++l)
            std::memcpy (&r[l], &rows[l][i0], W * sizeof (float));
        lanesToSamples<W> (r, samples);
    }
};
} // namespace

namespace
{
// A group's lane objects and its filter inputs, built in the job's workspace:
// together they are far too large for an audio thread's stack.
template <int W, bool withSync>
struct VoiceLaneGroup
{
    static constexpr int maxChunk = VoiceFilterLanes<W>::maxChunk;
    VoiceFilterLanes<W> filters;
    VoiceControlLanes<W, withSync> controls;
    alignas (32) float inputs[(size_t) (5 * maxChunk * W)];

    explicit VoiceLaneGroup (SynthVoice* const* voices) : filters (voices), controls (voices, filters.active) {}
};

template <int W, bool withSync>
struct VoiceLaneGroupPair
{
    VoiceLaneGroup<W, withSync> a, b;

    VoiceLaneGroupPair (SynthVoice* const* voicesA, SynthVoice* const* voicesB) : a (voicesA), b (voicesB) {}
};

// A block of W voices: chunk by chunk the controls, then the filters. Sample
// by sample where an LFO restart depends on when the filter's output decays
// and that may happen within the chunk.
template <int W, bool withSync>
void renderVoiceLanes (const VoiceLaneJob& job)
{
    using Group = VoiceLaneGroup<W, withSync>;
    static_assert (sizeof (Group) <= (W == 1 ? VoiceLaneWorkspace::aloneBytes : VoiceLaneWorkspace::groupBytes));
    static_assert (alignof (Group) <= VoiceLaneWorkspace::alignment);
    Group& group = *new (job.workspace) Group (job.voices);
    auto& filters = group.filters;
    auto& controls = group.controls;
    for (int start = 0, length = 0; start < job.n; start += length)
    {
        length = job.n - start < Group::maxChunk ? job.n - start : Group::maxChunk;
        if (job.samplewise && ! filters.activeHoldsFor (length))
            length = 1;
        controls.run (group.inputs, length);
        filters.run (job, group.inputs, start, length);
    }
    controls.store();
    filters.store (job.voices);
    std::destroy_at (&group);
}

template <int W>
void renderVoiceLanes (const VoiceLaneJob& job)
{
    if (job.sync)
        renderVoiceLanes<W, true> (job);
    else
        renderVoiceLanes<W, false> (job);
}

// Two blocks of W voices (two groups of one layer, neither samplewise): chunk
// by chunk each group's controls, then both filters side by side. Built in
// the first job's workspace.
template <int W, bool withSync>
void renderVoiceLanePair (const VoiceLaneJob& a, const VoiceLaneJob& b)
{
    using Pair = VoiceLaneGroupPair<W, withSync>;
    static_assert (sizeof (Pair) <= VoiceLaneWorkspace::groupBytes);
    static_assert (alignof (Pair) <= VoiceLaneWorkspace::alignment);
    Pair& pair = *new (a.workspace) Pair (a.voices, b.voices);
    auto &groupA = pair.a, &groupB = pair.b;
    for (int start = 0, length = 0; start < a.n; start += length)
    {
        length = a.n - start < VoiceFilterLanes<W>::maxChunk ? a.n - start : VoiceFilterLanes<W>::maxChunk;
        groupA.controls.run (groupA.inputs, length);
        groupB.controls.run (groupB.inputs, length);
        VoiceFilterLanes<W>::runPair (groupA.filters, a, groupA.inputs, groupB.filters, b, groupB.inputs, start, length);
    }
    groupA.controls.store();
    groupA.filters.store (a.voices);
    groupB.controls.store();
    groupB.filters.store (b.voices);
    std::destroy_at (&pair);
}

template <int W>
void renderVoiceLanePair (const VoiceLaneJob& a, const VoiceLaneJob& b)
{
    if (a.sync)
        renderVoiceLanePair<W, true> (a, b);
    else
        renderVoiceLanePair<W, false> (a, b);
}
} // namespace

#undef VOICE_LANE_VALUES
#undef VOICE_LANE_STATE
#undef VOICE_LANE_STATE_FOURS
