#pragma once

#include "engine/LayerVoiceAllocator.h"

#include <cstdint>

// A layer's silent voices whose state is bitwise alike take the same steps, as
// the voices that have not sounded since the notes were last reset mostly are:
// one of them (the leader) steps, and the others take what its step changed.
// They are found by comparing every field a silent step reads or writes, after
// each reset; a voice leaves them for good once it is started or asked for
// anything, or is no longer in use.
class SilentVoiceTwins
{
public:
    using Voices = LayerVoiceAllocator::Voices;

    // Steps the alike voices among those in use (a bit each) by n samples;
    // resets is the allocator's count of note resets. Returns the voices it
    // stepped (none when fewer than two are alike), which the caller leaves out.
    uint32_t render (Voices& voices, uint32_t inUse, uint32_t resets, int n, bool sync)
    {
        if (! enabled)
            return 0;
        if (resets != foundAt)
            find (voices, inUse, resets);
        // Inline: most layers have no two alike, and pay no more than this.
        return (members & (members - 1)) != 0 ? renderAlike (voices, inUse, n, sync) : 0;
    }

    // The voices held alike, a bit each; fewer than two step on their own.
    uint32_t alikeVoices() const noexcept { return members; }

    // Off, every silent voice steps on its own: the reference they are held to.
    bool enabled = true;

private:
    void find (Voices& voices, uint32_t inUse, uint32_t resets);
    uint32_t renderAlike (Voices& voices, uint32_t inUse, int n, bool sync);

    uint32_t members = 0;
    uint32_t foundAt = ~0u; // the reset count the members were found at
};
