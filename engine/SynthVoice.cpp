#include "engine/SynthVoice.h"
#include "engine/LfoPhase.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float guard = 1e-20f;
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 6.283185307179586;
constexpr float twoPiF = 6.2831855f;
constexpr float piF = 3.1415927f;
constexpr double positionScale = 162.97466172610083; // 1024 / (2 pi)
constexpr float maxOscillatorHz = 22050.0f;

// Float to table index: NaN and values below the table map to 0, values
// beyond it to the last entry.
inline int tableIndex (float x, int last)
{
    // max (0, x) is written so that a NaN x yields 0; both compile to branch-free min/max.
    const float low = 0.0f < x ? x : 0.0f;
    const float clamped = (float) last < low ? (float) last : low;
    return (int) clamped;
}

inline float glide (float value, float target, float rate)
{
    return value - (value - target) * rate + guard;
}

// Four glide lanes at once.
typedef float Float4 __attribute__ ((vector_size (16)));

inline Float4 load4 (const float* p)
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store4 (float* p, Float4 v)
{
    std::memcpy (p, &v, sizeof (v));
}

inline float lane (Float4 v, int index)
{
    return v[index];
}

template <typename Rate>
inline Float4 glide4 (Float4 value, Float4 target, Rate rate)
{
    return value - (value - target) * rate + guard;
}

// Key units (already offset by 36) to Hz through the coarse and fine pitch tables.
inline float pitchToHz (const float* coarse, const float* fine, float pitch)
{
    const int i = tableIndex (pitch, EngineTables::pitchSize - 1);
    const float fraction = pitch > 0.0f ? pitch - (float) i : 0.0f;
    const int j = tableIndex (fraction * 1024.0f, EngineTables::finePitchSize - 1);
    return fine[j] * coarse[i];
}

// One-pole coefficient for a cutoff given in hundreds of Hz.
inline float cutoffCoefficient (const float* coarse, const float* fine, float u)
{
    const int i = tableIndex (u, EngineTables::decayCoarseSize - 1);
    const float fraction = u > 0.0f ? u - (float) (int) std::min (u, 8388608.0f) : 0.0f;
    const int j = tableIndex (fraction * 4096.0f, EngineTables::decayFineSize - 1);
    return coarse[i] * fine[j];
}

// A polyphase half-band stage: this run's A branch plus the B branch of the
// previous run. Each branch is an all-pass section y = (x - y2) a + x2 + guard;
// both see the same input, so they run side by side in two vector lanes.
typedef float Float2 __attribute__ ((vector_size (8)));

inline float halfBandStage (SynthVoice::HalfBandStage& st, float x)
{
    const Float2 coefficients = { 0.6457318f, 0.9585033f };
    Float2 x1, x2, y1, y2;
    std::memcpy (&x1, st.x1, sizeof (x1));
    std::memcpy (&x2, st.x2, sizeof (x2));
    std::memcpy (&y1, st.y1, sizeof (y1));
    std::memcpy (&y2, st.y2, sizeof (y2));
    const Float2 y = (x - y2) * coefficients + x2 + guard;
    std::memcpy (st.x2, &x1, sizeof (x1));
    st.x1[0] = st.x1[1] = x;
    std::memcpy (st.y2, &y1, sizeof (y1));
    std::memcpy (st.y1, &y, sizeof (y));
    const float out = y[0] + st.carried;
    st.carried = y[1];
    return out;
}

// Three first-order high-pass stages in a pipeline: each lane takes the
// previous lane's output of the previous run.
inline float highPassCascade (float* in, float* out, float x, float p)
{
    const float gain = (p + 1.0f) * 0.5f + guard;
    const float input[4] = { x, out[0], out[1], out[2] };
    float result[4];
    for (int i = 0; i < 4; ++i)
        result[i] = (input[i] - in[i]) * gain + p * out[i] + guard;
    for (int i = 0; i < 4; ++i)
    {
        in[i] = input[i];
        out[i] = result[i];
    }
    return result[2];
}

// Normal-quality corrections: low value up to f0, table from f0, high value from f1.
struct CorrectionRange
{
    float low, f0, slope, f1, high;

    float lookup (const float* table, float fl) const
    {
        if (! (fl > f0))
            return low;
        if (fl >= f1)
            return high;
        return table[tableIndex ((fl - f0) * slope, EngineTables::curveSize - 1)];
    }
};

struct RateCorrections
{
    CorrectionRange gain, feedback, resonance;
};

