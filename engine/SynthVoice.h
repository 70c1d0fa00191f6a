#pragma once

#include "dsp/AudioRandom.h"
#include "dsp/EngineTables.h"
#include "engine/LayerVoiceParams.h"
#include "engine/LfoPhase.h"
#include "dsp/SampleRateContext.h"
#include "dsp/StepCorrectionRing.h"
#include "engine/VoiceLaneWorkspace.h"

#include <cstdint>
#include <memory>

// One monophonic voice of a layer: band-limited saw, pulse and sub oscillator
// with an optional eight-oscillator super saw or a hard-synced master/slave
// pair, coloured noise, a four-stage ladder filter in two qualities, two ADSR
// envelopes with a gate lane, two LFOs and the VCA.
//
// Settings common to the layer are read from the shared LayerVoiceParams at
// render time; per-voice values (levels, envelope coefficients, note-modulation
// offsets) and the note state are plain fields that the layer writes.
class SynthVoice
{
public:
    // Lanes of the smoothed groups.
    enum VcoLane
    {
        vcoModulationLane,
        pulseWidthLane,
        pulseModulationLane,
        resonanceEnv2Lane
    };
    enum VcfDepthLane
    {
        vcfEnv1Lane,
        vcfLfo1Lane,
        vcfEnv2Lane,
        vcfLfo2Lane
    };
    enum BendWheelLane
    {
        bendLane,
        wheelLane
    };
    enum TuningLane
    {
        vcfFrequencyLane,
        vcfResonanceLane,
        fineTuneLane,
        vcoFrequencyLane
    };

    // Envelope stages.
    static constexpr int32_t stageIdle = 0, stageAttack = 1, stageDecay = 2, stageRelease = 4;

    // The ring order of the edge sources.
    enum EdgeSource
    {
        sawRing,
        pulseRing,
        subRing,
        subEdgeRing,
        subQuarterRing,
        masterSawRing,
        masterPulseRing,
        superSawRing0,
        ringCount = superSawRing0 + 8
    };

    // randomSeed seeds the voice's set-up randomness (noise seeds, start
    // phases); give each voice of a layer its own so they differ. The voice
    // renders in `workspace` (the layer's, shared by its voices, which render
    // one after the other); without one it makes its own.
    SynthVoice (const EngineTables& tables, LayerVoiceParams& params, uint32_t randomSeed = 1,
                std::shared_ptr<VoiceLaneWorkspace> workspace = nullptr);

    void setSampleRate (float sampleRate);
    void randomizePhases();
    // randomizePhases for four voices that are being stopped, their generators
    // stepped side by side: the draws are taken from the generators now, but
    // the phases they give are only written when a voice starts
    // (materializePhases), so a reset that stops every voice of every layer
    // costs each little more than its generator steps.
    static void deferPhaseRandomizations (SynthVoice& v0, SynthVoice& v1, SynthVoice& v2, SynthVoice& v3) noexcept
    {
        v0.phaseDraws = v0.setupRandom;
        v1.phaseDraws = v1.setupRandom;
        v2.phaseDraws = v2.setupRandom;
        v3.phaseDraws = v3.setupRandom;
        AudioRandom::stepFour<1 + numSuperSaws> ({ &v0.setupRandom, &v1.setupRandom, &v2.setupRandom, &v3.setupRandom });
        v0.phasesPending = v1.phasesPending = v2.phasesPending = v3.phasesPending = true;
    }
    // Writes the start phases of a deferred randomization, if one is pending.
    void materializePhases() noexcept
    {
        if (phasesPending)
        {
            AudioRandom draws = phaseDraws;
            setPhasesFrom (draws);
            phasesPending = false;
        }
    }
    void restartLfo1();
    void restartLfo2();
    void setSubWave (int32_t enumIndex); // "Mixer SUB Wave" index: 0 Pulse 2 Oct .. 4 Sqr 1 Oct

    // Both overwrite out[0 .. n-1] with the voice's mono output. A voice that
    // is not active may be given no buffer: it only moves its LFOs and glides on.
    void render (float* out, int n); // "VCO Sync Mode" off
    void renderWithSync (float* out, int n); // "VCO Sync Mode" on
    // For a voice that is not active, what those do given no buffer, without
    // the set-up a playing voice needs: the layer steps its silent voices so.
    void stepSilent (int n, bool sync);
    // stepSilent for each of several voices, none active: those whose LFOs run
    // alike share their advances, and glides still moving settle side by side.
    static void stepSilentVoices (SynthVoice* const* voices, int count, int n, bool sync);

