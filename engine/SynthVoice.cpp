#include "engine/SynthVoice.h"
#include "engine/LfoPhase.h"
#include "engine/VoiceGroup.h"
#include "engine/VoiceLaneJob.h"
#include "engine/VoiceStages.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <xmmintrin.h>

using namespace VoiceStages;

namespace
{
// The flush-to-zero and denormals-are-zero bits that juce::ScopedNoDenormals
// sets, kept inline: a voice takes one every block, and under the engine's
// own guard it only reads the register.
class FlushDenormals
{
public:
    FlushDenormals() noexcept : saved (_mm_getcsr())
    {
        if ((saved & bits) != bits)
            _mm_setcsr (saved | bits);
    }
    ~FlushDenormals()
    {
        if ((saved & bits) != bits)
            _mm_setcsr (saved);
    }
    FlushDenormals (const FlushDenormals&) = delete;
    FlushDenormals& operator= (const FlushDenormals&) = delete;

private:
    static constexpr unsigned bits = 0x8040;
    const unsigned saved;
};
} // namespace

SynthVoice::SynthVoice (const EngineTables& engineTables, LayerVoiceParams& layerParams, uint32_t randomSeed,
                        std::shared_ptr<VoiceLaneWorkspace> workspace)
    : params (layerParams),
      tables (engineTables),
      stepTable (engineTables.stepTableByPhase.data()),
      stepDcTerm (engineTables.stepDcTerm),
      setupRandom (AudioRandom::initialA ^ (randomSeed * 0x9E3779B9u), AudioRandom::initialB + randomSeed),
      laneWorkspace (workspace != nullptr ? std::move (workspace)
                                          : std::make_shared<VoiceLaneWorkspace> (VoiceLaneWorkspace::aloneBytes))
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
    noiseDensity = (float) std::sqrt (context.rateRatio);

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

void SynthVoice::clearSignalState()
{
    clearFilterState();
    for (auto& ring : stepRings)
        ring.clear();
    mainDc = subDc = masterDc = 0.0f;
    syncJump = syncSquareJump = 0.0f;
    for (auto& s : pinkState)
        s = 0.0f;
    for (auto& s : brownState)
        s = 0.0f;
    dcBlockIn = dcBlockOut = 0.0f;
    vcaLevel = vcaLevelTarget = 0.0f;
}

void SynthVoice::randomizePhases()
{
    setPhasesFrom (setupRandom);
    phasesPending = false;
}

void SynthVoice::setPhasesFrom (AudioRandom& draws) noexcept
{
    const float r = (float) draws.nextBelow (1000) * 0.001f;
    subRamp = subEdgeRamp = subQuarterRamp = r;
    subPhase = subEdgePhase = subQuarterPhase = (double) r * twoPi;

    const float mainRamp = r / subRatio;
    sawRamp = squareRamp = masterRamp = masterSquareRamp = mainRamp;
    sawPhase = squarePhase = masterPhase = masterSquarePhase = (double) r * twoPi / (double) subRatio;

    for (int k = 0; k < numSuperSaws; ++k)
    {
        const float rk = (float) draws.nextBelow (1000) * 0.001f;
        superSawRamps[k] = rk;
        superSawPhases[k] = rk * twoPiF;
    }
}

void SynthVoice::startEnvelopeAttacksFromLfo (int32_t lfoCode) { startAttacksFromLfo (*this, params, lfoCode, held, active); }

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

    // A deferred randomization worked with the sub ratio it had then.
    materializePhases();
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
    startAttacks (*this, env1TriggerRequest != 0, env2TriggerRequest != 0);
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

void SynthVoice::render (float* out, int n) { renderBlock<false> (out, n); }

void SynthVoice::renderWithSync (float* out, int n) { renderBlock<true> (out, n); }

void SynthVoice::stepSilent (int n, bool sync)
{
    if (n <= 0)
        return;
    const FlushDenormals noDenormals;
    beginBlock();
    sync ? renderSilent<true> (nullptr, n) : renderSilent<false> (nullptr, n);
}

void SynthVoice::stepSilentVoices (SynthVoice* const* voices, int count, int n, bool sync)
{
    if (n <= 0)
        return;
    const FlushDenormals noDenormals;
    sync ? stepSilentVoicesWith<true> (voices, count, n) : stepSilentVoicesWith<false> (voices, count, n);
}

template <bool withSync>
void SynthVoice::stepSilentVoicesWith (SynthVoice* const* voices, int count, int n)
{
    // Each voice steps as stepSilent steps it, with the glides still moving
    // put aside and settled a few side by side. The voices share no state.
    LfoPhase::Recent lfoAdvances;
    constexpr int batch = 4;
    MixKernels::GlideSet sets[batch];
    SynthVoice* owners[batch];
    int moving = 0;
    const auto settleMoving = [&] {
        mixKernels().settleGlideSets (sets, moving, n);
        for (int i = 0; i < moving; ++i)
            SettingGlides::storeSet<withSync> (sets[i], *owners[i]);
        moving = 0;
    };
    for (int i = 0; i < count; ++i)
    {
        auto& v = *voices[i];
        v.beginBlock();
        v.advanceSharedLfos (n, lfoAdvances);
        const SettingGlides settings (v, v.params);
        if (! settings.movesAtFirstStep<withSync>())
            continue;
        settings.putInto (sets[moving], withSync);
        owners[moving++] = &v;
        if (moving == batch)
            settleMoving();
    }
    if (moving > 0)
        settleMoving();
}

