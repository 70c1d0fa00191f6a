#pragma once

#include "dsp/EngineTables.h"
#include "engine/SynthVoice.h"
#include "dsp/EngineUnits.h"
#include "dsp/Smoothing.h"
#include "engine/MixKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

// The voice's constants and the pieces its lanes (VoiceControlLanes,
// VoiceFilterLanes) and its silent blocks share. Every step is forced inline:
// one left out of line would push the caller's state into memory every sample.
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

// Four glide lanes at once.
typedef float Float4 __attribute__ ((vector_size (16)));

inline Float4 load4 (const float* p)
{
    Float4 v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store4 (float* p, Float4 v) { std::memcpy (p, &v, sizeof (v)); }

// The voice's glides, for one float, four settings or a vector of voice lanes.
using Smoothing::glide;

// ---- settings: the layer's settings gliding toward their values ----

// Where each of a voice's gliding settings is heading, in the lane order of its
// groups (smoothedVco, smoothedVcfDepths, smoothedTuning, then bend, wheel and
// the sync offset): the one list that the silent voice and the lanes glide by.
struct SettingTargets
{
    float vco[4], depths[4], tuning[4], wheels[4];
};

inline SettingTargets settingTargets (const SynthVoice& v, const LayerVoiceParams& p)
{
    return { { p.vcoModulation, v.pulseWidth, p.vcoPulseModulation, p.vcfResonanceEnv2 },
             { p.vcfEnv1, p.vcfLfo1, p.vcfEnv2, p.vcfLfo2 },
             { p.vcfFrequency, p.vcfResonance, v.fineTune, p.vcoFrequency },
             { p.pitchBend, p.modulationWheel, p.vcoSyncOffset, 0.0f } };
}

struct SettingGlides
{
    // The third wheel lane is the sync offset, which only glides while sync is on.
    static constexpr int syncOffsetLane = 2;

    Float4 vco, depths, tuning, wheels;
    Float4 vcoTargets, depthTargets, tuningTargets, wheelTargets;
    float rate;

    SettingGlides (const SynthVoice& v, const LayerVoiceParams& p) : SettingGlides (v, settingTargets (v, p)) {}

    SettingGlides (const SynthVoice& v, const SettingTargets& t)
        : vco (load4 (v.smoothedVco)),
          depths (load4 (v.smoothedVcfDepths)),
          tuning (load4 (v.smoothedTuning)),
          wheels { v.smoothedBendWheel[0], v.smoothedBendWheel[1], v.smoothedSyncOffset, 0.0f },
          vcoTargets (load4 (t.vco)),
          depthTargets (load4 (t.depths)),
          tuningTargets (load4 (t.tuning)),
          wheelTargets (load4 (t.wheels)),
          rate (v.context.fastSmoothingF)
    {}

    VOICE_STEP void step()
    {
        vco = glide (vco, vcoTargets, rate);
        depths = glide (depths, depthTargets, rate);
        tuning = glide (tuning, tuningTargets, rate);
        wheels = glide (wheels, wheelTargets, rate);
    }

    // A silent voice only needs its glides where a playing one would find them:
    // once a step leaves every kept lane's bits unchanged, so would all later
    // steps. Most silent voices have settled, which one step here tells
    // (movesAtFirstStep); the others step in the vectors of the mixing kernels.
    // Whether a step moves any kept lane.
    template <bool withSync>
    bool movesAtFirstStep() const
    {
        typedef int32_t Int4 __attribute__ ((vector_size (16)));
        const Int4 keptWheelLanes = { -1, -1, withSync ? -1 : 0, 0 };
        SettingGlides next = *this;
        next.step();
        const Int4 changed = ((Int4) next.vco ^ (Int4) vco) | ((Int4) next.depths ^ (Int4) depths)
                             | ((Int4) next.tuning ^ (Int4) tuning) | (((Int4) next.wheels ^ (Int4) wheels) & keptWheelLanes);
        uint64_t halves[2];
        std::memcpy (halves, &changed, sizeof (halves));
        return (halves[0] | halves[1]) != 0;
    }

    // The groups side by side as the kernels take them, the sync offset and the
    // spare lane last: the spare lane never kept, the sync offset with sync.
    void putInto (MixKernels::GlideSet& set, bool withSync) const
    {
        const Float4 groups[8] = { vco, depths, tuning, wheels, vcoTargets, depthTargets, tuningTargets, wheelTargets };
        std::memcpy (set.values, groups, sizeof (set.values));
        std::memcpy (set.targets, groups + 4, sizeof (set.targets));
        set.rate = rate;
        set.kept = withSync ? 15 : 14;
    }

    template <bool withSync>
    static void storeSet (const MixKernels::GlideSet& set, SynthVoice& v)
    {
        std::memcpy (v.smoothedVco, set.values, sizeof (v.smoothedVco));
        std::memcpy (v.smoothedVcfDepths, set.values + 4, sizeof (v.smoothedVcfDepths));
        std::memcpy (v.smoothedTuning, set.values + 8, sizeof (v.smoothedTuning));
        v.smoothedBendWheel[0] = set.values[12];
        v.smoothedBendWheel[1] = set.values[13];
        if constexpr (withSync)
            v.smoothedSyncOffset = set.values[12 + syncOffsetLane];
    }

    // A lone voice whose glides move settles them as a set of one. Out of line,
    // and given a copy: the voice's own glides then stay in registers on the
    // common path.
    template <bool withSync>
    static __attribute__ ((noinline)) void settleAlone (SettingGlides g, SynthVoice& v, int n)
    {
        MixKernels::GlideSet set;
        g.putInto (set, withSync);
        mixKernels().settleGlideSets (&set, 1, n);
        storeSet<withSync> (set, v);
    }
};

// ---- LFOs: their random values, drawn at each wrap ----
struct Lfos
{
    static VOICE_STEP float nextRandom (AudioRandom& state) { return (float) state.next() * 4.656613e-10f + guard; }
};

// ---- envelopes: the attacks that requests and LFO cycles start ----

// A voice's field, or one lane's element of a vector of voice lanes, so that a
// voice alone and its lanes write the same steps.
template <typename Field, typename Value>
VOICE_STEP void setLane (Field& field, int lane, Value value)
{
    if constexpr (std::is_arithmetic_v<Field>)
        field = value;
    else
        field[lane] = value;
}

template <typename Field>
VOICE_STEP auto laneValue (const Field& field, int lane)
{
    if constexpr (std::is_arithmetic_v<Field>)
        return field;
    else
        return field[lane];
}

// Starts the attacks of ENV1 and ENV2 where start1 and start2 hold. Envelopes: a
// voice, or anything with its envelope fields (in lanes: those of `lane`).
template <typename Envelopes>
VOICE_STEP void startAttacks (Envelopes&& e, bool start1, bool start2, int lane = 0)
{
    if (start1)
    {
        setLane (e.env1Stage, lane, SynthVoice::stageAttack);
        setLane (e.env1Target, lane, 2.0f);
        setLane (e.env1Rate, lane, laneValue (e.env1AttackRate, lane));
    }
    if (start2)
    {
        setLane (e.env2Stage, lane, SynthVoice::stageAttack);
        setLane (e.env2Target, lane, 2.0f);
        setLane (e.env2Rate, lane, laneValue (e.env2AttackRate, lane));
    }
}

// An LFO's cycle (lfoCode 2 for LFO1, 3 for LFO2, as the trigger sources count
// them) restarts the attacks of the envelopes it triggers, except in a released
// voice still sounding: that one is left to its release. held and sounding: the
// voice's flags, or the lanes' masks.
template <typename Flags>
VOICE_STEP bool leftToRelease (const Flags& held, const Flags& sounding, int lane = 0)
{
    return laneValue (held, lane) == 0 && laneValue (sounding, lane) != 0;
}

// The restart of a voice alone; its lanes take the same two steps (startFromLfo).
template <typename Envelopes>
VOICE_STEP void startAttacksFromLfo (Envelopes&& e, const LayerVoiceParams& p, int32_t lfoCode, uint8_t held, uint8_t sounding)
{
    if (leftToRelease (held, sounding))
        return;
    startAttacks (e, p.env1TriggerSource == lfoCode, p.env2TriggerSource == lfoCode);
}

// ---- filter: the ladder's rate corrections (its stages are VoiceFilterLanes) ----

// Normal-quality corrections: low value up to f0, table from f0, high value from f1.
struct CorrectionRange
{
    float low, f0, slope, f1, high;
};

struct RateCorrections
{
    CorrectionRange gain, feedback, resonance;
};

// The rate each class's corrections were made for.
inline constexpr double classRates[5] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };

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