constexpr RateCorrections rateCorrections[5] = {
    { { 0.117214f, 125.0f, 1.4979657f, 22000.0f, 1.0f },
      { 1.00034f, 250.0f, 1.5065747f, 22000.0f, 0.06648f },
      { 1.0f, 18000.0f, 8.192f, 22000.0f, 0.74f } }, // resonance of 44.1 kHz: see below
    { { 0.116f, 50.5518f, 1.4021533f, 23420.324f, 0.806073f },
      { 1.0f, 249.361f, 0.8656248f, 38104.098f, 0.11959f },
      { 1.0f, 11140.958f, 1.2152886f, 38104.098f, 0.29054594f } },
    { { 0.0f, 49.80514f, 1.4928341f, 20842.3f, 0.663032f },
      { 1.0f, 995.9276f, 1.5600784f, 20842.3f, 0.0f },
      { 1.0f, 18366.0f, 3.791715f, 20825.0f, 0.184742f } },
    { { 0.0f, 49.821857f, 1.5710317f, 20907.453f, 0.522269f },
      { 1.0f, 996.0935f, 1.4646908f, 23655.043f, 8.620664e-6f },
      { 1.0f, 20907.453f, 13.0588255f, 23416.715f, 0.19587082f } },
    { { 0.0f, 49.838585f, 1.5511895f, 21174.271f, 0.351962f },
      { 1.0f, 998.86273f, 1.4648721f, 23368.05f, 0.0001559174f },
      { 1.0f, 21174.271f, 14.863619f, 23378.85f, 0.2058991f } },
};

inline float lfoWaveform (int32_t waveform, float phase, float randomValue, float noise, float previous)
{
    switch (waveform)
    {
        case 0: return phase >= piF ? (4.712389f - phase) * 0.63661975f + guard : (phase - 1.5707964f) * 0.63661975f + guard;
        case 1: return phase >= piF ? -1.0f : 1.0f;
        case 2: return phase * 0.31830987f - 1.0f + guard;
        case 3: return (twoPiF - phase) * 0.31830987f - 1.0f + guard;
        case 4: return randomValue;
        case 5: return noise;
        default: return previous;
    }
}

inline float envelopeSourceValue (int32_t source, float lfo1, float lfo2, float env1, float env2)
{
    switch (source)
    {
        case 0: return lfo1;
        case 1: return lfo2;
        case 2: return env1;
        default: return env2;
    }
}
} // namespace

SynthVoice::SynthVoice (const EngineTables& engineTables, LayerVoiceParams& layerParams, uint32_t randomSeed)
    : params (layerParams),
      tables (engineTables),
      stepTable (engineTables.stepTable.data()),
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