void SynthVoice::beginBlock()
{
    // Most blocks bring no request, and nothing to clear.
    if (hasPendingRequests())
        applyPendingRequests();

    // Running envelopes pick up parameter changes once per block.
    auto takeStageCoefficients = [] (int32_t stage, float& rate, float& target, float attack, float decay, float sustain,
                                     float release) {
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

template <bool withSync>
void SynthVoice::renderBlock (float* __restrict out, int n)
{
    if (n <= 0)
        return;

    const FlushDenormals noDenormals;
    beginBlock();

    if (! active)
    {
        renderSilent<withSync> (out, n);
        return;
    }

    // The voice alone is a group of one lane.
    SynthVoice* const voice[1] = { this };
    float* const outs[1] = { out };
    float nonFinite[1] {};
    VoiceLaneJob job {};
    job.voices = voice;
    job.outs = outs;
    job.nonFinite = nonFinite;
    job.workspace = laneWorkspace->data();
    job.describeFilter (*this);
    job.n = n;
    job.sync = withSync;
    job.samplewise = ! VoiceGroup::canJoin (*this);
    runVoiceLanes1 (job);
    if (! (nonFinite[0] == 0.0f))
        recoverFromNonFiniteOutput (out, n);
}

// What a silent voice's LFO does as it wraps: a new random value, and the
// envelope attacks that LFO starts.
inline void SynthVoice::lfo1Wrapped()
{
    lfo1RandomValue = Lfos::nextRandom (lfo1RandomState);
    startEnvelopeAttacksFromLfo (2);
}

inline void SynthVoice::lfo2Wrapped()
{
    lfo2RandomValue = Lfos::nextRandom (lfo2RandomState);
    startEnvelopeAttacksFromLfo (3);
}

void SynthVoice::advanceSharedLfos (int n, LfoPhase::Recent& lfoAdvances)
{
    // As renderSilent advances them, with other silent voices' advances: those
    // alike take the same steps.
    lfo1Phase = lfoAdvances.advance (lfo1Phase, lfo1Increment, n, [&] { lfo1Wrapped(); });
    lfo2Phase = lfoAdvances.advance (lfo2Phase, lfo2Increment, n, [&] { lfo2Wrapped(); });
}

template <bool withSync>
void SynthVoice::renderSilent (float* out, int n)
{
    // A silent voice only keeps its LFOs and glides moving. The two LFOs touch
    // disjoint state, so each can run the whole block on its own, and neither
    // touches the glides. Two at the same phase and rate (as the layer's
    // defaults leave them) take the same steps: LFO2 takes LFO1's phase and as
    // many wraps. That is LfoPhase::Recent's rule without its table, whose
    // look-ups would cost a lone voice more than the one comparison.
    const bool alike = std::bit_cast<uint32_t> (lfo1Phase) == std::bit_cast<uint32_t> (lfo2Phase)
                       && std::bit_cast<uint32_t> (lfo1Increment) == std::bit_cast<uint32_t> (lfo2Increment);
    int wraps1 = 0;
    lfo1Phase = LfoPhase::advance (lfo1Phase, lfo1Increment, n, [&] {
        lfo1Wrapped();
        ++wraps1;
    });
    const auto lfo2Wrap = [&] { lfo2Wrapped(); };
    if (alike)
    {
        lfo2Phase = lfo1Phase;
        for (int w = 0; w < wraps1; ++w)
            lfo2Wrap();
    }
    else
        lfo2Phase = LfoPhase::advance (lfo2Phase, lfo2Increment, n, lfo2Wrap);
    const SettingGlides settings (*this, params);
    if (settings.movesAtFirstStep<withSync>())
        SettingGlides::settleAlone<withSync> (settings, *this, n);
    if (out != nullptr)
        std::fill (out, out + n, 0.0f);
}

void SynthVoice::recoverFromNonFiniteOutput (float* out, int n)
{
    // A blown-up voice must not poison the layer, the effects and the host:
    // silence this block, clear every signal state and stop until the next note.
    for (int i = 0; i < n; ++i)
        out[i] = 0.0f;

    clearSignalState();
    randomizePhases();

    auto finiteOrZero = [] (float& x) {
        if (! std::isfinite (x))
            x = 0.0f;
    };
    for (auto* group : { smoothedVco, smoothedVcfDepths, smoothedTuning })
        for (int i = 0; i < 4; ++i)
            finiteOrZero (group[i]);
    finiteOrZero (smoothedBendWheel[0]);
    finiteOrZero (smoothedBendWheel[1]);
    for (float* x : { &smoothedSyncOffset, &lfo1Smoothed, &lfo2Smoothed, &glidePitch, &gateLevel, &env1Level, &env2Level,
                      &resonanceLfo2Depth, &lfo1Phase, &lfo2Phase, &lfo1Output, &lfo2Output, &activityLevel })
        finiteOrZero (*x);
    for (auto& phase : superSawPhases)
        finiteOrZero (phase);
    for (auto& ramp : superSawRamps)
        finiteOrZero (ramp);

    active = 0;
}
