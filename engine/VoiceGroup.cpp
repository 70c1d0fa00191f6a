/*
 * Renders voices in lanes: a job is filled from the voices, a 4- or 8-lane kernel runs it, and
 * voices flagged as non-finite are then recovered. The width limit is one atomic shared by the
 * whole process, so it can be set while another thread reads it.
 */
#include "engine/VoiceGroup.h"
#include "engine/VoiceLaneJob.h"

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

} // namespace

int VoiceGroup::width()
{
    const int limit = widthLimit.load (std::memory_order_relaxed);
    const int lanes = processorWidth();
    // Rounds down to a width that has a kernel: with 8 lanes available, a limit of 6 gives 4 and a
    // limit of 3 gives 1.
    return limit >= lanes ? lanes : (limit >= 4 ? 4 : 1);
}

void VoiceGroup::setWidthLimit (int lanes) { widthLimit.store (lanes, std::memory_order_relaxed); }

bool VoiceGroup::canJoin (const SynthVoice& voice)
{
    if (voice.active == 0)
        return false;
    const auto& p = voice.params;
    return voice.held != 0 || (p.env1TriggerSource < 2 && p.env2TriggerSource < 2);
}

namespace
{
VoiceLaneJob jobFor (SynthVoice* const* voices, float* const* outs, float* nonFinite, int lanes, int n, bool sync,
                     VoiceLaneWorkspace& workspace)
{
    VoiceLaneJob job {};
    job.voices = voices;
    job.outs = outs;
    job.nonFinite = nonFinite;
    job.workspace = workspace.data();
    // Filter settings come from the first voice alone, so all lanes must agree on them.
    job.describeFilter (*voices[0]);
    job.n = n;
    job.sync = sync;
    for (int l = 0; l < lanes; ++l)
        voices[l]->beginBlock();
    return job;
}

void recover (SynthVoice* const* voices, float* const* outs, const float* nonFinite, int lanes, int n)
{
    // The negated comparison also catches NaN, which is unequal to zero.
    for (int l = 0; l < lanes; ++l)
        if (! (nonFinite[l] == 0.0f))
            voices[l]->recoverFromNonFiniteOutput (outs[l], n);
}
} // namespace

void VoiceGroup::render (SynthVoice* const* voices, float* const* outs, int lanes, int n, bool sync,
                         VoiceLaneWorkspace& workspace)
{
    juce::ScopedNoDenormals noDenormals;

    // Starts at zero because the kernel accumulates into it.
    float nonFinite[8] {};
    const VoiceLaneJob job = jobFor (voices, outs, nonFinite, lanes, n, sync, workspace);
    if (lanes == 8)
        runVoiceLanes8 (job);
    else
        runVoiceLanes4 (job);
    recover (voices, outs, nonFinite, lanes, n);
}

void VoiceGroup::renderPair (SynthVoice* const* voices, float* const* outs, int n, bool sync, VoiceLaneWorkspace& workspace)
{
    juce::ScopedNoDenormals noDenormals;

    float nonFinite[16] {};
    // Both jobs point at the same workspace, and all sixteen voices begin their block before
    // either kernel runs.
    const VoiceLaneJob a = jobFor (voices, outs, nonFinite, 8, n, sync, workspace);
    const VoiceLaneJob b = jobFor (voices + 8, outs + 8, nonFinite + 8, 8, n, sync, workspace);
    // The paired kernel needs one quality for both groups; otherwise they run in turn.
    if (a.normalQuality == b.normalQuality)
        runVoiceLanes8Pair (a, b);
    else
    {
        runVoiceLanes8 (a);
        runVoiceLanes8 (b);
    }
    recover (voices, outs, nonFinite, 16, n);
}
