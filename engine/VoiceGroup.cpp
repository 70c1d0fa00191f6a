#include "engine/VoiceGroup.h"
#include "engine/VoiceLaneJob.h"
#include "engine/VoiceStages.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace
{
std::atomic<int> widthLimit { 8 };

int processorWidth()
{
    static const int lanes = __builtin_cpu_supports ("avx2") ? 8 : 4;
    return lanes;
}

VoiceLaneJob::Corrections copy (const VoiceStages::CorrectionRange& r)
{
    return { r.low, r.f0, r.slope, r.f1, r.high };
}
} // namespace

int VoiceGroup::width()
{
    const int limit = widthLimit.load (std::memory_order_relaxed);
    const int lanes = processorWidth();
    return limit >= lanes ? lanes : (limit >= 4 ? 4 : 1);
}

void VoiceGroup::setWidthLimit (int lanes)
{
    widthLimit.store (lanes, std::memory_order_relaxed);
}

bool VoiceGroup::canJoin (const SynthVoice& voice)
{
    if (voice.active == 0)
        return false;
    const auto& p = voice.params;
    return voice.held != 0 || (p.env1TriggerSource < 2 && p.env2TriggerSource < 2);
}

void VoiceGroup::render (SynthVoice* const* voices, float* const* outs, int lanes, int n, bool sync)
{
    juce::ScopedNoDenormals noDenormals;

    const SynthVoice& first = *voices[0];
    const EngineTables& t = first.tables;
    const LayerVoiceParams& p = first.params;
    const bool normalQuality = p.normalQuality != 0;
    const int rateClass = first.context.rateClass >= 0 && first.context.rateClass < 5 ? first.context.rateClass : 0;
    const auto& corrections = VoiceStages::rateCorrections[rateClass];

    float nonFinite[8] {};
    VoiceLaneJob job {};
    job.voices = voices;
    job.outs = outs;
    job.nonFinite = nonFinite;
    job.coarsePitch = t.pitchTable.data();
    job.finePitch = t.finePitchTable.data();
    job.vcaCurve = t.softKneeCurve.data();
    job.rollOff = t.deepAttenuationTable.data();
    job.cutoffCoarse = normalQuality ? t.fastDecayCoarse.data() : t.slowDecayCoarse.data();
    job.cutoffFine = normalQuality ? t.fastDecayFine.data() : t.slowDecayFine.data();
    job.softClip = t.tanhCurve.data();
    job.gainCurve = t.filterCurveA.data();
    job.feedbackCurve = t.filterCurveB.data();
    job.resonanceCurve = first.context.rateClass == 0 ? t.filterCurveC44k.data() : t.filterCurveC.data();
    job.resonancePitchCurve = t.exponentialCurve.data();
    job.resonanceAmountCurve = t.cubicCurve.data();
    job.gain = copy (corrections.gain);
    job.feedback = copy (corrections.feedback);
    job.resonance = copy (corrections.resonance);
    job.rateClass = rateClass;
    job.filterType = p.filterType;
    job.normalQuality = normalQuality;

    job.n = n;
    job.sync = sync;

    for (int l = 0; l < lanes; ++l)
        voices[l]->beginBlock();
    if (lanes == 8)
        runVoiceLanes8 (job);
    else
        runVoiceLanes4 (job);

    for (int l = 0; l < lanes; ++l)
        if (! (nonFinite[l] == 0.0f))
            voices[l]->recoverFromNonFiniteOutput (outs[l], n);
}
