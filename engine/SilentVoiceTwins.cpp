#include "engine/SilentVoiceTwins.h"

#include "engine/SynthVoice.h"

#include <bit>
#include <cstring>

namespace
{
template <typename T>
bool sameBits (const T& a, const T& b) noexcept
{
    return std::memcmp (&a, &b, sizeof (T)) == 0;
}

// The parts of a voice that a silent step may change, each gathered so that a
// leader's step can tell which of them it moved.
struct Envelopes
{
    int32_t stages[2];
    float targets[2], rates[2];

    explicit Envelopes (const SynthVoice& v)
        : stages { v.env1Stage, v.env2Stage }, targets { v.env1Target, v.env2Target }, rates { v.env1Rate, v.env2Rate }
    {}
    void storeIn (SynthVoice& v) const noexcept
    {
        v.env1Stage = stages[0];
        v.env2Stage = stages[1];
        v.env1Target = targets[0];
        v.env2Target = targets[1];
        v.env1Rate = rates[0];
        v.env2Rate = rates[1];
    }
};

struct LfoRandom
{
    AudioRandom states[2];
    float values[2];

    explicit LfoRandom (const SynthVoice& v)
        : states { v.lfo1RandomState, v.lfo2RandomState }, values { v.lfo1RandomValue, v.lfo2RandomValue }
    {}
    void storeIn (SynthVoice& v) const noexcept
    {
        v.lfo1RandomState = states[0];
        v.lfo2RandomState = states[1];
        v.lfo1RandomValue = values[0];
        v.lfo2RandomValue = values[1];
    }
};

struct Settings
{
    float vco[4], depths[4], tuning[4], bendWheel[2], syncOffset;

    explicit Settings (const SynthVoice& v)
    {
        std::memcpy (vco, v.smoothedVco, sizeof (vco));
        std::memcpy (depths, v.smoothedVcfDepths, sizeof (depths));
        std::memcpy (tuning, v.smoothedTuning, sizeof (tuning));
        std::memcpy (bendWheel, v.smoothedBendWheel, sizeof (bendWheel));
        syncOffset = v.smoothedSyncOffset;
    }
    void storeIn (SynthVoice& v) const noexcept
    {
        std::memcpy (v.smoothedVco, vco, sizeof (vco));
        std::memcpy (v.smoothedVcfDepths, depths, sizeof (depths));
        std::memcpy (v.smoothedTuning, tuning, sizeof (tuning));
        std::memcpy (v.smoothedBendWheel, bendWheel, sizeof (bendWheel));
        v.smoothedSyncOffset = syncOffset;
    }
};

// Two silent voices take the same steps when every field a silent step reads
// or writes is alike; their note offsets too, from which the layer's setters
// work out the per-voice values they push later.
bool stepAlike (const SynthVoice& a, const SynthVoice& b) noexcept
{
    const auto alike = [&] (auto SynthVoice::*field) { return sameBits (a.*field, b.*field); };
    return a.active == 0 && b.active == 0 && ! a.hasPendingRequests() && ! b.hasPendingRequests()
           && alike (&SynthVoice::lfo1Phase) && alike (&SynthVoice::lfo2Phase) && alike (&SynthVoice::lfo1Increment)
           && alike (&SynthVoice::lfo2Increment) && alike (&SynthVoice::env1AttackRate) && alike (&SynthVoice::env1DecayRate)
           && alike (&SynthVoice::env1SustainLevel) && alike (&SynthVoice::env1ReleaseRate) && alike (&SynthVoice::env2AttackRate)
           && alike (&SynthVoice::env2DecayRate) && alike (&SynthVoice::env2SustainLevel) && alike (&SynthVoice::env2ReleaseRate)
           && alike (&SynthVoice::pulseWidth) && alike (&SynthVoice::fineTune) && alike (&SynthVoice::noteOffsets)
           && sameBits (a.context.fastSmoothingF, b.context.fastSmoothingF) && sameBits (Envelopes (a), Envelopes (b))
           && sameBits (LfoRandom (a), LfoRandom (b)) && sameBits (Settings (a), Settings (b));
}
} // namespace

void SilentVoiceTwins::find (Voices& voices, uint32_t inUse, uint32_t resets)
{
    foundAt = resets;
    members = 0;
    const SynthVoice* first = nullptr;
    for (uint32_t rest = inUse; rest != 0; rest &= rest - 1)
    {
        const int i = std::countr_zero (rest);
        const auto& v = *voices[(size_t) i];
        if (first == nullptr && v.active == 0 && ! v.hasPendingRequests())
            first = &v;
        if (first != nullptr && stepAlike (*first, v))
            members |= 1u << i;
    }
}

uint32_t SilentVoiceTwins::renderAlike (Voices& voices, uint32_t inUse, int n, bool sync)
{
    // Only voices in use step; one that was started or asked for anything has
    // a step of its own to take and stays apart, now and until the next reset.
    const auto apart = [] (const SynthVoice& v) { return v.active != 0 || v.hasPendingRequests(); };
    uint32_t alike = members & inUse;
    while (alike != 0 && apart (*voices[(size_t) std::countr_zero (alike)]))
        alike &= alike - 1;
    if ((alike & (alike - 1)) == 0)
    {
        members = 0;
        return 0;
    }

    auto& leader = *voices[(size_t) std::countr_zero (alike)];
    const Envelopes envelopesBefore (leader);
    const LfoRandom randomBefore (leader);
    const Settings settingsBefore (leader);
    leader.stepSilent (n, sync);

    // What the leader's step left as it was, its followers already hold.
    const Envelopes envelopes (leader);
    const LfoRandom random (leader);
    const Settings settings (leader);
    const bool envelopesMoved = ! sameBits (envelopesBefore, envelopes);
    const bool randomMoved = ! sameBits (randomBefore, random);
    const bool settingsMoved = ! sameBits (settingsBefore, settings);
    for (uint32_t rest = alike & (alike - 1); rest != 0; rest &= rest - 1)
    {
        auto& v = *voices[(size_t) std::countr_zero (rest)];
        if (apart (v))
        {
            alike &= ~(rest & (0u - rest));
            continue;
        }
        v.lfo1Phase = leader.lfo1Phase;
        v.lfo2Phase = leader.lfo2Phase;
        if (envelopesMoved)
            envelopes.storeIn (v);
        if (randomMoved)
            random.storeIn (v);
        if (settingsMoved)
            settings.storeIn (v);
    }
    // The leader has stepped whether or not any follower is left.
    members = (alike & (alike - 1)) != 0 ? alike : 0;
    return alike;
}
