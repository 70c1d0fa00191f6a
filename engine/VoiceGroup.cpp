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

    float nonFinite[8] {};
    VoiceLaneJob job {};
    job.voices = voices;
    job.outs = outs;
    job.nonFinite = nonFinite;
    job.describeFilter (*voices[0]);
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
