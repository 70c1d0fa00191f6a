/*
 * Fills the filter part of a lane job from one voice. Tables are borrowed by pointer, so they must
 * outlive the job, while the correction ranges are copied in.
 */
#include "engine/VoiceLaneJob.h"
#include "engine/SynthVoice.h"
#include "engine/VoiceStages.h"

namespace
{
VoiceLaneJob::Corrections copy (const VoiceStages::CorrectionRange& r) { return { r.low, r.f0, r.slope, r.f1, r.high }; }
} // namespace

void VoiceLaneJob::describeFilter (const SynthVoice& voice)
{
    const EngineTables& t = voice.tables;
    const LayerVoiceParams& p = voice.params;
    normalQuality = p.normalQuality != 0;
    // A class outside 0 to 4 becomes 0 before it is used as an index below.
    rateClass = voice.context.rateClass >= 0 && voice.context.rateClass < 5 ? voice.context.rateClass : 0;
    const auto& corrections = VoiceStages::rateCorrections[rateClass];
    // For example, a class rate of 48000 and a sample rate of 50000 give 0.96.
    correctionScale = (float) (VoiceStages::classRates[rateClass] / voice.context.sampleRate);

    coarsePitch = t.pitchTable.data();
    finePitch = t.finePitchTable.data();
    vcaCurve = t.softKneeCurve.data();
    rollOff = t.deepAttenuationTable.data();
    // Quality selects the coarse and fine cutoff tables together, as a matching pair.
    cutoffCoarse = normalQuality ? t.fastDecayCoarse().data() : t.slowDecayCoarse().data();
    cutoffFine = normalQuality ? t.fastDecayFine().data() : t.slowDecayFine().data();
    softClip = t.tanhCurve.data();
    gainCurve = t.filterCurveA().data();
    feedbackCurve = t.filterCurveB().data();
    resonanceCurve = voice.context.rateClass == 0 ? t.filterCurveC44k.data() : t.filterCurveC().data();
    resonancePitchCurve = t.exponentialCurve.data();
    resonanceAmountCurve = t.cubicCurve.data();
    gain = copy (corrections.gain);
    feedback = copy (corrections.feedback);
    resonance = copy (corrections.resonance);
    filterType = p.filterType;
}
