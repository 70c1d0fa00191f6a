#pragma once

#include "dsp/EngineTables.h"
#include "engine/SynthVoice.h"
#include "dsp/EngineUnits.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The per-sample stages of a voice. Each stage copies its state out of the
// voice at the start of a block (so it lives in registers), steps once per
// sample and writes the state back at the end; the voice runs them in order.
// Every step is forced inline: a step left out of line would push the stage's
// state out of registers into memory on every sample.
#define VOICE_STEP inline __attribute__ ((always_inline))

namespace VoiceStages
{
using EngineUnits::guard;
using EngineUnits::pi;
using EngineUnits::twoPi;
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

// ---- a-c: the layer's settings gliding toward their values ----
struct SettingGlides
{
    // The third wheel lane is the sync offset, which only glides while sync is on.
    static constexpr int syncOffsetLane = 2;

    Float4 vco, depths, tuning, wheels;
    Float4 vcoTargets, depthTargets, tuningTargets, wheelTargets;
    float rate;

    SettingGlides (const SynthVoice& v, const LayerVoiceParams& p)
        : vco (load4 (v.smoothedVco)),
          depths (load4 (v.smoothedVcfDepths)),
          tuning (load4 (v.smoothedTuning)),
          wheels { v.smoothedBendWheel[0], v.smoothedBendWheel[1], v.smoothedSyncOffset, 0.0f },
          vcoTargets { p.vcoModulation, v.pulseWidth, p.vcoPulseModulation, p.vcfResonanceEnv2 },
          depthTargets { p.vcfEnv1, p.vcfLfo1, p.vcfEnv2, p.vcfLfo2 },
          tuningTargets { p.vcfFrequency, p.vcfResonance, v.fineTune, p.vcoFrequency },
          wheelTargets { p.pitchBend, p.modulationWheel, p.vcoSyncOffset, 0.0f },
          rate (v.context.fastSmoothingF)
    {
    }

    VOICE_STEP void step()
    {
        vco = glide4 (vco, vcoTargets, rate);
        depths = glide4 (depths, depthTargets, rate);
        tuning = glide4 (tuning, tuningTargets, rate);
        wheels = glide4 (wheels, wheelTargets, rate);
    }

    // A silent voice only needs its glides where a playing one would find them:
    // once a step leaves every kept lane unchanged, so would all later steps.
    template <bool withSync>
    void settle (int n)
    {
        const Float4 keptWheelLanes = { 1.0f, 1.0f, withSync ? 1.0f : 0.0f, 0.0f };
        for (int i = 0; i < n; ++i)
        {
            const Float4 before[4] = { vco, depths, tuning, wheels * keptWheelLanes };
            step();
            const Float4 after[4] = { vco, depths, tuning, wheels * keptWheelLanes };
            if (std::memcmp (before, after, sizeof (before)) == 0)
                break;
        }
    }

    template <bool withSync>
    void store (SynthVoice& v) const
    {
        store4 (v.smoothedVco, vco);
        store4 (v.smoothedVcfDepths, depths);
        store4 (v.smoothedTuning, tuning);
        v.smoothedBendWheel[0] = wheels[0];
        v.smoothedBendWheel[1] = wheels[1];
        if constexpr (withSync)
            v.smoothedSyncOffset = wheels[syncOffsetLane];
    }
};

// ---- c, f: the two LFOs ----
struct Lfos
{
    float phase1, phase2, increment1, increment2;
    float random1, random2, output1, output2;

    explicit Lfos (const SynthVoice& v)
        : phase1 (v.lfo1Phase), phase2 (v.lfo2Phase), increment1 (v.lfo1Increment), increment2 (v.lfo2Increment),
          random1 (v.lfo1RandomValue), random2 (v.lfo2RandomValue), output1 (v.lfo1Output), output2 (v.lfo2Output)
    {
    }

