#include "engine/SynthVoice.h"
#include "engine/LfoPhase.h"
#include "engine/VoiceLanes.h"
#include "engine/VoiceStages.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace VoiceStages;

SynthVoice::SynthVoice (const EngineTables& engineTables, LayerVoiceParams& layerParams, uint32_t randomSeed)
    : params (layerParams),
      tables (engineTables),
      stepTable (engineTables.stepTableByPhase.data()),
      stepDcTerm (engineTables.stepDcTerm),
      setupRandom (AudioRandom::initialA ^ (randomSeed * 0x9E3779B9u), AudioRandom::initialB + randomSeed)
{
    context.setSampleRate (44100.0);
}

void SynthVoice::setSampleRate (float sampleRate)
{
    context.setSampleRate ((double) sampleRate);

    mainDc = subDc = 0.0f;
    dcBlockIn = dcBlockOut = 0.0f;
    for (auto& s : brownState)
        s = 0.0f;

    dcRate = context.rateScaleF * 0.5f;
    modulationRate = (float) (context.rateScale * 0.05);
    activityDecay = dcBlockPole = 1.0f - context.rateScaleF * 0.0001f;

    const double sr = context.sampleRate;
    brownPoleLow = (float) std::exp (-twoPi * 107.48852 / sr);
    brownPoleHigh = (float) std::exp (-twoPi * 1280.00021 / sr);
    pinkPole = (float) std::exp (-twoPi * 960.0 / sr);
    pinkGain = (pinkPole + 1.0f) * 0.5f;

    lfo1RandomState.reset();
    lfo2RandomState.reset();
    const auto r1 = (uint32_t) setupRandom.nextBelow (1000);
    const auto r2 = (uint32_t) setupRandom.nextBelow (1000);
    noiseState.seed (AudioRandom::initialA + r1, AudioRandom::initialB + r2);

    gateAttackRate = (float) (context.rateScale * 0.1);
    gateReleaseRate = (float) (context.rateScale * 0.06);

    randomizePhases();

    for (auto& s : ladder)
        s = 0.0f;
    for (int i = 0; i < 4; ++i)
        highPassIn[i] = highPassOut[i] = 0.0f;
    previousStage4 = feedbackSignal = 0.0f;
    for (auto& stage : halfBandState.stages)
    {
        const float carried = stage.carried; // the carried branch outputs survive a rate change
        stage = HalfBandStage {};
        stage.carried = carried;
    }
}

void SynthVoice::clearFilterState()
{
    for (auto& s : ladder)
        s = 0.0f;
    for (int i = 0; i < 4; ++i)
        highPassIn[i] = highPassOut[i] = 0.0f;
    previousStage4 = feedbackSignal = 0.0f;
    halfBandState = HalfBandState {};
}

void SynthVoice::randomizePhases()
{
    const float r = (float) setupRandom.nextBelow (1000) * 0.001f;
    subRamp = subEdgeRamp = subQuarterRamp = r;
    subPhase = subEdgePhase = subQuarterPhase = (double) r * twoPi;

    const float mainRamp = r / subRatio;
    sawRamp = squareRamp = masterRamp = masterSquareRamp = mainRamp;
    sawPhase = squarePhase = masterPhase = masterSquarePhase = (double) r * twoPi / (double) subRatio;

    for (int k = 0; k < 8; ++k)
    {
        const float rk = (float) setupRandom.nextBelow (1000) * 0.001f;
        superSawRamps[k] = rk;
        superSawPhases[k] = rk * twoPiF;
    }
}

void SynthVoice::startEnvelopeAttacksFromLfo (int32_t lfoCode)
{
    // A released voice is left to its release: the layer releases every
    // envelope at note-off, and an LFO cycle must not start it again.
    if (active != 0 && held == 0)
        return;
    if (params.env1TriggerSource == lfoCode)
    {
        env1Stage = stageAttack;
        env1Target = 2.0f;
        env1Rate = env1AttackRate;
    }
    if (params.env2TriggerSource == lfoCode)
    {
        env2Stage = stageAttack;
        env2Target = 2.0f;
        env2Rate = env2AttackRate;
    }
}

void SynthVoice::restartLfo1()
{
    lfo1Phase = 0.0f;
    startEnvelopeAttacksFromLfo (2);
}

