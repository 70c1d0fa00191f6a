#pragma once

#include <cstdint>

class SynthVoice;

// One block of a group of voices rendered side by side, each lane one voice.
struct VoiceLaneJob
{
    struct Corrections
    {
        float low, f0, slope, f1, high;
    };

    SynthVoice* const* voices;
    float* const* outs; // one per lane, n samples
    int n;
    bool sync;
    bool samplewise; // controls one sample ahead of the filter, not one chunk
    float* nonFinite; // one per lane, accumulated
    void* workspace; // where the lanes' state is built: VoiceLaneWorkspace::groupBytes (aloneBytes for one lane)

    const float *coarsePitch, *finePitch, *vcaCurve, *rollOff, *cutoffCoarse, *cutoffFine, *softClip;
    const float *gainCurve, *feedbackCurve, *resonanceCurve, *resonancePitchCurve, *resonanceAmountCurve;
    Corrections gain, feedback, resonance;
    int rateClass;
    // The corrections' tables are laid out in hertz at their class's own rate;
    // at any other rate a cutoff is looked up at the same share of the rate.
    float correctionScale;
    int32_t filterType;
    bool normalQuality;

    // The filter's tables and settings, from the layer and rate of this voice.
    void describeFilter (const SynthVoice& voice);
};

// The widths, each built for its instruction set; 8 needs AVX2 at run time.
// One lane is a voice alone.
void runVoiceLanes1 (const VoiceLaneJob& job);
void runVoiceLanes4 (const VoiceLaneJob& job);
void runVoiceLanes8 (const VoiceLaneJob& job);
// Two groups of one layer at once (same n, sync and quality; neither samplewise).
void runVoiceLanes8Pair (const VoiceLaneJob& a, const VoiceLaneJob& b);