    void store (SynthVoice& v) const
    {
        v.lfo1Phase = phase1;
        v.lfo2Phase = phase2;
        v.lfo1Increment = increment1;
        v.lfo2Increment = increment2;
        v.lfo1RandomValue = random1;
        v.lfo2RandomValue = random2;
        v.lfo1Output = output1;
        v.lfo2Output = output2;
    }

    static VOICE_STEP float nextRandom (AudioRandom& state) { return (float) state.next() * 4.656613e-10f + guard; }

    // True when the phase wrapped: the caller draws the new random value and
    // starts the envelopes this LFO triggers.
    static VOICE_STEP bool advance (float& phase, float increment)
    {
        phase += increment;
        if (phase > twoPiF)
        {
            phase -= twoPiF;
            return true;
        }
        return false;
    }

    static VOICE_STEP float waveform (int32_t shape, float phase, float randomValue, float noise, float previous)
    {
        switch (shape)
        {
            case 0: return triangle (phase);
            case 1: return phase >= piF ? -1.0f : 1.0f;
            case 2: return phase * 0.31830987f - 1.0f + guard;
            case 3: return (twoPiF - phase) * 0.31830987f - 1.0f + guard;
            case 4: return randomValue;
            case 5: return noise;
            default: return previous;
        }
    }

    static VOICE_STEP float triangle (float phase)
    {
        return phase >= piF ? (4.712389f - phase) * 0.63661975f + guard : (phase - 1.5707964f) * 0.63661975f + guard;
    }

    VOICE_STEP void updateOutputs (const LayerVoiceParams& p, float noise)
    {
        output1 = waveform (p.lfo1Waveform, phase1, random1, noise, output1);
        output2 = waveform (p.lfo2Waveform, phase2, random2, noise, output2);
    }
};

// ---- d: gate, the two envelopes and the resonance LFO2 depth ----
struct Envelopes
{
    float gate, env1, env2, resonanceLfo2;
    float gateTarget, env1Target, env2Target, resonanceLfo2Target;
    float gateRate, env1Rate, env2Rate, fastRate;
    int32_t env1Stage, env2Stage;
    float env1Sustain, env2Sustain, env1Decay, env2Decay, env1Attack, env2Attack;

    Envelopes (const SynthVoice& v, const LayerVoiceParams& p)
        : gate (v.gateLevel), env1 (v.env1Level), env2 (v.env2Level), resonanceLfo2 (v.resonanceLfo2Depth),
          gateTarget (v.gateTarget), env1Target (v.env1Target), env2Target (v.env2Target),
          resonanceLfo2Target (p.vcfResonanceLfo2),
          gateRate (v.gateRate), env1Rate (v.env1Rate), env2Rate (v.env2Rate), fastRate (v.context.fastSmoothingF),
          env1Stage (v.env1Stage), env2Stage (v.env2Stage),
          env1Sustain (v.env1SustainLevel), env2Sustain (v.env2SustainLevel),
          env1Decay (v.env1DecayRate), env2Decay (v.env2DecayRate),
          env1Attack (v.env1AttackRate), env2Attack (v.env2AttackRate)
    {
    }

    void store (SynthVoice& v) const
    {
        v.gateLevel = gate;
        v.env1Level = env1;
        v.env2Level = env2;
        v.resonanceLfo2Depth = resonanceLfo2;
        v.env1Target = env1Target;
        v.env2Target = env2Target;
        v.env1Rate = env1Rate;
        v.env2Rate = env2Rate;
        v.env1Stage = env1Stage;
        v.env2Stage = env2Stage;
    }

    // An LFO cycle restarts the attack of every envelope it triggers (code 2
    // for LFO1, 3 for LFO2), except in a released voice, which is left to its release.
    VOICE_STEP void startFromLfo (const LayerVoiceParams& p, int32_t lfoCode, uint8_t active, uint8_t held)
    {
        if (active != 0 && held == 0)
            return;
        if (p.env1TriggerSource == lfoCode)
        {
            env1Stage = SynthVoice::stageAttack;
            env1Target = 2.0f;
            env1Rate = env1Attack;
        }
        if (p.env2TriggerSource == lfoCode)
        {
            env2Stage = SynthVoice::stageAttack;
            env2Target = 2.0f;
            env2Rate = env2Attack;
        }
    }

