#include "engine/VoiceParameterLaw.h"

#include "dsp/EngineTables.h"
#include "dsp/EngineUnits.h"
#include "engine/LawRows.h"
#include "engine/LayerVoiceParams.h"
#include "parameters/ParameterIds.h"

#include <algorithm>
#include <array>

namespace
{
// Ranges shared by a parameter's plain law and its per-note offset.
constexpr float syncOffsetRange = 48.0f; // semitones
constexpr float pulseModulationRange = 0.936745f;
constexpr float vcfFrequencyRange = 130.549f; // key units
constexpr double vcfEnvelopeRange = 88.6855; // semitones
static_assert ((float) vcfEnvelopeRange == 88.6855f, "the offset scale is the envelope range in single precision");

// Level factors: the pulse width stops short of a silent full width, and the
// square, sub and noise sources sit below the saw.
constexpr float syncMixFactor = 0.5f, pulseWidthFactor = 0.926368f;
constexpr float squareMixFactor = 0.65f, subMixFactor = 0.48f, noiseMixFactor = 0.615f;

using EngineUnits::same;
float vcoFrequencyKeys (float x) { return 103.724f * x + 15.49f; }
float syncOffsetSemitones (float x) { return syncOffsetRange * x; }
float pulseModulationDepth (float x) { return pulseModulationRange * x; }

// The cutoff and envelope depths rise along a gentle curve to their ranges.
float vcfFrequencyKeys (float x)
{
    return (float) ((0.30400000000000005 * x + 0.6959999999999998) * x + 1.3699231247234472e-16) * vcfFrequencyRange;
}

float vcfEnvelopeSemitones (float x)
{
    return (float) (((0.25600000000000045 * x + 0.7439999999999992) * x + 2.752678519977774e-16) * vcfEnvelopeRange);
}

// A cleared pulse-width offset lands on this line, not on the level law.
float pulseWidthAfterRefresh (float x) { return 0.92f * x + 0.006368f; }

// Envelope time tables are indexed by the capped value; NaN and anything
// outside 0..1 land on a table end.
float envelopeRate (std::span<const float> table, float x, float offset, float ceiling) noexcept
{
    const float v = std::min (x + offset, ceiling) * 4095.0f;
    const int32_t index = v > 0.0f ? (int32_t) std::min (v, 4095.0f) : 0;
    return table[(size_t) index];
}

using Law = VoiceParameterLaw;
using E = Law::Effective;
using V = SynthVoice;
using P = LayerVoiceParams;
using O = SynthVoice::NoteOffsets;

constexpr VoiceField none {};
constexpr VoiceField member (float V::*m) { return VoiceField::member (m); }
constexpr VoiceField lane (float (V::*a)[4], int i) { return VoiceField::lane (a, i); }
constexpr VoiceField offset (float O::*m) { return VoiceField::offset (m); }

// A parameter whose voices glide a copy of the record value and add the offset themselves.
constexpr Law copied (int32_t id, float P::*record, float (*plain) (float), VoiceField noteOffset, float scale, VoiceField jump)
{
    return { id, record, plain, noteOffset, scale, 0.0f, E::none, 1.0f, none, jump, nullptr };
}

// A parameter whose voices hold the effective value min(x + m, ceiling) x f or a table look-up.
constexpr Law effective (int32_t id, float P::*record, VoiceField noteOffset, E law, float factor, VoiceField target)
{
    return { id, record, same, noteOffset, 1.0f, 0.0f, law, factor, target, none, nullptr };
}

// The pulse width also makes its smoothed copy jump, to the effective value, and
// a refresh puts it on a line of its own.
constexpr Law pulseWidthLaw()
{
    auto row = effective (ParameterId::vcoPulseWidth, &P::vcoPulseWidth, offset (&O::vcoPulseWidth), E::level, pulseWidthFactor,
                          member (&V::pulseWidth));
    row.jump = lane (&V::smoothedVco, V::pulseWidthLane);
    row.afterRefresh = pulseWidthAfterRefresh;
    return row;
}

using namespace ParameterId;

constexpr Law table[] = {
    copied (vcoModulation, &P::vcoModulation, same, offset (&O::vcoModulation), 1.0f,
            lane (&V::smoothedVco, V::vcoModulationLane)),
    copied (vcoFrequency, &P::vcoFrequency, vcoFrequencyKeys, none, 1.0f, lane (&V::smoothedTuning, V::vcoFrequencyLane)),
    copied (vcoSyncOffset, &P::vcoSyncOffset, syncOffsetSemitones, offset (&O::vcoSyncOffset), syncOffsetRange,
            member (&V::smoothedSyncOffset)),
    copied (vcoPulseModulation, &P::vcoPulseModulation, pulseModulationDepth, offset (&O::vcoPulseModulation),
            pulseModulationRange, lane (&V::smoothedVco, V::pulseModulationLane)),
    copied (vcfFrequency, &P::vcfFrequency, vcfFrequencyKeys, offset (&O::vcfFrequency), vcfFrequencyRange,
            lane (&V::smoothedTuning, V::vcfFrequencyLane)),
    copied (vcfEnv1, &P::vcfEnv1, vcfEnvelopeSemitones, offset (&O::vcfEnv1), (float) vcfEnvelopeRange,
            lane (&V::smoothedVcfDepths, V::vcfEnv1Lane)),
    copied (vcfEnv2, &P::vcfEnv2, vcfEnvelopeSemitones, offset (&O::vcfEnv2), (float) vcfEnvelopeRange,
            lane (&V::smoothedVcfDepths, V::vcfEnv2Lane)),
    copied (vcfLfo1, &P::vcfLfo1, same, offset (&O::vcfLfo1), 1.0f, lane (&V::smoothedVcfDepths, V::vcfLfo1Lane)),
    copied (vcfLfo2, &P::vcfLfo2, same, offset (&O::vcfLfo2), 1.0f, lane (&V::smoothedVcfDepths, V::vcfLfo2Lane)),
    copied (vcfResonance, &P::vcfResonance, same, offset (&O::vcfResonance), 1.0f,
            lane (&V::smoothedTuning, V::vcfResonanceLane)),
    copied (vcfResonanceEnv2, &P::vcfResonanceEnv2, same, offset (&O::vcfResonanceEnv2), 1.0f,
            lane (&V::smoothedVco, V::resonanceEnv2Lane)),
    copied (vcfResonanceLfo2, &P::vcfResonanceLfo2, same, offset (&O::vcfResonanceLfo2), 1.0f, member (&V::resonanceLfo2Depth)),

    effective (vcoSyncMix, &P::vcoSyncMix, offset (&O::vcoSyncMix), E::level, syncMixFactor, member (&V::syncMix)),
    pulseWidthLaw(),
    effective (mixerSqrVolume, &P::sqrVolume, offset (&O::mixerSqr), E::level, squareMixFactor, member (&V::squareLevel)),
    effective (mixerSawVolume, &P::sawVolume, offset (&O::mixerSaw), E::level, 1.0f, member (&V::sawLevel)),
    effective (mixerSubVolume, &P::subVolume, offset (&O::mixerSub), E::level, subMixFactor, member (&V::subLevel)),
    effective (mixerNoiseVolume, &P::noiseVolume, offset (&O::mixerNoise), E::level, noiseMixFactor, member (&V::noiseLevel)),
    effective (env1Attack, &P::env1Attack, offset (&O::env1Attack), E::attackTime, 1.0f, member (&V::env1AttackRate)),
    effective (env1Decay, &P::env1Decay, offset (&O::env1Decay), E::decayTime, 1.0f, member (&V::env1DecayRate)),
    effective (env1Sustain, &P::env1Sustain, offset (&O::env1Sustain), E::level, 1.0f, member (&V::env1SustainLevel)),
    effective (env1Release, &P::env1Release, offset (&O::env1Release), E::decayTime, 1.0f, member (&V::env1ReleaseRate)),
    effective (env2Attack, &P::env2Attack, offset (&O::env2Attack), E::attackTime, 1.0f, member (&V::env2AttackRate)),
    effective (env2Decay, &P::env2Decay, offset (&O::env2Decay), E::decayTime, 1.0f, member (&V::env2DecayRate)),
    effective (env2Sustain, &P::env2Sustain, offset (&O::env2Sustain), E::level, 1.0f, member (&V::env2SustainLevel)),
    effective (env2Release, &P::env2Release, offset (&O::env2Release), E::decayTime, 1.0f, member (&V::env2ReleaseRate)),

    // Voice Volume exists only per note: the voice's gain itself is the offset.
    Law { voiceVolume, nullptr, nullptr, member (&V::voiceVolume), 1.0f, 1.0f, E::none, 1.0f, none, none, nullptr },
};
} // namespace

const VoiceParameterLaw* VoiceParameterLaw::find (int32_t id) noexcept { return LawRows<table>::find (id); }

bool VoiceParameterLaw::takesNoteOffset (int32_t id) noexcept
{
    const auto* law = find (id);
    return law != nullptr && law->noteOffset.exists();
}

float VoiceParameterLaw::effectiveFor (float x, float m, float ceiling, const EngineTables& tables) const noexcept
{
    switch (effective)
    {
        case Effective::level: return std::min (x + m, ceiling) * factor;
        case Effective::attackTime: return envelopeRate (tables.attackRateTable(), x, m, ceiling);
        case Effective::decayTime: return envelopeRate (tables.decayRateTable(), x, m, ceiling);
        case Effective::none: break;
    }
    return x;
}
