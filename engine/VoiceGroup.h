#pragma once

#include "engine/SynthVoice.h"
#include "engine/VoiceLaneWorkspace.h"

// Playing voices of one layer rendered in groups, side by side in vector lanes
// (8 with AVX2, else 4): controls, oscillators, filters and output. Every
// voice's output is bit-identical to the voice rendered alone.
struct VoiceGroup
{
    // Lanes a group takes on this processor, at most the limit (1 turns groups off).
    static int width();
    static void setWidthLimit (int lanes);

    // A voice may join while it plays, unless its envelopes restart from an LFO
    // after release: that depends on when its output decays, which the group
    // only knows after the block.
    static bool canJoin (const SynthVoice& voice);

    // Renders `lanes` (4 or 8) joinable voices into outs[l][0 .. n-1]; the
    // lanes' state is built in the workspace (of at least groupBytes).
    static void render (SynthVoice* const* voices, float* const* outs, int lanes, int n, bool sync,
                        VoiceLaneWorkspace& workspace);

    // Two groups of eight (only where groups are eight wide) at once: the same
    // outputs as one after the other, in less time.
    static void renderPair (SynthVoice* const* voices, float* const* outs, int n, bool sync, VoiceLaneWorkspace& workspace);
};