template <bool withSync>
void SynthVoice::renderBlock (float* __restrict out, int n)
{
    if (n <= 0)
        return;

    juce::ScopedNoDenormals noDenormals;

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

    // A private copy: the settings cannot change during a render, and the compiler can then
    // keep them out of the way of the state written every sample.
    const LayerVoiceParams p = params;
    const float resonanceLfo2Target = p.vcfResonanceLfo2;
    const float fastRate = context.fastSmoothingF;

    const Float4 vcoTargets = { p.vcoModulation, pulseWidth, p.vcoPulseModulation, p.vcfResonanceEnv2 };
    const Float4 vcfDepthTargets = { p.vcfEnv1, p.vcfLfo1, p.vcfEnv2, p.vcfLfo2 };
    const Float4 tuningTargets = { p.vcfFrequency, p.vcfResonance, fineTune, p.vcoFrequency };
    const float bendTarget = p.pitchBend, wheelTarget = p.modulationWheel;
    const float syncOffsetTarget = p.vcoSyncOffset;

    // The glide groups live in vector registers for the block and go back to
    // their fields at its end. The third wheel lane is the sync offset, which
    // only glides while sync is on.
    Float4 vcoLanes = load4 (smoothedVco);
    Float4 depthLanes = load4 (smoothedVcfDepths);
    Float4 tuningLanes = load4 (smoothedTuning);
    constexpr int syncOffsetLane = 2;
    Float4 wheelLanes = { smoothedBendWheel[0], smoothedBendWheel[1], smoothedSyncOffset, 0.0f };
    const Float4 wheelTargets = { bendTarget, wheelTarget, syncOffsetTarget, 0.0f };

    auto stepSmoothedGroups = [&]
    {
        vcoLanes = glide4 (vcoLanes, vcoTargets, fastRate);
        depthLanes = glide4 (depthLanes, vcfDepthTargets, fastRate);
        tuningLanes = glide4 (tuningLanes, tuningTargets, fastRate);
        wheelLanes = glide4 (wheelLanes, wheelTargets, fastRate);
    };
    auto storeSmoothedGroups = [&]
    {
        store4 (smoothedVco, vcoLanes);
        store4 (smoothedVcfDepths, depthLanes);
        store4 (smoothedTuning, tuningLanes);
        smoothedBendWheel[0] = lane (wheelLanes, 0);
        smoothedBendWheel[1] = lane (wheelLanes, 1);
        if constexpr (withSync)
            smoothedSyncOffset = lane (wheelLanes, syncOffsetLane);
    };

    auto advanceLfos = [&]
    {
        lfo1Phase += lfo1Increment;
        if (lfo1Phase > twoPiF)
        {
            lfo1Phase -= twoPiF;
            lfo1RandomValue = (float) lfo1RandomState.next() * 4.656613e-10f + guard;
            startEnvelopeAttacksFromLfo (2);
        }
        lfo2Phase += lfo2Increment;
        if (lfo2Phase > twoPiF)
        {
            lfo2Phase -= twoPiF;
            lfo2RandomValue = (float) lfo2RandomState.next() * 4.656613e-10f + guard;
            startEnvelopeAttacksFromLfo (3);
        }
    };

    if (! active)
    {
        // A silent voice only keeps its LFOs and glides moving. The two LFOs touch
        // disjoint state, so each can run the whole block on its own.
        lfo1Phase = LfoPhase::advance (lfo1Phase, lfo1Increment, n, [&] {
            lfo1RandomValue = (float) lfo1RandomState.next() * 4.656613e-10f + guard;
            startEnvelopeAttacksFromLfo (2);
        });
        lfo2Phase = LfoPhase::advance (lfo2Phase, lfo2Increment, n, [&] {
            lfo2RandomValue = (float) lfo2RandomState.next() * 4.656613e-10f + guard;
            startEnvelopeAttacksFromLfo (3);
        });
        // Once a step leaves every kept glide where it was, so would all the
        // others (the wheel group's spare lanes are not kept without sync).
        const Float4 keptWheelLanes = { 1.0f, 1.0f, withSync ? 1.0f : 0.0f, 0.0f };
        for (int i = 0; i < n; ++i)
        {
            const Float4 before[4] = { vcoLanes, depthLanes, tuningLanes, wheelLanes * keptWheelLanes };
            stepSmoothedGroups();
            const Float4 after[4] = { vcoLanes, depthLanes, tuningLanes, wheelLanes * keptWheelLanes };
            if (std::memcmp (before, after, sizeof (before)) == 0)
                break;
        }
        std::fill (out, out + n, 0.0f);
        storeSmoothedGroups();
        return;
    }

    const EngineTables& t = tables;
    const float* coarsePitch = t.pitchTable.data();
    const float* finePitch = t.finePitchTable.data();
    const float* vcaCurve = t.softKneeCurve.data();
    const float* softClip = t.tanhCurve.data();
    const float* rollOff = t.deepAttenuationTable.data();
    const float* resonancePitchCurve = t.exponentialCurve.data();
    const float* resonanceAmountCurve = t.cubicCurve.data();
    const bool normalQuality = p.normalQuality != 0;
    const float* cutoffCoarse = normalQuality ? t.fastDecayCoarse.data() : t.slowDecayCoarse.data();
    const float* cutoffFine = normalQuality ? t.fastDecayFine.data() : t.slowDecayFine.data();
    const float* gainCurve = t.filterCurveA.data();
    const float* feedbackCurve = t.filterCurveB.data();
    const float* resonanceCurve = context.rateClass == 0 ? t.filterCurveC44k.data() : t.filterCurveC.data();
    const int rateClass = context.rateClass >= 0 && context.rateClass < 5 ? context.rateClass : 0;
    const RateCorrections& corrections = rateCorrections[rateClass];

    const float samplePeriodF = context.samplePeriodF;
    const float sampleRateF = context.sampleRateF;
    const float modRate = modulationRate;
    const bool sh101 = filterModeSh101 != 0;
    const bool superSawOn = ! withSync && p.superSaw != 0;
    const float superSawNorm = superSawOn ? p.superSawNorm : 1.0f;
    const float vcoRange = p.vcoRange;
    const float keyboardRange = p.vcoRangeFilterAffect ? p.vcoRange : 0.0f;
    const bool lfo1Tracks = p.lfo1KeyboardTrack && ! p.lfo1Sync;
    const bool lfo2Tracks = p.lfo2KeyboardTrack && ! p.lfo2Sync;

    float nonFinite = 0.0f;

    // The ladder's feedback loop is the longest dependency chain of the voice:
    // keep its state in registers for the block.
    float s1 = ladder[0], s2 = ladder[1], s3 = ladder[2], s4State = ladder[3];
    float feedback = feedbackSignal, previousS4 = previousStage4;

    // LFO1, LFO2, VCA and portamento glides, also kept in a vector for the block.
    constexpr int lfo1SmoothedLane = 0, lfo2SmoothedLane = 1, vcaLevelLane = 2, glidePitchLane = 3;
    Float4 outLanes = { lfo1Smoothed, lfo2Smoothed, vcaLevel, glidePitch };
    const Float4 outRates = { modRate, modRate, modRate, portamentoCoefficient };

    for (int i = 0; i < n; ++i)
    {
        // a-c: LFO phases, glides, wheel products.
        stepSmoothedGroups();
        const float bend = lane (wheelLanes, bendLane);
        const float wheel = lane (wheelLanes, wheelLane);
        const float bendVco = bend * p.benderVco + guard;
        const float bendVcf = bend * p.benderVcf + guard;
        const float wheelVco = wheel * p.modulationVco + guard;
        const float wheelVcf = wheel * p.modulationVcf + guard;
        advanceLfos();

        // d: envelope lanes.
        gateLevel = glide (gateLevel, gateTarget, gateRate);
        env1Level = glide (env1Level, env1Target, env1Rate);
        env2Level = glide (env2Level, env2Target, env2Rate);
        resonanceLfo2Depth = glide (resonanceLfo2Depth, resonanceLfo2Target, fastRate);
        if (env1Stage == stageAttack && env1Level >= 1.0f)
        {
            env1Stage = stageDecay;
            env1Level = 1.0f;
            env1Target = env1SustainLevel;
            env1Rate = env1DecayRate;
        }
        if (env2Stage == stageAttack && env2Level >= 1.0f)
        {
            env2Stage = stageDecay;
            env2Level = 1.0f;
            env2Target = env2SustainLevel;
            env2Rate = env2DecayRate;
        }
        const float env1 = p.env1Polarity ? env1Level : 1.0f - env1Level;
        const float env2 = p.env2Polarity ? env2Level : 1.0f - env2Level;

        // e: noise.
        float noise = (float) noiseState.next() * 9.313226e-10f;
        if (p.noiseType == 1)
        {
            const float y1 = (noise - pinkState[0]) * pinkGain + guard + pinkPole * pinkState[1] + guard;
            pinkState[0] = noise;
            pinkState[1] = y1;
            const float y2 = (y1 - pinkState[2]) * pinkGain + guard + pinkPole * pinkState[3] + guard;
            pinkState[2] = y1;
            pinkState[3] = y2;
            noise = y2;
        }
        else if (p.noiseType == 2)
        {
            float& l1 = brownState[0];
            float& l2 = brownState[1];
            float& h1 = brownState[2];
            float& h2 = brownState[3];
            l1 = noise - (noise - l1) * brownPoleLow + guard;
            l2 = l1 - (l1 - l2) * brownPoleLow + guard;
            h1 = noise - (noise - h1) * brownPoleHigh + guard;
            h2 = h1 - (h1 - h2) * brownPoleHigh + guard;
            noise = (h2 * 0.244000018f + l2) * 4.0f;
        }

        // f: LFO outputs.
        const float t1 = lfo1Phase >= piF ? (4.712389f - lfo1Phase) * 0.63661975f + guard
                                          : (lfo1Phase - 1.5707964f) * 0.63661975f + guard;
        lfo1Output = lfoWaveform (p.lfo1Waveform, lfo1Phase, lfo1RandomValue, noise, lfo1Output);
        lfo2Output = lfoWaveform (p.lfo2Waveform, lfo2Phase, lfo2RandomValue, noise, lfo2Output);

        // g: VCA control and the output glides.
        float vcaControl;
        switch (p.vcaSource)
        {
            case 0: vcaControl = p.env1Polarity ? env1Level : gateLevel * (1.0f - env1Level); break;
            case 1: vcaControl = p.env2Polarity ? env2Level : gateLevel * (1.0f - env2Level); break;
            case 2: vcaControl = gateLevel; break;
            case 3: vcaControl = (lane (outLanes, lfo2SmoothedLane) + 1.0f) * env2Level * 0.5f + guard; break;
            default: vcaControl = vcaLevelTarget; break;
        }
        vcaLevelTarget = vcaControl;
        outLanes = glide4 (outLanes, Float4 { lfo1Output, lfo2Output, vcaControl * voiceVolume, targetPitch }, outRates);

        // h: pitch.
        const float modDepth = lane (vcoLanes, vcoModulationLane) + noteOffsets.vcoModulation;
        float modAmount;
        switch (p.vcoModulationSource)
        {
            case 0: modAmount = withSync ? (lfo1Output + 1.0f) * modDepth * 24.0f : lfo1Output * modDepth * 12.0f; break;
            case 1: modAmount = withSync ? (lfo2Output + 1.0f) * modDepth * 24.0f : lfo2Output * modDepth * 12.0f; break;
            case 2: modAmount = env1 * modDepth * 48.0f; break;
            default: modAmount = env2 * modDepth * 48.0f; break;
        }
        modAmount += guard;
        const float vibrato = wheelVco * t1 + guard;

        float base;
        float pitch;
        if (p.vcoTracking)
        {
            base = lane (outLanes, glidePitchLane) + lane (tuningLanes, fineTuneLane) + randomDetune + unisonDetune + modAmount;
            if constexpr (withSync)
                base += lane (wheelLanes, syncOffsetLane) + noteOffsets.vcoSyncOffset;
            pitch = vibrato + vcoRange + bendVco + base + 36.0f;
        }
        else
        {
            base = lane (tuningLanes, vcoFrequencyLane) + modAmount + unisonDetune;
            pitch = vibrato + bendVco + base + 36.0f;
        }

        const float frequency = std::min (pitchToHz (coarsePitch, finePitch, pitch), maxOscillatorHz);
        const float inc = frequency * samplePeriodF;
        const double omega = (double) inc * twoPi;
        // Samples per cycle are needed only at edges, which are rare: divide there.
        const auto period = [&] { return sampleRateF / frequency; };

        float masterFrequency = frequency, masterInc = inc;
        double masterOmega = omega;
        if constexpr (withSync)
        {
            const float masterPitch = lane (outLanes, glidePitchLane) + lane (tuningLanes, fineTuneLane) + randomDetune + unisonDetune + vcoRange
                                      + vibrato + bendVco + 36.0f;
            masterFrequency = std::min (pitchToHz (coarsePitch, finePitch, masterPitch), maxOscillatorHz);
            masterInc = masterFrequency * samplePeriodF;
            masterOmega = (double) masterInc * twoPi;
        }
        const auto masterPeriod = [&] { return sampleRateF / masterFrequency; };

        const float subInc = subRatio * masterInc;
        const auto subPeriod = [&] { return masterPeriod() * subPeriodRatio; };
        const double subOmega = (double) subRatio * masterOmega;

        if constexpr (withSync)
        {
            mainDc = mainDc - ((mainDc - stepDcTerm * inc) * dcRate + guard);
            masterDc = masterDc - ((masterDc - stepDcTerm * masterInc) * dcRate + guard);
        }
        else
        {
            mainDc = mainDc - ((mainDc - (stepDcTerm * inc + 0.031961f)) * dcRate + guard);
        }
        subDc = subDc - ((subDc - stepDcTerm * subInc) * dcRate + guard);

        if (lfo1Tracks)
            lfo1Increment = (frequency * p.lfo1Frequency * samplePeriodF + guard) * twoPiF;
        if (lfo2Tracks)
            lfo2Increment = (frequency * p.lfo2Frequency * samplePeriodF + guard) * twoPiF;

        // i: oscillators.
        float pulseSource;
        switch (p.vcoPulseModulationSource)
        {
            case 0: pulseSource = (lane (outLanes, lfo1SmoothedLane) + 1.0f) * 0.5f; break;
            case 1: pulseSource = (lane (outLanes, lfo2SmoothedLane) + 1.0f) * 0.5f; break;
            case 2: pulseSource = env1; break;
            default: pulseSource = env2; break;
        }
        float duty = 0.04f + 0.96f * (1.0f - (lane (vcoLanes, pulseModulationLane) + noteOffsets.vcoPulseModulation) * pulseSource)
                     - lane (vcoLanes, pulseWidthLane);
        duty = duty > 0.00001f ? (duty < 0.99999f ? duty : 0.99999f) : 0.00001f; // NaN goes to the narrow end
        const double w = (double) duty * pi;

        auto edge = [this] (int ring, double overshoot, float samplesPerCycle)
        {
            stepRings[ring].addEdge ((int32_t) (overshoot * (double) samplesPerCycle * positionScale));
        };

        float superSawSum = 0.0f;
        if (superSawOn)
        {
            for (int k = 0; k < 8; ++k)
            {
                const float incK = p.superSawRatios[k] * inc;
                float& phaseK = superSawPhases[k];
                phaseK += incK * twoPiF;
                if (phaseK > twoPiF)
                {
                    phaseK -= twoPiF;
                    stepRings[superSawRing0 + k].addEdge ((int32_t) (phaseK / incK * 162.97466f));
                    superSawRamps[k] -= 1.0f;
                }
                superSawRamps[k] += incK;
                const float c = stepRings[superSawRing0 + k].sweep (stepTable);
                superSawSum += p.superSawGains[k] * (superSawRamps[k] - 0.5f - mainDc + c);
            }
        }

        float sawChannel, pulseChannel;
        if constexpr (! withSync)
        {
            sawPhase += omega;
            squarePhase += omega;
            subPhase += subOmega;
            subEdgePhase += subOmega;
            subQuarterPhase += subOmega;

            if (w + squarePhase > twoPi)
            {
                squarePhase = sawPhase - twoPi;
                edge (pulseRing, w + squarePhase, period());
                squareRamp -= 1.0f;
            }
        }
        else
        {
            const double s0 = sawPhase, p0 = squarePhase, m0 = masterPhase;
            sawPhase += omega;
            squarePhase += omega;
            subPhase += subOmega;
            subEdgePhase += subOmega;
            subQuarterPhase += subOmega;
            masterPhase += masterOmega;
            masterSquarePhase += masterOmega;

            if (masterSquarePhase + w > twoPi)
            {
                masterSquarePhase -= twoPi;
                edge (masterPulseRing, w + masterSquarePhase, masterPeriod());
                masterSquareRamp -= 1.0f;
            }

            if (masterPhase > twoPi)
            {
                const double ratio = (double) masterFrequency / (double) frequency;
                auto isLate = [&] (double x, double x0)
                {
                    if (! (std::abs (x - masterPhase) > 1e-12))
                        return false;
                    return x < masterPhase || (x0 < m0 && (x - twoPi) * ratio < masterPhase - twoPi);
                };
                const bool lateSaw = isLate (sawPhase, s0);
                const bool latePulse = isLate (squarePhase + w, p0 + w);

                masterPhase -= twoPi;
                edge (masterSawRing, masterPhase, masterPeriod());
                masterRamp -= 1.0f;

                if (sawPhase > twoPi && ! lateSaw)
                {
                    sawPhase -= twoPi;
                    edge (sawRing, sawPhase, period());
                    sawRamp -= 1.0f;
                }
                if (squarePhase + w > twoPi && ! latePulse)
                {
                    squarePhase -= twoPi;
                    edge (pulseRing, squarePhase + w, period());
                    squareRamp -= 1.0f;
                }

                const double s = masterPhase * (double) frequency / (double) masterFrequency;
                const double jump = sawPhase - s;
                syncJump = (float) (jump / twoPi);
                sawRamp -= syncJump;
                syncSquareJump = squarePhase > jump ? syncJump : syncJump - 1.0f;
                squareRamp -= syncSquareJump;
                sawPhase = squarePhase = s;
            }

            if (w + squarePhase > twoPi)
            {
                squarePhase = sawPhase - twoPi;
                edge (pulseRing, w + squarePhase, period());
                squareRamp -= 1.0f;
            }
        }

        if (subEdgePhase + subEdgeOffset > twoPi)
        {
            subEdgePhase -= twoPi;
            edge (subEdgeRing, subEdgePhase + subEdgeOffset, subPeriod());
            subEdgeRamp -= 1.0f;
        }
        if (subQuarterPhase + 1.5 * pi > twoPi)
        {
            subQuarterPhase -= twoPi;
            edge (subQuarterRing, subQuarterPhase + 1.5 * pi, subPeriod());
            subQuarterRamp -= 1.0f;
        }
        if (subPhase > twoPi)
        {
            subPhase -= twoPi;
            subEdgePhase = subQuarterPhase = subPhase;
            edge (subRing, subPhase, subPeriod());
            subRamp -= 1.0f;
        }
        if (sawPhase > twoPi)
        {
            sawPhase -= twoPi;
            edge (sawRing, sawPhase, period());
            sawRamp -= 1.0f;
        }

        sawRamp += inc;
        squareRamp += inc;
        subRamp += subInc;
        subEdgeRamp += subInc;
        subQuarterRamp += subInc;

        const float cSaw = stepRings[sawRing].sweep (stepTable);
        const float cPulse = stepRings[pulseRing].sweep (stepTable);
        const float cSub = stepRings[subRing].sweep (stepTable);
        const float cEdge = stepRings[subEdgeRing].sweep (stepTable);
        const float cQuarter = stepRings[subQuarterRing].sweep (stepTable);

        if constexpr (! withSync)
        {
            const float saw = sawRamp - 0.5f - 0.9f * mainDc + cSaw;
            pulseChannel = saw - (squareRamp - 0.5f - mainDc + cPulse) - 0.5f;
            sawChannel = superSawOn ? (saw + superSawSum) * superSawNorm : saw;
        }
        else
        {
            masterRamp += masterInc;
            masterSquareRamp += masterInc;
            const float cMaster = stepRings[masterSawRing].sweep (stepTable);
            const float cMasterPulse = stepRings[masterPulseRing].sweep (stepTable);
            const float slaveSaw = sawRamp - 0.5f - mainDc + syncJump * cMaster + cSaw;
            const float slavePulse = slaveSaw - (squareRamp - mainDc + cPulse) - syncSquareJump * cMaster;
            const float masterSaw = masterRamp - 0.5f - masterDc + cMaster;
            const float masterPulse = masterSaw - (masterSquareRamp - 0.5f - masterDc + cMasterPulse);
            sawChannel = slaveSaw + (masterSaw - slaveSaw) * syncMix;
            pulseChannel = slavePulse + (masterPulse - slavePulse) * syncMix;
        }

        const float subA = subRamp - 0.5f - subDc + cSub;
        const float subB = subEdgeRamp - subDc + cEdge - (subWave == 4 ? 0.25f : 0.0f);
        float subChannel;
        switch (subWave)
        {
            case 1:
            case 3: subChannel = subA; break;
            case 4:
            {
                const float subQ = subQuarterRamp - subDc + 0.25f + cQuarter;
                subChannel = (0.2f * subQ - subA + 0.8f * subB) * 1.1648f + guard;
                break;
            }
            default: subChannel = subB - subA; break;
        }

        const float mix = sawChannel * sawLevel * (p.sawEnv ? env1 : 1.0f) + guard
                          + pulseChannel * squareLevel * (p.sqrEnv ? env1 : 1.0f) + guard
                          + subChannel * subLevel * (p.subEnv ? env1 : 1.0f) + guard
                          + noise * noiseLevel * (p.noiseEnv ? env1 : 1.0f) + guard;

        // j: filter.
        const float vcfEnv1Depth = lane (depthLanes, vcfEnv1Lane) + noteOffsets.vcfEnv1;
        const float vcfLfo1Depth = lane (depthLanes, vcfLfo1Lane) + noteOffsets.vcfLfo1;
        const float vcfEnv2Depth = lane (depthLanes, vcfEnv2Lane) + noteOffsets.vcfEnv2;
        const float vcfLfo2Depth = lane (depthLanes, vcfLfo2Lane) + noteOffsets.vcfLfo2;
        const float keyboardFollow = (base + keyboardRange) * p.vcfKeyboard - p.vcfKeyboardCentre + guard;
        const float cutoffPitch = (vcfLfo2Depth * lane (outLanes, lfo2SmoothedLane) + vcfLfo1Depth * lane (outLanes, lfo1SmoothedLane)) * 90.0f
                                  + vcfEnv2Depth * env2 + vcfEnv1Depth * env1 + t1 * wheelVcf + unisonCutoffOffset
                                  + noteOffsets.vcfFrequency + lane (tuningLanes, vcfFrequencyLane) + bendVcf + guard
                                  + keyboardFollow;

        const float resonanceLfo2 = resonanceLfo2Depth + noteOffsets.vcfResonanceLfo2;
        const float resonanceEnv2 = lane (vcoLanes, resonanceEnv2Lane) + noteOffsets.vcfResonanceEnv2;
        float k = (resonanceLfo2 * (lane (outLanes, lfo2SmoothedLane) + 1.0f) * 0.5f + resonanceEnv2 * env2 + noteOffsets.vcfResonance
                   + lane (tuningLanes, vcfResonanceLane) + 2e-20f)
                  * 4.0f;
        // Negative offsets must not drive k below 0: the tables and the gain law need 0..4.
        k = k > 0.0f ? (k < 4.0f ? k : 4.0f) : 0.0f;

        const float outputGain = sh101 ? 1.0f + k / (3.9338067f - 0.30918828f * k) : 1.0f;

        const float cutoffHz = pitchToHz (coarsePitch, finePitch, std::max (cutoffPitch, -36.0f) + 36.0f);
        const float fc = ((cutoffHz * 6.617095e-10f - 1.6163827e-5f) * cutoffHz + 0.99755466f) * cutoffHz + 0.37437332f;
        const float fl = std::min (fc, 106754.96f);
        const float g = cutoffCoefficient (cutoffCoarse, cutoffFine, fl * 0.01f + guard);
        const int32_t filterType = p.filterType;
        // The high-pass cascade and its roll-off serve only the band- and high-pass outputs.
        float hp = 0.0f, r137 = 5.0f;
        if (filterType != 0)
        {
            hp = cutoffCoefficient (cutoffCoarse, cutoffFine, std::min (fc * 0.01f + guard, 3900.0f));
            if (cutoffPitch > 137.0f)
                r137 = rollOff[tableIndex ((cutoffPitch - 137.0f) * 65.536f, EngineTables::curveSize - 1)];
        }
        const float oneMinusG = 1.0f - g;

        // The saturating input: v - tanh (fb) / 3 with fb = feedbackScale x feedbackSignal, read from
        // the soft-clip table at (fb + 5) x 3276.7. Beyond +-5 the table's end values hold, so the
        // ladder input stays continuous however hard the feedback drives it.
        auto ladderStep = [&] (float v, float feedbackScale)
        {
            const float position = feedback * (feedbackScale * 3276.7f) + (5.0f * 3276.7f + guard);
            const float u = v - softClip[tableIndex (position, EngineTables::curveSize - 1)];
            // s = in - (in - s) g + guard, arranged so only in (1 - g) waits for the previous stage.
            s1 = u * oneMinusG + (s1 * g + guard);
            s2 = s1 * oneMinusG + (s2 * g + guard);
            s3 = s2 * oneMinusG + (s3 * g + guard);
            s4State = s3 * oneMinusG + (s4State * g + guard);
            return s4State;
        };

        float y;
        if (normalQuality)
        {
            const float x = mix * filterInputGain * 0.5f + 0.016f;
            const float e = corrections.gain.lookup (gainCurve, fl);
            const float d = corrections.feedback.lookup (feedbackCurve, fl);
            float c;
            if (rateClass == 0)
            {
                if (fl < 18000.0f)
                    c = 1.0f;
                else
                {
                    const float a = (0.25f * k * 7.3333335f) / (0.25f * k * 6.3333335f + 1.0f);
                    if (fl < 22000.0f)
                        c = 1.0f - a * resonanceCurve[tableIndex ((fl - 18000.0f) * 8.192f, EngineTables::curveSize - 1)];
                    else
                        c = 1.0f - 0.74f * a;
                }
            }
            else
            {
                const float q = corrections.resonance.lookup (resonanceCurve, fl);
                const float m = rateClass == 3 ? 0.9261738f * k / (k + 0.20700735f) + 0.032193936f * k
                                               : k / (0.8126114f * k + 0.72848415f) + 0.0008278671f;
                c = 1.0f - m * (1.0f - q);
            }

            const float k3 = 3.88f * k;
            const float s4 = ladderStep (0.5f * x, d * k3);
            if (filterType == 1)
                y = highPassCascade (highPassIn, highPassOut, 4.0f * c * s4, hp) * r137 + guard;
            else if (filterType == 2)
                y = highPassCascade (highPassIn, highPassOut, (x - feedback * k3 * c * 0.666f - s4) * 1.7f, hp)
                        * (cutoffPitch > 137.0f ? r137 * 0.2f : 1.0f)
                    + guard;
            else
                y = 4.0f * c * s4 + guard;

            feedback = previousS4 + e * (s4 - previousS4);
            previousS4 = s4;
        }
        else
        {
            float tComp, q;
            const float amount = k < 0.792f ? resonanceAmountCurve[tableIndex (k * 41373.74f, EngineTables::curveSize - 1)] : 1.0f;
            if (cutoffPitch >= 152.0f)
            {
                tComp = 1.6402048f;
                q = 0.43435022f * amount;
            }
            else if (cutoffPitch > 133.62756f)
            {
                tComp = 1.0f / (cutoffPitch * 0.019156313f - 2.3020794f) + guard;
                q = resonancePitchCurve[tableIndex ((cutoffPitch - 133.0f) * 1724.6316f, EngineTables::curveSize - 1)] * amount;
            }
            else
            {
                tComp = 3.88f;
                q = 0.0f;
            }
            const float x = (1.0f - q) * filterInputGain * mix * 0.5f + 0.016f;
            const float x4 = 0.25f * x;
            const float kh = k * (tComp + guard) * 0.5f;

            float z = 0.0f;
            for (int j = 0; j < 4; ++j)
            {
                const float w1 = (j & 1) == 0 ? halfBandStage (halfBandState.stages[0], x4) : 0.0f;
                const float v = halfBandStage (halfBandState.stages[1], w1);
                const float s4 = ladderStep (v, kh);
                float yj;
                if (filterType == 1)
                    yj = highPassCascade (highPassIn, highPassOut, s4, hp);
                else if (filterType == 2)
                    yj = highPassCascade (highPassIn, highPassOut, (v - kh * feedback * 0.333f - s4) * 0.85f, hp);
                else
                    yj = s4;
                z = halfBandStage (halfBandState.stages[2], yj);
                feedback = s4 + previousS4;
                previousS4 = s4;
                if ((j & 1) == 1)
                    z = halfBandStage (halfBandState.stages[3], z);
            }
            y = filterType == 1 ? z * r137 + guard : z;
        }

        // k: output stage.
        const float o = y * outputGain * 2.0f * filterOutputGain - 0.056f;
        const float h = o - dcBlockIn + dcBlockOut * dcBlockPole + guard;
        dcBlockIn = o;
        dcBlockOut = h;
        const float s = vcaCurve[tableIndex (lane (outLanes, vcaLevelLane) * 32767.0f, EngineTables::curveSize - 1)] * h + guard;

        if (! held)
        {
            activityLevel = (activityDecay + guard) * activityLevel;
            if (s > activityLevel)
                activityLevel = s;
            if (activityLevel < 2e-5f)
                active = 0;
        }
        out[i] = s;
        nonFinite += s - s; // stays 0 unless s is NaN or infinite
    }

    storeSmoothedGroups();
    lfo1Smoothed = lane (outLanes, 0);
    lfo2Smoothed = lane (outLanes, 1);
    vcaLevel = lane (outLanes, 2);
    glidePitch = lane (outLanes, 3);

    ladder[0] = s1;
    ladder[1] = s2;
    ladder[2] = s3;
    ladder[3] = s4State;
    feedbackSignal = feedback;
    previousStage4 = previousS4;

    if (! (nonFinite == 0.0f))
        recoverFromNonFiniteOutput (out, n);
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