    // Empties the ladder, the high-pass cascade and the oversampling histories.
    void clearFilterState();
    // Puts the signal path of a voice cut without its release back to rest, as
    // in a voice that never sounded: its next note rises from silence, where a
    // VCA left at the cut note's level sounded its first samples at once.
    void clearSignalState();

    // A group of playing voices renders side by side in vector lanes
    // (VoiceGroup): each voice takes its pending requests first...
    void beginBlock();
    // ... and a voice whose output went non-finite is silenced and reset.
    void recoverFromNonFiniteOutput (float* out, int n);

    // ---- note and control state (written by the layer) ----
    uint8_t env1TriggerRequest = 0, env2TriggerRequest = 0;
    uint8_t env1ReleaseRequest = 0, env2ReleaseRequest = 0;
    uint8_t lfo1RestartRequest = 0, lfo2RestartRequest = 0;
    // Any of the six requests: one test instead of six.
    bool hasPendingRequests() const noexcept
    {
        return (env1TriggerRequest | env2TriggerRequest | env1ReleaseRequest | env2ReleaseRequest | lfo1RestartRequest
                | lfo2RestartRequest)
               != 0;
    }
    int32_t key = -1;
    float velocity = 0.0f;
    int32_t age = 0;
    LayerVoiceParams& params;
    uint8_t active = 0;
    uint8_t held = 0;
    float activityLevel = 0.0f;
    float activityDecay = 0.0f;

    SampleRateContext context;
    const EngineTables& tables;
    const float* stepTable; // EngineTables::stepTableByPhase, as the step rings read it
    float stepDcTerm;

    uint8_t filterModeSh101 = 0;
    float filterInputGain = 1.0f;
    float filterOutputGain = 1.0f;
    float voiceVolume = 1.0f;

    // Effective per-voice values (layer value plus note offset, capped, scaled).
    float syncMix = 0.0f;
    float sawLevel = 0.0f;
    float squareLevel = 0.0f;
    float subLevel = 0.0f;
    float noiseLevel = 0.0f;
    // White noise is one value a sample: its power per hertz would fall as the
    // rate rises. This keeps it at the 44.1 kHz level (exactly 1 there).
    float noiseDensity = 1.0f;
    float pulseWidth = 0.0f;
    float env1AttackRate = 0.0f, env2AttackRate = 0.0f;
    float env1DecayRate = 0.0f, env1ReleaseRate = 0.0f, env2DecayRate = 0.0f, env2ReleaseRate = 0.0f;
    float env1SustainLevel = 0.0f, env2SustainLevel = 0.0f;

    // Per-note modulation offsets (0 when neutral).
    struct NoteOffsets
    {
        float vcoModulation = 0.0f, vcoSyncOffset = 0.0f, vcoSyncMix = 0.0f;
        float vcoPulseWidth = 0.0f, vcoPulseModulation = 0.0f;
        float mixerSaw = 0.0f, mixerSqr = 0.0f, mixerSub = 0.0f, mixerNoise = 0.0f;
        float env1Attack = 0.0f, env1Decay = 0.0f, env1Sustain = 0.0f, env1Release = 0.0f;
        float env2Attack = 0.0f, env2Decay = 0.0f, env2Sustain = 0.0f, env2Release = 0.0f;
        float vcfFrequency = 0.0f, vcfEnv1 = 0.0f, vcfEnv2 = 0.0f, vcfLfo1 = 0.0f, vcfLfo2 = 0.0f;
        float vcfResonance = 0.0f, vcfResonanceEnv2 = 0.0f, vcfResonanceLfo2 = 0.0f;
    } noteOffsets;

    // Pitch, in key units.
    float targetPitch = 0.0f;
    float glidePitch = 60.0f;
    float portamentoCoefficient = 0.0f;
    float fineTune = 0.0f;
    float unisonDetune = 0.0f;
    float randomDetune = 0.0f;
    float unisonCutoffOffset = 0.0f;

    // Smoothed values.
    float smoothedVco[4] {};
    float smoothedVcfDepths[4] {};
    float smoothedBendWheel[2] {};
    float smoothedTuning[4] {};
    float smoothedSyncOffset = 0.0f;
    float lfo1Smoothed = 0.0f, lfo2Smoothed = 0.0f, vcaLevel = 0.0f;
    float vcaLevelTarget = 0.0f; // last VCA control value, kept for an unknown source code
    float modulationRate = 0.0f;