void SynthVoice::restartLfo2()
{
    lfo2Phase = 0.0f;
    startEnvelopeAttacksFromLfo (3);
}

void SynthVoice::setSubWave (int32_t enumIndex)
{
    subWave = 4 - enumIndex;
    if (subWave == appliedSubWave)
        return;

    appliedSubWave = subWave;
    if (subWave == 0 || subWave == 1)
    {
        subRatio = 0.5f;
        subPeriodRatio = 2.0f;
    }
    else
    {
        subRatio = 0.25f;
        subPeriodRatio = 4.0f;
    }
    subEdgeOffset = subWave == 4 ? pi * 0.5 : pi;

    // Keep the sub in line with the saw: move each phase and take the ramp along.
    const double e = (double) subRatio * sawPhase;
    subRamp -= (float) ((subPhase - e) / twoPi);
    subEdgeRamp -= (float) ((subEdgePhase - e) / twoPi);
    subQuarterRamp -= (float) ((subQuarterPhase - e) / twoPi);
    subPhase = subEdgePhase = subQuarterPhase = e;
}

void SynthVoice::applyPendingRequests()
{
    if (env1TriggerRequest)
    {
        env1Stage = stageAttack;
        env1Target = 2.0f;
        env1Rate = env1AttackRate;
    }
    if (env2TriggerRequest)
    {
        env2Stage = stageAttack;
        env2Target = 2.0f;
        env2Rate = env2AttackRate;
    }
    if (lfo1RestartRequest)
        restartLfo1();
    if (lfo2RestartRequest)
        restartLfo2();
    if (env1ReleaseRequest)
    {
        env1Stage = stageRelease;
        env1Target = 0.0f;
        env1Rate = env1ReleaseRate;
    }
    if (env2ReleaseRequest)
    {
        env2Stage = stageRelease;
        env2Target = 0.0f;
        env2Rate = env2ReleaseRate;
    }
    env1TriggerRequest = env2TriggerRequest = 0;
    lfo1RestartRequest = lfo2RestartRequest = 0;
    env1ReleaseRequest = env2ReleaseRequest = 0;
}

void SynthVoice::render (float* out, int n)
{
    renderBlock<false> (out, n);
}

void SynthVoice::renderWithSync (float* out, int n)
{
    renderBlock<true> (out, n);
}

void SynthVoice::beginBlock()
{
    applyPendingRequests();

    // Running envelopes pick up parameter changes once per block.
    auto takeStageCoefficients = [] (int32_t stage, float& rate, float& target, float attack, float decay,
                                     float sustain, float release)
    {
        if (stage == stageAttack)
            rate = attack;
        else if (stage == stageDecay)
        {
            rate = decay;
            target = sustain;
        }
        else if (stage == stageRelease)
            rate = release;
    };
    takeStageCoefficients (env1Stage, env1Rate, env1Target, env1AttackRate, env1DecayRate, env1SustainLevel, env1ReleaseRate);
    takeStageCoefficients (env2Stage, env2Rate, env2Target, env2AttackRate, env2DecayRate, env2SustainLevel, env2ReleaseRate);
}

namespace
{
// The filter and output of one voice: the lanes' filter one lane wide, run
// sample by sample right after the voice's controls.
struct LaneFilterSink
{
    LaneFilterSink (SynthVoice& v, float* __restrict output) : voice (&v), out (output), filter (&voice)
    {
        job.describeFilter (v);
    }

    uint8_t active() const { return filter.active[0] != 0 ? 1 : 0; }

    VOICE_STEP void operator() (int i, float mix, float cutoffPitch, float k, float outputGain, float vca)
    {
        using Lane = VoiceFilterLanes<1>;
        const Lane::F kLane = { k }, cutoffLane = { cutoffPitch };
        const Lane::Prepared pr = filter.prepare (job, Lane::F { mix }, cutoffLane, kLane, Lane::F { vca });
        const Lane::F s = filter.output (job, pr, kLane, cutoffLane, Lane::F { outputGain });
        out[i] = s[0];
        nonFinite += s[0] - s[0]; // stays 0 unless s is NaN or infinite
    }

    void store() const { filter.store (&voice); }

    SynthVoice* voice;
    float* __restrict out;
    float nonFinite = 0.0f;
    VoiceLaneJob job {};
    VoiceFilterLanes<1> filter;
};
} // namespace