    VOICE_STEP void step()
    {
        gate = glide (gate, gateTarget, gateRate);
        env1 = glide (env1, env1Target, env1Rate);
        env2 = glide (env2, env2Target, env2Rate);
        resonanceLfo2 = glide (resonanceLfo2, resonanceLfo2Target, fastRate);
        if (env1Stage == SynthVoice::stageAttack && env1 >= 1.0f)
        {
            env1Stage = SynthVoice::stageDecay;
            env1 = 1.0f;
            env1Target = env1Sustain;
            env1Rate = env1Decay;
        }
        if (env2Stage == SynthVoice::stageAttack && env2 >= 1.0f)
        {
            env2Stage = SynthVoice::stageDecay;
            env2 = 1.0f;
            env2Target = env2Sustain;
            env2Rate = env2Decay;
        }
    }
};

// ---- e: white noise, optionally coloured pink or brown ----
struct Noise
{
    AudioRandom random;
    float pink[4]; // stage 1 input, output; stage 2 input, output
    float brown[4]; // low 1, low 2, high 1, high 2
    float pinkGain, pinkPole, brownPoleLow, brownPoleHigh;

    explicit Noise (const SynthVoice& v)
        : random (v.noiseState), pinkGain (v.pinkGain), pinkPole (v.pinkPole),
          brownPoleLow (v.brownPoleLow), brownPoleHigh (v.brownPoleHigh)
    {
        std::memcpy (pink, v.pinkState, sizeof (pink));
        std::memcpy (brown, v.brownState, sizeof (brown));
    }

    void store (SynthVoice& v) const
    {
        v.noiseState = random;
        std::memcpy (v.pinkState, pink, sizeof (pink));
        std::memcpy (v.brownState, brown, sizeof (brown));
    }

    VOICE_STEP float step (int32_t type)
    {
        float noise = (float) random.next() * 9.313226e-10f;
        if (type == 1)
        {
            const float y1 = (noise - pink[0]) * pinkGain + guard + pinkPole * pink[1] + guard;
            pink[0] = noise;
            pink[1] = y1;
            const float y2 = (y1 - pink[2]) * pinkGain + guard + pinkPole * pink[3] + guard;
            pink[2] = y1;
            pink[3] = y2;
            noise = y2;
        }
        else if (type == 2)
        {
            float& l1 = brown[0];
            float& l2 = brown[1];
            float& h1 = brown[2];
            float& h2 = brown[3];
            l1 = noise - (noise - l1) * brownPoleLow + guard;
            l2 = l1 - (l1 - l2) * brownPoleLow + guard;
            h1 = noise - (noise - h1) * brownPoleHigh + guard;
            h2 = h1 - (h1 - h2) * brownPoleHigh + guard;
            noise = (h2 * 0.244000018f + l2) * 4.0f;
        }
        return noise;
    }
};

// ---- g: LFO outputs, VCA level and portamento, gliding together ----
struct OutputGlides
{
    static constexpr int lfo1Lane = 0, lfo2Lane = 1, vcaLane = 2, pitchLane = 3;

    Float4 lanes;
    Float4 rates;

    explicit OutputGlides (const SynthVoice& v)
        : lanes { v.lfo1Smoothed, v.lfo2Smoothed, v.vcaLevel, v.glidePitch },
          rates { v.modulationRate, v.modulationRate, v.modulationRate, v.portamentoCoefficient }
    {
    }

    void store (SynthVoice& v) const
    {
        v.lfo1Smoothed = lanes[lfo1Lane];
        v.lfo2Smoothed = lanes[lfo2Lane];
        v.vcaLevel = lanes[vcaLane];
        v.glidePitch = lanes[pitchLane];
    }