    // Envelope lanes.
    float gateLevel = 0.0f, env1Level = 0.0f, env2Level = 0.0f, resonanceLfo2Depth = 0.0f;
    float gateTarget = 0.0f, env1Target = 0.0f, env2Target = 0.0f;
    float gateRate = 0.0f, env1Rate = 0.0f, env2Rate = 0.0f;
    int32_t env1Stage = stageIdle, env2Stage = stageIdle;
    float gateAttackRate = 0.0f, gateReleaseRate = 0.0f;

    // LFOs.
    float lfo1Phase = 0.0f, lfo2Phase = 0.0f;
    float lfo1Increment = 0.0f, lfo2Increment = 0.0f;
    AudioRandom lfo1RandomState, lfo2RandomState;
    float lfo1RandomValue = 0.0f, lfo2RandomValue = 0.0f;
    float lfo1Output = 0.0f, lfo2Output = 0.0f;

    // Noise.
    AudioRandom noiseState;
    float pinkPole = 0.0f, pinkGain = 0.0f;
    float pinkState[4] {}; // stage 1 input, output; stage 2 input, output
    float brownPoleLow = 0.0f, brownPoleHigh = 0.0f;
    float brownState[4] {}; // low 1, low 2, high 1, high 2

    // Oscillators.
    static constexpr int numSuperSaws = 8;
    double sawPhase = 0.0, squarePhase = 0.0;
    double subPhase = 0.0, subEdgePhase = 0.0, subQuarterPhase = 0.0;
    double subEdgeOffset = 3.141592653589793;
    double masterPhase = 0.0, masterSquarePhase = 0.0;
    float superSawPhases[numSuperSaws] {};
    float sawRamp = 0.0f, squareRamp = 0.0f, subRamp = 0.0f, subEdgeRamp = 0.0f, subQuarterRamp = 0.0f;
    float masterRamp = 0.0f, masterSquareRamp = 0.0f;
    float superSawRamps[numSuperSaws] {};
    float syncJump = 0.0f, syncSquareJump = 0.0f;
    int32_t subWave = 0; // 0 Sqr 1 Oct, 1 Saw 1 Oct, 2 Sqr 2 Oct, 3 Saw 2 Oct, 4 Pulse 2 Oct
    int32_t appliedSubWave = 0;
    float subRatio = 0.5f, subPeriodRatio = 2.0f;
    StepCorrectionRing stepRings[ringCount];
    float mainDc = 0.0f, subDc = 0.0f, masterDc = 0.0f;
    float dcRate = 0.0f;

    // Filter.
    float ladder[4] {};
    float previousStage4 = 0.0f;
    float feedbackSignal = 0.0f;
    float highPassIn[4] {};
    float highPassOut[4] {};
    // The 4x oversampling of the High quality: interpolator stages 0 and 1,
    // decimator stages 2 and 3, each two all-pass branches (A, B) with their
    // two-sample input and output histories, and the B output carried to the
    // stage's next run.
    struct HalfBandStage
    {
        float x1[2] {}, x2[2] {}, y1[2] {}, y2[2] {}; // [0] branch A, [1] branch B
        float carried = 0.0f;
    };
    struct HalfBandState
    {
        HalfBandStage stages[4];
    } halfBandState;

    // Output.
    float dcBlockIn = 0.0f, dcBlockOut = 0.0f, dcBlockPole = 0.0f;

private:
    template <bool withSync>
    void renderBlock (float* __restrict out, int n);
    template <bool withSync>
    void renderSilent (float* out, int n);
    void advanceSharedLfos (int n, LfoPhase::Recent& lfoAdvances);
    void lfo1Wrapped();
    void lfo2Wrapped();
    template <bool withSync>
    static void stepSilentVoicesWith (SynthVoice* const* voices, int count, int n);
    void applyPendingRequests();
    void startEnvelopeAttacksFromLfo (int32_t lfoCode);

    AudioRandom setupRandom;
    // The generator as it was before the last deferred randomization's draws.
    AudioRandom phaseDraws;
    bool phasesPending = false;
    void setPhasesFrom (AudioRandom& draws) noexcept;
    std::shared_ptr<VoiceLaneWorkspace> laneWorkspace;
};
