#pragma once

#include <cstdint>

class SynthVoice;

// One run of a group of voices' filters side by side, each lane the filter and
// output stage of one voice. The controls were rendered before, into inputs:
// five fields (mix, cutoff pitch, resonance k, output gain, VCA level), each n
// samples of `lanes` floats.
struct VoiceLaneJob
{
    struct Corrections
    {
        float low, f0, slope, f1, high;
    };

    SynthVoice* const* voices;
    float* const* outs; // one per lane, written from offset on
    int offset;
    int n;
    const float* inputs;
    float* nonFinite; // one per lane, accumulated

    const float *coarsePitch, *finePitch, *vcaCurve, *rollOff, *cutoffCoarse, *cutoffFine, *softClip;
    const float *gainCurve, *feedbackCurve, *resonanceCurve, *resonancePitchCurve, *resonanceAmountCurve;
    Corrections gain, feedback, resonance;
    int rateClass;
    int32_t filterType;
    bool normalQuality;
};

// The widths, each built for its instruction set; 8 needs AVX2 at run time.
void runVoiceFilterLanes4 (const VoiceLaneJob& job);
void runVoiceFilterLanes8 (const VoiceLaneJob& job);