    VOICE_STEP void step (float lfo1, float lfo2, float vca, float pitch) { lanes = glide4 (lanes, Float4 { lfo1, lfo2, vca, pitch }, rates); }

    float lfo1() const { return lanes[lfo1Lane]; }
    float lfo2() const { return lanes[lfo2Lane]; }
    float vca() const { return lanes[vcaLane]; }
    float pitch() const { return lanes[pitchLane]; }
};

// ---- i: the band-limited oscillators ----
// The saw/pulse pair (or the synced master and slave), the sub oscillator and
// the super saw, each edge handing its overshoot to its step-correction ring.
struct Oscillators
{
    double sawPhase, squarePhase, subPhase, subEdgePhase, subQuarterPhase, masterPhase, masterSquarePhase;
    double subEdgeOffset;
    float sawRamp, squareRamp, subRamp, subEdgeRamp, subQuarterRamp, masterRamp, masterSquareRamp;
    float syncJump, syncSquareJump;
    float mainDc, subDc, masterDc, dcRate, stepDcTerm;
    float subRatio, subPeriodRatio;
    int32_t subWave;
    StepCorrectionRing* rings;
    float* superSawPhases;
    float* superSawRamps;
    const float* stepTable;

    explicit Oscillators (SynthVoice& v)
        : sawPhase (v.sawPhase), squarePhase (v.squarePhase), subPhase (v.subPhase), subEdgePhase (v.subEdgePhase),
          subQuarterPhase (v.subQuarterPhase), masterPhase (v.masterPhase), masterSquarePhase (v.masterSquarePhase),
          subEdgeOffset (v.subEdgeOffset),
          sawRamp (v.sawRamp), squareRamp (v.squareRamp), subRamp (v.subRamp), subEdgeRamp (v.subEdgeRamp),
          subQuarterRamp (v.subQuarterRamp), masterRamp (v.masterRamp), masterSquareRamp (v.masterSquareRamp),
          syncJump (v.syncJump), syncSquareJump (v.syncSquareJump),
          mainDc (v.mainDc), subDc (v.subDc), masterDc (v.masterDc), dcRate (v.dcRate), stepDcTerm (v.stepDcTerm),
          subRatio (v.subRatio), subPeriodRatio (v.subPeriodRatio), subWave (v.subWave),
          rings (v.stepRings), superSawPhases (v.superSawPhases), superSawRamps (v.superSawRamps),
          stepTable (v.stepTable)
    {
    }

    void store (SynthVoice& v) const
    {
        v.sawPhase = sawPhase;
        v.squarePhase = squarePhase;
        v.subPhase = subPhase;
        v.subEdgePhase = subEdgePhase;
        v.subQuarterPhase = subQuarterPhase;
        v.masterPhase = masterPhase;
        v.masterSquarePhase = masterSquarePhase;
        v.sawRamp = sawRamp;
        v.squareRamp = squareRamp;
        v.subRamp = subRamp;
        v.subEdgeRamp = subEdgeRamp;
        v.subQuarterRamp = subQuarterRamp;
        v.masterRamp = masterRamp;
        v.masterSquareRamp = masterSquareRamp;
        v.syncJump = syncJump;
        v.syncSquareJump = syncSquareJump;
        v.mainDc = mainDc;
        v.subDc = subDc;
        v.masterDc = masterDc;
    }

    VOICE_STEP void edge (int ring, double overshoot, float samplesPerCycle)
    {
        rings[ring].addEdge ((int32_t) (overshoot * (double) samplesPerCycle * positionScale));
    }

    // The step residual's running mean, removed from each ramp.
    template <bool withSync>
    VOICE_STEP void stepDc (float inc, float masterInc, float subInc)
    {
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
    }