template <bool withSync>
void SynthVoice::renderBlock (float* __restrict out, int n)
{
    if (n <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;
    beginBlock();

    if (! active)
    {
        renderSilent<withSync> (out, n);
        return;
    }

    LaneFilterSink sink (*this, out);
    renderPlaying<withSync> (n, sink);
    sink.store();
    if (! (sink.nonFinite == 0.0f))
        recoverFromNonFiniteOutput (out, n);
}

template <bool withSync>
void SynthVoice::renderSilent (float* out, int n)
{
    // A silent voice only keeps its LFOs and glides moving. The two LFOs touch
    // disjoint state, so each can run the whole block on its own.
    const LayerVoiceParams p = params;
    SettingGlides settings (*this, p);
    lfo1Phase = LfoPhase::advance (lfo1Phase, lfo1Increment, n, [&] {
        lfo1RandomValue = Lfos::nextRandom (lfo1RandomState);
        startEnvelopeAttacksFromLfo (2);
    });
    lfo2Phase = LfoPhase::advance (lfo2Phase, lfo2Increment, n, [&] {
        lfo2RandomValue = Lfos::nextRandom (lfo2RandomState);
        startEnvelopeAttacksFromLfo (3);
    });
    settings.settle<withSync> (n);
    std::fill (out, out + n, 0.0f);
    settings.store<withSync> (*this);
}

template <bool withSync, typename FilterSink>
void SynthVoice::renderPlaying (int n, FilterSink& sink)
{
    // A private copy: the settings cannot change during a render, and the compiler can then
    // keep them out of the way of the state written every sample.
    const LayerVoiceParams p = params;
    SettingGlides settings (*this, p);

    const EngineTables& t = tables;
    const float* coarsePitch = t.pitchTable.data();
    const float* finePitch = t.finePitchTable.data();
    const float samplePeriodF = context.samplePeriodF;
    const bool sh101 = filterModeSh101 != 0;
    const bool superSawOn = ! withSync && p.superSaw != 0;
    const float superSawNorm = superSawOn ? p.superSawNorm : 1.0f;
    const float vcoRange = p.vcoRange;
    const float keyboardRange = p.vcoRangeFilterAffect ? p.vcoRange : 0.0f;
    const bool lfo1Tracks = p.lfo1KeyboardTrack && ! p.lfo1Sync;
    const bool lfo2Tracks = p.lfo2KeyboardTrack && ! p.lfo2Sync;

    Lfos lfos (*this);
    Envelopes envelopes (*this, p);
    Noise noise (*this);
    OutputGlides glides (*this);
    Oscillators oscillators (*this);
    float vcaControlHeld = vcaLevelTarget;

    for (int i = 0; i < n; ++i)
    {
        // a-c: glides, wheel products, LFO phases.
        settings.step();
        const float bend = lane (settings.wheels, bendLane);
        const float wheel = lane (settings.wheels, wheelLane);
        const float bendVco = bend * p.benderVco + guard;
        const float bendVcf = bend * p.benderVcf + guard;
        const float wheelVco = wheel * p.modulationVco + guard;
        const float wheelVcf = wheel * p.modulationVcf + guard;
        if (Lfos::advance (lfos.phase1, lfos.increment1))
        {
            lfos.random1 = Lfos::nextRandom (lfo1RandomState);
            envelopes.startFromLfo (p, 2, sink.active(), held);
        }
        if (Lfos::advance (lfos.phase2, lfos.increment2))
        {
            lfos.random2 = Lfos::nextRandom (lfo2RandomState);
            envelopes.startFromLfo (p, 3, sink.active(), held);
        }

        // d: envelope lanes.
        envelopes.step();
        const float env1 = p.env1Polarity ? envelopes.env1 : 1.0f - envelopes.env1;
        const float env2 = p.env2Polarity ? envelopes.env2 : 1.0f - envelopes.env2;

        // e: noise.
        const float noiseValue = noise.step (p.noiseType);

        // f: LFO outputs.
        const float t1 = Lfos::triangle (lfos.phase1);
        lfos.updateOutputs (p, noiseValue);

        // g: VCA control and the output glides.
        float vcaControl;
        switch (p.vcaSource)
        {
            case 0: vcaControl = p.env1Polarity ? envelopes.env1 : envelopes.gate * (1.0f - envelopes.env1); break;
            case 1: vcaControl = p.env2Polarity ? envelopes.env2 : envelopes.gate * (1.0f - envelopes.env2); break;
            case 2: vcaControl = envelopes.gate; break;
            case 3: vcaControl = (glides.lfo2() + 1.0f) * envelopes.env2 * 0.5f + guard; break;
            default: vcaControl = vcaControlHeld; break;
        }
        vcaControlHeld = vcaControl;
        glides.step (lfos.output1, lfos.output2, vcaControl * voiceVolume, targetPitch);

        // h: pitch.
        const float modDepth = lane (settings.vco, vcoModulationLane) + noteOffsets.vcoModulation;
        float modAmount;
        switch (p.vcoModulationSource)
        {
            case 0: modAmount = withSync ? (lfos.output1 + 1.0f) * modDepth * 24.0f : lfos.output1 * modDepth * 12.0f; break;
            case 1: modAmount = withSync ? (lfos.output2 + 1.0f) * modDepth * 24.0f : lfos.output2 * modDepth * 12.0f; break;
            case 2: modAmount = env1 * modDepth * 48.0f; break;
            default: modAmount = env2 * modDepth * 48.0f; break;
        }
        modAmount += guard;
        const float vibrato = wheelVco * t1 + guard;

        float base;
        float pitch;
        if (p.vcoTracking)
        {
            base = glides.pitch() + lane (settings.tuning, fineTuneLane) + randomDetune + unisonDetune + modAmount;
            if constexpr (withSync)
                base += lane (settings.wheels, SettingGlides::syncOffsetLane) + noteOffsets.vcoSyncOffset;
            pitch = vibrato + vcoRange + bendVco + base + 36.0f;
        }
        else
        {
            base = lane (settings.tuning, vcoFrequencyLane) + modAmount + unisonDetune;
            pitch = vibrato + bendVco + base + 36.0f;
        }

        Oscillators::Pitch f;
        f.sampleRate = context.sampleRateF;
        f.frequency = std::min (pitchToHz (coarsePitch, finePitch, pitch), maxOscillatorHz);
        f.inc = f.frequency * samplePeriodF;
        f.omega = (double) f.inc * twoPi;
        f.masterFrequency = f.frequency;
        f.masterInc = f.inc;
        f.masterOmega = f.omega;
        if constexpr (withSync)
        {
            const float masterPitch = glides.pitch() + lane (settings.tuning, fineTuneLane) + randomDetune + unisonDetune + vcoRange
                                      + vibrato + bendVco + 36.0f;
            f.masterFrequency = std::min (pitchToHz (coarsePitch, finePitch, masterPitch), maxOscillatorHz);
            f.masterInc = f.masterFrequency * samplePeriodF;
            f.masterOmega = (double) f.masterInc * twoPi;
        }
        f.subInc = oscillators.subRatio * f.masterInc;
        f.subOmega = (double) oscillators.subRatio * f.masterOmega;
        oscillators.stepDc<withSync> (f.inc, f.masterInc, f.subInc);

        if (lfo1Tracks)
            lfos.increment1 = (f.frequency * p.lfo1Frequency * samplePeriodF + guard) * twoPiF;
        if (lfo2Tracks)
            lfos.increment2 = (f.frequency * p.lfo2Frequency * samplePeriodF + guard) * twoPiF;

        // i: oscillators.
        float pulseSource;
        switch (p.vcoPulseModulationSource)
        {
            case 0: pulseSource = (glides.lfo1() + 1.0f) * 0.5f; break;
            case 1: pulseSource = (glides.lfo2() + 1.0f) * 0.5f; break;
            case 2: pulseSource = env1; break;
            default: pulseSource = env2; break;
        }
        float duty = 0.04f + 0.96f * (1.0f - (lane (settings.vco, pulseModulationLane) + noteOffsets.vcoPulseModulation) * pulseSource)
                     - lane (settings.vco, pulseWidthLane);
        duty = duty > 0.00001f ? (duty < 0.99999f ? duty : 0.99999f) : 0.00001f; // NaN goes to the narrow end
        f.w = (double) duty * pi;

        const float superSawSum = superSawOn ? oscillators.superSaw (p, f.inc) : 0.0f;
        float sawChannel, pulseChannel;
        oscillators.step<withSync> (f, syncMix, superSawOn, superSawSum, superSawNorm, sawChannel, pulseChannel);
        const float subChannel = oscillators.sub();

        const float mix = sawChannel * sawLevel * (p.sawEnv ? env1 : 1.0f) + guard
                          + pulseChannel * squareLevel * (p.sqrEnv ? env1 : 1.0f) + guard
                          + subChannel * subLevel * (p.subEnv ? env1 : 1.0f) + guard
                          + noiseValue * noiseLevel * (p.noiseEnv ? env1 : 1.0f) + guard;

        // j: filter.
        const float vcfEnv1Depth = lane (settings.depths, vcfEnv1Lane) + noteOffsets.vcfEnv1;
        const float vcfLfo1Depth = lane (settings.depths, vcfLfo1Lane) + noteOffsets.vcfLfo1;
        const float vcfEnv2Depth = lane (settings.depths, vcfEnv2Lane) + noteOffsets.vcfEnv2;
        const float vcfLfo2Depth = lane (settings.depths, vcfLfo2Lane) + noteOffsets.vcfLfo2;
        const float keyboardFollow = (base + keyboardRange) * p.vcfKeyboard - p.vcfKeyboardCentre + guard;
        const float cutoffPitch = (vcfLfo2Depth * glides.lfo2() + vcfLfo1Depth * glides.lfo1()) * 90.0f
                         + vcfEnv2Depth * env2 + vcfEnv1Depth * env1 + t1 * wheelVcf + unisonCutoffOffset
                         + noteOffsets.vcfFrequency + lane (settings.tuning, vcfFrequencyLane) + bendVcf + guard
                         + keyboardFollow;

        const float resonanceLfo2 = envelopes.resonanceLfo2 + noteOffsets.vcfResonanceLfo2;
        const float resonanceEnv2 = lane (settings.vco, resonanceEnv2Lane) + noteOffsets.vcfResonanceEnv2;
        float k = (resonanceLfo2 * (glides.lfo2() + 1.0f) * 0.5f + resonanceEnv2 * env2 + noteOffsets.vcfResonance
                   + lane (settings.tuning, vcfResonanceLane) + 2e-20f)
                  * 4.0f;
        // Negative offsets must not drive k below 0: the tables and the gain law need 0..4.
        k = k > 0.0f ? (k < 4.0f ? k : 4.0f) : 0.0f;

        const float outputGain = sh101 ? 1.0f + k / (3.9338067f - 0.30918828f * k) : 1.0f;

        sink (i, mix, cutoffPitch, k, outputGain, glides.vca());
    }

    settings.store<withSync> (*this);
    lfos.store (*this);
    envelopes.store (*this);
    noise.store (*this);
    glides.store (*this);
    oscillators.store (*this);
    vcaLevelTarget = vcaControlHeld;
}

void SynthVoice::recoverFromNonFiniteOutput (float* out, int n)
{
    // A blown-up voice must not poison the layer, the effects and the host:
    // silence this block, clear every signal state and stop until the next note.
    for (int i = 0; i < n; ++i)
        out[i] = 0.0f;

    clearFilterState();
    for (auto& ring : stepRings)
        ring.clear();
    mainDc = subDc = masterDc = 0.0f;
    dcBlockIn = dcBlockOut = 0.0f;
    for (auto& s : pinkState)
        s = 0.0f;
    for (auto& s : brownState)
        s = 0.0f;
    syncJump = syncSquareJump = 0.0f;
    randomizePhases();

    auto finiteOrZero = [] (float& x)
    {
        if (! std::isfinite (x))
            x = 0.0f;
    };
    for (auto* group : { smoothedVco, smoothedVcfDepths, smoothedTuning })
        for (int i = 0; i < 4; ++i)
            finiteOrZero (group[i]);
    finiteOrZero (smoothedBendWheel[0]);
    finiteOrZero (smoothedBendWheel[1]);
    for (float* x : { &smoothedSyncOffset, &lfo1Smoothed, &lfo2Smoothed, &vcaLevel, &glidePitch, &gateLevel, &env1Level,
                      &env2Level, &resonanceLfo2Depth, &lfo1Phase, &lfo2Phase, &lfo1Output, &lfo2Output,
                      &activityLevel })
        finiteOrZero (*x);
    for (auto& phase : superSawPhases)
        finiteOrZero (phase);
    for (auto& ramp : superSawRamps)
        finiteOrZero (ramp);

    active = 0;
}