    VOICE_STEP float superSaw (const LayerVoiceParams& p, float inc)
    {
        float sum = 0.0f;
        for (int k = 0; k < 8; ++k)
        {
            const float incK = p.superSawRatios[k] * inc;
            float& phaseK = superSawPhases[k];
            phaseK += incK * twoPiF;
            if (phaseK > twoPiF)
            {
                phaseK -= twoPiF;
                rings[SynthVoice::superSawRing0 + k].addEdge ((int32_t) (phaseK / incK * 162.97466f));
                superSawRamps[k] -= 1.0f;
            }
            superSawRamps[k] += incK;
            const float c = rings[SynthVoice::superSawRing0 + k].sweep (stepTable);
            sum += p.superSawGains[k] * (superSawRamps[k] - 0.5f - mainDc + c);
        }
        return sum;
    }

    struct Pitch
    {
        float frequency, inc, masterFrequency, masterInc, subInc, sampleRate;
        double omega, masterOmega, subOmega, w;

        float period() const { return sampleRate / frequency; }
        float masterPeriod() const { return sampleRate / masterFrequency; }
    };

    // Moves the phases by one sample and returns the saw and pulse channels.
    template <bool withSync>
    VOICE_STEP void step (const Pitch& f, float syncMix, bool superSawOn, float superSawSum, float superSawNorm,
               float& sawChannel, float& pulseChannel)
    {
        const double w = f.w;
        const auto subPeriod = [&] { return f.masterPeriod() * subPeriodRatio; };
        if constexpr (! withSync)
        {
            sawPhase += f.omega;
            squarePhase += f.omega;
            subPhase += f.subOmega;
            subEdgePhase += f.subOmega;
            subQuarterPhase += f.subOmega;

            if (w + squarePhase > twoPi)
            {
                squarePhase = sawPhase - twoPi;
                edge (SynthVoice::pulseRing, w + squarePhase, f.period());
                squareRamp -= 1.0f;
            }
        }
        else
        {
            const double s0 = sawPhase, p0 = squarePhase, m0 = masterPhase;
            sawPhase += f.omega;
            squarePhase += f.omega;
            subPhase += f.subOmega;
            subEdgePhase += f.subOmega;
            subQuarterPhase += f.subOmega;
            masterPhase += f.masterOmega;
            masterSquarePhase += f.masterOmega;

            if (masterSquarePhase + w > twoPi)
            {
                masterSquarePhase -= twoPi;
                edge (SynthVoice::masterPulseRing, w + masterSquarePhase, f.masterPeriod());
                masterSquareRamp -= 1.0f;
            }

            if (masterPhase > twoPi)
            {
                const double ratio = (double) f.masterFrequency / (double) f.frequency;
                auto isLate = [&] (double x, double x0)
                {
                    if (! (std::abs (x - masterPhase) > 1e-12))
                        return false;
                    return x < masterPhase || (x0 < m0 && (x - twoPi) * ratio < masterPhase - twoPi);
                };
                const bool lateSaw = isLate (sawPhase, s0);
                const bool latePulse = isLate (squarePhase + w, p0 + w);

                masterPhase -= twoPi;
                edge (SynthVoice::masterSawRing, masterPhase, f.masterPeriod());
                masterRamp -= 1.0f;

                if (sawPhase > twoPi && ! lateSaw)
                {
                    sawPhase -= twoPi;
                    edge (SynthVoice::sawRing, sawPhase, f.period());
                    sawRamp -= 1.0f;
                }
                if (squarePhase + w > twoPi && ! latePulse)
                {
                    squarePhase -= twoPi;
                    edge (SynthVoice::pulseRing, squarePhase + w, f.period());
                    squareRamp -= 1.0f;
                }

                const double s = masterPhase * (double) f.frequency / (double) f.masterFrequency;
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
                edge (SynthVoice::pulseRing, w + squarePhase, f.period());
                squareRamp -= 1.0f;
            }
        }

        if (subEdgePhase + subEdgeOffset > twoPi)
        {
            subEdgePhase -= twoPi;
            edge (SynthVoice::subEdgeRing, subEdgePhase + subEdgeOffset, subPeriod());
            subEdgeRamp -= 1.0f;
        }
        if (subQuarterPhase + 1.5 * pi > twoPi)
        {
            subQuarterPhase -= twoPi;
            edge (SynthVoice::subQuarterRing, subQuarterPhase + 1.5 * pi, subPeriod());
            subQuarterRamp -= 1.0f;
        }
        if (subPhase > twoPi)
        {
            subPhase -= twoPi;
            subEdgePhase = subQuarterPhase = subPhase;
            edge (SynthVoice::subRing, subPhase, subPeriod());
            subRamp -= 1.0f;
        }
        if (sawPhase > twoPi)
        {
            sawPhase -= twoPi;
            edge (SynthVoice::sawRing, sawPhase, f.period());
            sawRamp -= 1.0f;
        }

        sawRamp += f.inc;
        squareRamp += f.inc;
        subRamp += f.subInc;
        subEdgeRamp += f.subInc;
        subQuarterRamp += f.subInc;

        const float cSaw = rings[SynthVoice::sawRing].sweep (stepTable);
        const float cPulse = rings[SynthVoice::pulseRing].sweep (stepTable);
        cSub = rings[SynthVoice::subRing].sweep (stepTable);
        cEdge = rings[SynthVoice::subEdgeRing].sweep (stepTable);
        cQuarter = rings[SynthVoice::subQuarterRing].sweep (stepTable);

        if constexpr (! withSync)
        {
            const float saw = sawRamp - 0.5f - 0.9f * mainDc + cSaw;
            pulseChannel = saw - (squareRamp - 0.5f - mainDc + cPulse) - 0.5f;
            sawChannel = superSawOn ? (saw + superSawSum) * superSawNorm : saw;
        }
        else
        {
            masterRamp += f.masterInc;
            masterSquareRamp += f.masterInc;
            const float cMaster = rings[SynthVoice::masterSawRing].sweep (stepTable);
            const float cMasterPulse = rings[SynthVoice::masterPulseRing].sweep (stepTable);
            const float slaveSaw = sawRamp - 0.5f - mainDc + syncJump * cMaster + cSaw;
            const float slavePulse = slaveSaw - (squareRamp - mainDc + cPulse) - syncSquareJump * cMaster;
            const float masterSaw = masterRamp - 0.5f - masterDc + cMaster;
            const float masterPulse = masterSaw - (masterSquareRamp - 0.5f - masterDc + cMasterPulse);
            sawChannel = slaveSaw + (masterSaw - slaveSaw) * syncMix;
            pulseChannel = slavePulse + (masterPulse - slavePulse) * syncMix;
        }
    }

    // The sub channel from this sample's ramps and corrections.
    VOICE_STEP float sub() const
    {
        const float subA = subRamp - 0.5f - subDc + cSub;
        const float subB = subEdgeRamp - subDc + cEdge - (subWave == 4 ? 0.25f : 0.0f);
        switch (subWave)
        {
            case 1:
            case 3: return subA;
            case 4:
            {
                const float subQ = subQuarterRamp - subDc + 0.25f + cQuarter;
                return (0.2f * subQ - subA + 0.8f * subB) * 1.1648f + guard;
            }
            default: return subB - subA;
        }
    }

    float cSub = 0.0f, cEdge = 0.0f, cQuarter = 0.0f;
};

// ---- j: the ladder filter (its stages are VoiceFilterLanes, one lane for a voice alone) ----

// Normal-quality corrections: low value up to f0, table from f0, high value from f1.
struct CorrectionRange
{
    float low, f0, slope, f1, high;
};

struct RateCorrections
{
    CorrectionRange gain, feedback, resonance;
};

inline constexpr RateCorrections rateCorrections[5] = {
    { { 0.117214f, 125.0f, 1.4979657f, 22000.0f, 1.0f },
      { 1.00034f, 250.0f, 1.5065747f, 22000.0f, 0.06648f },
      { 1.0f, 18000.0f, 8.192f, 22000.0f, 0.74f } }, // resonance of 44.1 kHz: a law of its own, in the filter's prepare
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

} // namespace VoiceStages
